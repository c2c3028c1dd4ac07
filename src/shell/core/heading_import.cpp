/*
 * Imports Word files into the outline through the word processor's automation. ImportByHeadings
 * opens the source in olewordold and the book template in oleword, and seeds a record list with
 * the book as a level -1 root. headingWalk then reads the source paragraph by paragraph: each
 * heading becomes a title record placed by AddAtLevel, and each stretch of text between headings
 * is copied into oleword by makeDocument and stored as a new document. ImportWholeDocument instead
 * inserts a whole file at oleword's selection, holding the outline's make state at generating
 * while it does so. Both end by writing the book back and saving.
 */
#include "shell/core/heading_import.h"

#include "common/file_util.h"
#include "common/ui_port.h"
#include "shell/core/biaoti_content.h"
#include "shell/core/tree_command.h"
#include "store/document_content.h"
#include "store/word_document_dbc.h"
#include "word/ole_word_command.h"
#include "platform/wordproc/word_constants.h"

#include <memory>
#include <vector>

namespace bb::shell {

using word::TQmVariant;
using namespace bb::store;

namespace {

TQmVariant docOf(container::DocumentContainer& c) {
    try {
        return TQmVariant(c.OleObject());
    } catch (const std::exception&) {
        return {};
    }
}

// Refuses a file the engine cannot take, naming it and its problem.
bool importable(const std::string& file) {
    const std::string problem = documentFileProblem(file);
    if (problem.empty()) return true;
    ui().message(kImportNotADocument + "\n" + file + " " + problem, kCaptionWarning, MessageIcon::Warning);
    return false;
}

std::optional<std::string> askFile() {
    FileDialog d;
    d.filter = kImportFilter;
    d.defaultExtension = "doc";
    return ui().openFileName(d);
}

// A document under `parent` made from the source range [from, to).
void makeDocument(TOutline& outline, TreeNode* parent, container::DocumentContainer& target,
                  container::DocumentContainer& source, int from, int to, const word::TBookStyle& style) {
    word::TOleWordCommand cmd;
    cmd.ShowInPlace(target, true, 100);
    cmd.Unprotect(target, -10, "");
    // The target container is reused for every section, so it is emptied first to keep earlier
    // sections out.
    cmd.ClearDocument(target);
    TQmVariant r = word::Exec(docOf(source), "Range", from, to);
    // The source range [from, to) is copied and pasted into the target's content, and the book's
    // body and table styles are then forced on it.
    word::Exec(r, "Copy");
    word::Exec(word::GetProp(docOf(target), "Content"), "Paste");
    cmd.SetRangeStyle(word::GetProp(docOf(target), "Content"), style.BodyStyleId());
    cmd.SetAllTableStyles(target, style.TableStyleId());
    try {
        const int id = createDocument(outline.library(), target);
        auto record = std::make_unique<Tiddoc>();
        record->store = &outline.library();
        record->contentId = id;
        // The caption starts as the parent's text plus the suffix and is then replaced by the
        // document's first three words. If createDocument throws, no node is added.
        TreeNode* node = parent->addChild(parent->text() + kNewDocumentSuffix, icons::kDocument, icons::kDocumentSelected);
        node->setDocument(std::move(record));
        parent->setExpanded(true);
        node->setText(cmd.OpeningWords(target, 3) + "...");
    } catch (const std::exception&) {
        // The walk goes on with the next section.
    }
}

void headingWalk(TOutline& outline, std::vector<std::unique_ptr<TBiaoTiContent>>& list,
                 container::DocumentContainer& source, container::DocumentContainer& target,
                 const word::TBookStyle& style, Progress& progress) {
    if (list.empty()) return;
    TreeNode* current = list.front()->node();
    TBiaoTiContent* last = list.front().get();
    word::TOleWordCommand cmd;
    TQmVariant paragraphs;
    // Paragraphs are numbered 1 to n, and the progress maximum is the paragraph count.
    const int n = cmd.GetParagraphs(source, paragraphs);
    progress.setMaximum(n);
    cmd.SetAllTableStyles(source, style.TableStyleId());
    int headingEnd = 0, position = 0;
    for (int i = 1; i <= n; ++i) {
        // Pumping events lets a cancel in the progress window take effect between paragraphs.
        ui().processEvents();
        if (progress.cancelled()) break;
        progress.step();
        TQmVariant range;
        const int level = cmd.GetParagraphLevel(paragraphs, i, range);
        if (level < 10) {
            position = word::GetProp(range, "Start").toInt();
            // Text from the end of the previous heading up to this one becomes a document under
            // the current node. Example: a heading spanning [0,12) and the next starting at 200.
            // The first gives no document, since 0 is not below 0; the second gives [12,200) under
            // the first.
            if (headingEnd < position) makeDocument(outline, current, target, source, headingEnd, position, style);
            // When AddAtLevel gives none, headingEnd stays where it was, so this heading's text
            // falls into the next document.
            if (auto made = TBiaoTiContent::AddAtLevel(last, level, range)) {
                last = made.get();
                current = made->node();
                list.push_back(std::move(made));
                // AddChildText gives every heading the first-level icon, so the parent's subtree
                // is re-iconed.
                TTreeCommand().ReiconSubtree(current->parent());
                headingEnd = word::GetProp(range, "End").toInt();
            }
        }
        // Position follows the end of each paragraph read, so after a cancel the final document
        // ends at the last paragraph processed.
        position = word::GetProp(range, "End").toInt();
    }
    if (headingEnd < position) makeDocument(outline, current, target, source, headingEnd, position, style);
}

} // namespace

bool ImportByHeadings(TOutline& outline, TreeNode* selected, const std::string& file,
                      container::DocumentContainer& oleword, container::DocumentContainer& olewordold,
                      const word::TBookStyle& style) {
    if (nodeKind(selected) != kKindBook || !selected->parent()) return false;
    if (!fileExists(file)) {
        ui().message(kImportFileMissing, kCaptionInfo, MessageIcon::Warning);
        return false;
    }
    if (!importable(file)) return false;
    word::TOleWordCommand cmd;
    // -1 marks a file that could not be opened. The template is then opened into oleword and
    // emptied, so new documents start from its styles.
    if (cmd.OpenDocumentFile(file, olewordold) == -1) return false;
    if (cmd.OpenDocumentFile(style.CurrentTemplatePath(), oleword) == -1) return false;
    cmd.ShowInPlace(oleword, true, 0);
    cmd.ClearDocument(oleword);
    std::vector<std::unique_ptr<TBiaoTiContent>> list;
    // The root record wraps the selected book at level -1, so any heading of level 0 or more finds
    // a place.
    list.push_back(std::make_unique<TBiaoTiContent>(&outline.tree(), selected));
    {
        // The progress object lives only for the walk and is destroyed before the save and the
        // final message.
        auto progress = ui().progress(kImportProgressText, 10, true);
        try {
            headingWalk(outline, list, olewordold, oleword, style, *progress);
        } catch (const std::exception&) {
            // The walk ends; what was imported stays.
        }
    }
    // The records point at one another and are dropped together; the tree nodes they made stay in
    // the tree.
    list.clear();
    outline.writeBackAndSave();
    ui().message(kImportDone, kCaptionInfo, MessageIcon::Warning);
    return true;
}

bool popminputwordbookeditClick(TOutline& outline, TreeNode* selected, container::DocumentContainer& oleword,
                                container::DocumentContainer& olewordold, const word::TBookStyle& style) {
    if (nodeKind(selected) != kKindBook || !selected->parent()) return false;
    auto file = askFile();
    if (!file) return false;
    return ImportByHeadings(outline, selected, *file, oleword, olewordold, style);
}

TreeNode* ImportWholeDocument(TOutline& outline, TreeNode* selected, const std::string& file,
                              container::DocumentContainer& oleword, const word::TBookStyle& style) {
    if (!selected || !selected->parent()) return nullptr;
    const int kind = nodeKind(selected);
    if (kind != kKindDocument && kind != kKindTitle && kind != kKindBook) return nullptr;
    if (!fileExists(file)) {
        ui().message(kInsertFileMissing, kCaptionWarning, MessageIcon::Warning);
        return nullptr;
    }
    if (!importable(file)) return nullptr;
    word::TMakeState& state = outline.makeState();
    // The previous state is restored at the end, on every path past this point.
    const auto previous = state.state;
    state.state = word::kMakeGenerating;  // keeps the selection handling from reloading the container
    word::TOleWordCommand cmd;
    TreeNode* received = nullptr;
    auto insertAtSelection = [&] {
        if (oleword.State() != container::kStateActive) cmd.ActivateObject(oleword);
        try {
            TQmVariant sel = word::GetProp(word::GetProp(docOf(oleword), "Application"), "Selection");
            word::ExecRaising(sel, "InsertFile", {wp::Variant(file)});
            // The insertion point goes after what came in, as typing would leave it.
            word::Exec(sel, "Collapse", wp::Variant(wp::wd::kCollapseEnd));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    if (kind == kKindDocument) {
        if (insertAtSelection()) received = selected;
    } else {
        // addDocument refuses unless the state is idle, so the previous state is put back for that
        // call alone. If it was not idle, no node is made and nothing is received.
        state.state = previous;
        TreeNode* node = outline.addDocument(selected, style);
        state.state = word::kMakeGenerating;
        if (node && insertAtSelection()) {
            // Stored at once: there is no editing session here to store it later.
            storeDocument(outline.library(), oleword, node->document()->contentId);
            received = node;
        } else if (node) {
            // The file did not go in: the new document leaves no trace.
            const int id = node->document() ? node->document()->contentId : -1;
            outline.tree().remove(node);
            if (id >= 0) {
                releaseContent(outline.library().dataSource(), id);
                removeFile(documentFile(outline.library().dataSource(), id));
            }
        }
    }
    state.state = previous;
    outline.writeBackAndSave();
    return received;
}

TreeNode* popminputdoceditClick(TOutline& outline, TreeNode* selected, container::DocumentContainer& oleword,
                                const word::TBookStyle& style) {
    if (!selected || !selected->parent()) return nullptr;
    auto file = askFile();
    if (!file) return nullptr;
    return ImportWholeDocument(outline, selected, *file, oleword, style);
}

} // namespace bb::shell

/*
 * Builds a bid book in an embedded word processor by walking a stored outline and inserting its
 * titles and documents one after another through automation calls. MakeBook sets the order:
 * StartGeneration opens the style's template, WalkOutline inserts content from outline index 2 up
 * to the recycle bin, then come headers and footers, the contents, page numbers, removal of blank
 * lead paragraphs, the cover as a leading section, a contents page-number update and the book
 * title. FinishGeneration then resets the shared TMakeState, which holds the stop flag, the phase
 * and the previous icon that decides page breaks between documents. Most steps after the walk
 * catch their own exceptions, so one failure does not stop the rest.
 */
#include "word/make_book.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "common/ui_port.h"
#include "platform/wordproc/read_ahead.h"
#include "platform/wordproc/word_constants.h"
#include "store/content.h"
#include "store/document_content.h"
#include "store/word_document_dbc.h"
#include "platform/wordproc/doc_properties.h"
#include "platform/wordproc/sections.h"
#include "word/ole_word_command.h"

namespace bb::word {

namespace {

// An empty variant when OleObject throws.
TQmVariant docOf(Container& c) {
    try {
        return TQmVariant(c.OleObject());
    } catch (const std::exception&) {
        return {};
    }
}

TQmVariant selectionOf(Container& c) { return GetProp(GetProp(docOf(c), "Application"), "Selection"); }

// Bytes up to and including a space are stripped from both ends; through the unsigned cast, UTF-8
// bytes of 0x80 and above are always kept.
std::string trimmedText(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

TQmVariantList macroBookmarksIn(const TQmVariant& range) {
    TQmVariant marks = GetProp(range, "Bookmarks");
    const int n = GetProp(marks, "Count").toInt();
    TQmVariantList bound;
    // The collection is 1-based; only bookmarks whose name contains kMacroBookmarkMarker are
    // returned.
    for (int i = 1; i <= n; ++i) {
        TQmVariant b = GetPropAt(marks, "Item", i);
        if (GetProp(b, "Name").toText().find(kMacroBookmarkMarker) != std::string::npos) bound.push_back(b);
    }
    return bound;
}

} // namespace

void NoteIcon(TMakeState& state, int icon, store::Tiddoc& record) {
    state.currentIcon = icon;
    // A document right after another document starts on a new page; since previousIcon then stays
    // kDocument, every document in a run gets a break, while a title or the first document after
    // one gets none.
    if (icon == store::icons::kDocument && state.previousIcon == store::icons::kDocument) {
        record.pageBreakBefore = 1;
    } else {
        record.pageBreakBefore = 0;
        state.previousIcon = state.currentIcon;
    }
}

void StartGeneration(TMakeState& state, const TBookStyle& style, Container& container) {
    // The stop flag is cleared so an earlier cancel does not end this run.
    state.stop = 0;
    state.state = kMakeGenerating;
    TOleWordCommand cmd;
    cmd.OpenDocumentFile(style.CurrentTemplatePath(), container);
    cmd.ShowInPlace(container, false, 100);
}

void InsertTitle(Container& container, const std::string& text, int styleId) {
    TQmVariant doc = docOf(container);
    TQmVariant sel = selectionOf(container);
    const TQmVariant end = GetProp(GetProp(doc, "Content"), "End");
    // The selection is collapsed at the document end; after typing and styling, a paragraph is
    // added and the selection collapsed past it, so the next insertion starts on a fresh
    // paragraph.
    SetProp(sel, "Start", end.value());
    SetProp(sel, "End", end.value());
    Exec(sel, "TypeText", wp::Variant(text));
    TOleWordCommand().SetRangeStyle(sel, styleId);
    Exec(sel, "InsertParagraphAfter");
    Exec(sel, "Collapse", wp::Variant(wp::wd::kCollapseEnd));
}

namespace {

// Inserts a stored document's content at the collapsed range `r`: straight
// from its document file, else loaded into the auxiliary container and
// inserted through a temporary file (through the clipboard when that name is
// held). False when its content could not be loaded.
bool insertStoredContent(TQmVariant& r, Container& auxiliary, const store::Tiddoc& record) {
    const store::TBookDataSource& source = record.store->dataSource();
    if (store::contentPresent(source, record.contentId)) {
        // ExecRaising turns a failure into an exception, which MakeBook catches around the walk.
        ExecRaising(r, "InsertFile", {wp::Variant(store::documentFile(source, record.contentId))});
        return true;
    }
    auxiliary.SetVisible(true);
    if (!store::loadContentInto(source, auxiliary, record.contentId)) return false;
    const std::string temp = tempDocumentPath();
    // A leftover file of that name is removed first; if it is still there, the name is held.
    removeFile(temp);
    if (fileExists(temp) || !TOleWordCommand().SaveDocumentAs(auxiliary, temp)) {
        // The temporary name is held by someone: through the clipboard.
        try {
            // A failure of Run is ignored; the copy is tried anyway.
            auxiliary.Run();
        } catch (const std::exception&) {
        }
        Exec(GetProp(docOf(auxiliary), "Content"), "Copy");
        ExecRaising(r, "Paste");
    } else {
        ExecRaising(r, "InsertFile", {wp::Variant(temp)});
        // A failed removal is tried once more; a second failure leaves the file.
        if (!removeFile(temp)) removeFile(temp);
    }
    return true;
}

void applyMacrosTo(const TQmVariant& r, const store::Tiddoc& record, const store::TIdBiaoshu* bookId,
                   const MacroApplier& applyMacros) {
    if (!bookId || !applyMacros) return;
    // Whether bound bookmarks exist is checked before the macros run, so only ranges that carried
    // them have them removed afterwards.
    const bool bound = !macroBookmarksIn(r).empty();
    applyMacros(r, bookId->macroNumber, record.store->dataSource());
    if (bound) DropMacroBookmarks(r);
}

} // namespace

bool InsertDocument(Container& container, Container& auxiliary, const store::Tiddoc& record,
                    const store::TIdBiaoshu* bookId, const TBookStyle& style, const MacroApplier& applyMacros) {
    if (!record.store) return false;
    TQmVariant doc = docOf(container);
    TQmVariant r = GetProp(doc, "Content");
    // The range is collapsed to the end and its start kept; after insertion it spans from that
    // start to the new end, so macros, styles and the page break apply to exactly the inserted
    // content.
    Exec(r, "Collapse", wp::Variant(wp::wd::kCollapseEnd));
    const TQmVariant start = GetProp(r, "Start");
    if (!insertStoredContent(r, auxiliary, record)) return false;
    SetProp(r, "Start", start.value());
    SetProp(r, "End", GetProp(GetProp(doc, "Content"), "End").value());
    applyMacrosTo(r, record, bookId, applyMacros);
    style.ApplyBodyAndTableStyles(r);
    if (record.pageBreakBefore) TOleWordCommand().InsertPageBreakBefore(r);
    return true;
}

bool InsertCover(Container& container, Container& auxiliary, const store::Tiddoc& record,
                 const store::TIdBiaoshu* bookId, const MacroApplier& applyMacros) {
    if (!record.store || !container.document()) return false;
    wp::DocumentModel& model = container.document()->model();
    // A leading section is made first so the cover sits in its own section before the body.
    wp::insertLeadingSection(model);
    TQmVariant doc = docOf(container);
    const int before = GetProp(GetProp(doc, "Content"), "End").toInt();
    TQmVariant r = ExecRaising(doc, "Range", {wp::Variant(std::int32_t(0)), wp::Variant(std::int32_t(0))});
    if (!insertStoredContent(r, auxiliary, record)) return false;
    // The cover goes in at position 0; its length is how far the document end moved, so 0 to
    // `added` spans it, a negative difference being clamped to 0.
    const int added = GetProp(GetProp(doc, "Content"), "End").toInt() - before;
    SetProp(r, "Start", std::int32_t(0));
    SetProp(r, "End", std::int32_t(std::max(0, added)));
    applyMacrosTo(r, record, bookId, applyMacros);
    return true;
}

void SetBookTitle(Container& container, const std::string& title) {
    if (!container.document()) return;
    wp::setDocumentTitle(container.document()->model().package(), title);
}

void DropMacroBookmarks(const TQmVariant& range) {
    for (const TQmVariant& b : macroBookmarksIn(range)) Exec(b, "Delete");
}

// The document files the walk will insert, in order, for reading ahead.
std::vector<std::string> DocumentFilesAhead(TMakeBook& make) {
    // The order matches WalkOutline's: from index 2, stopping at a missing node or the recycle
    // bin, taking documents with a store whose file exists.
    std::vector<std::string> files;
    const std::size_t count = make.outline.count();
    for (std::size_t index = 2; index < count; ++index) {
        store::TreeNode* node = make.outline.nodeAt(index);
        if (!node) break;
        const int kind = store::kindOfIcon(node->imageIndex());
        if (kind == store::kKindRecycleBin) break;
        const store::Tiddoc* record = kind == store::kKindDocument ? node->document() : nullptr;
        if (!record || !record->store) continue;
        std::string file = store::documentFile(record->store->dataSource(), record->contentId);
        if (fileExists(file)) files.push_back(std::move(file));
    }
    return files;
}

bool WalkOutline(TMakeBook& make) {
    store::TreeNode* book = make.outline.nodeAt(1);
    const store::TIdBiaoshu* bookId = book ? book->bookId() : nullptr;
    const store::TreeNode* cover = store::coverOf(book);
    const std::size_t count = make.outline.count();
    wp::PackageReadAhead readAhead(DocumentFilesAhead(make));
    // Reading ahead lasts for the whole walk through this scope.
    wp::ReadAheadScope readingAhead(readAhead);
    for (std::size_t index = 2; index < count; ++index) {
        // Events are processed on each step so a cancel in the progress can be seen; it sets stop,
        // and the walk returns false with the state set to shown.
        ui().processEvents();
        if (make.progress) {
            make.progress->step();
            if (make.progress->cancelled()) make.state.stop = 1;
        }
        if (make.state.stop) {
            make.state.state = kMakeBookShown;
            return false;
        }
        store::TreeNode* node = make.outline.nodeAt(index);
        if (!node) break;
        const int icon = node->imageIndex();
        switch (store::kindOfIcon(icon)) {
        // The recycle bin ends the book's content: the walk counts as finished.
        case store::kKindRecycleBin: return true;
        case store::kKindDocument: {
            store::Tiddoc* record = node->document();
            if (!record || node == cover) break;  // the cover comes before the contents at the end
            NoteIcon(make.state, icon, *record);
            InsertDocument(make.oleword, make.olewordold, *record, bookId, make.style, make.applyMacros);
            break;
        }
        case store::kKindTitle: {
            // A scratch record lets a title go through NoteIcon, which needs one to write a
            // page-break flag into.
            store::Tiddoc scratch;
            NoteIcon(make.state, icon, scratch);
            InsertTitle(make.oleword, trimmedText(node->text()), 11 - icon);
            make.oleword.UpdateObject();
            break;
        }
        default: break;  // titles below level 9 and anything else
        }
    }
    return true;
}

void WriteHeadersAndFooters(const TBookStyle& style, Container& container) {
    TOleWordCommand cmd;
    TQmVariant sections = GetProp(docOf(container), "Sections");
    const int n = GetProp(sections, "Count").toInt();
    for (int i = 1; i <= n; ++i) {
        TQmVariant s = GetPropAt(sections, "Item", i);
        // Every section gets the same header and footer; one that is turned off is written as
        // empty text.
        cmd.SetHeaderText(s, style.headerOn ? style.headerText : "", TBookStyle::HeaderStyleId());
        cmd.SetFooterText(s, style.footerOn ? style.footerText : "", TBookStyle::FooterStyleId());
    }
}

void AddSectionPageNumbers(const TBookStyle& style, const TQmVariant& section, bool restart) {
    if (!style.pageNumbersOn) return;
    // Position 1 puts numbers in the header, any other in the footer.
    TQmVariant hf = GetProp(section, style.pageNumberPosition == 1 ? "Headers" : "Footers");
    TQmVariant pn = GetProp(GetPropAt(hf, "Item", 1), "PageNumbers");
    SetPropRaising(pn, "RestartNumberingAtSection", restart);
    // Alignment 2 stays 2, any other non-zero value becomes 1, and 0 stays 0.
    const int a = style.pageNumberAlignment == 2 ? 2 : style.pageNumberAlignment != 0 ? 1 : 0;
    ExecRaising(pn, "Add", {wp::Variant(std::int32_t(a))});
}

void AddPageNumbers(const TBookStyle& style, Container& container) {
    TQmVariant sections = GetProp(docOf(container), "Sections");
    int count = 1;
    int first = 1;
    // With numbering after the contents, a break follows them; section 2 is unlinked from the
    // previous headers and footers and restarts its count, and sections 3 on link back and
    // continue. Without the option only section 1 gets numbers.
    if (style.numberingAfterToc) {
        TOleWordCommand().InsertBreakAfterToc(container, 2);
        count = GetProp(sections, "Count").toInt();
        if (count >= 2) {
            TQmVariant s = GetPropAt(sections, "Item", 2);
            SetProp(GetPropAt(GetProp(s, "Footers"), "Item", 1), "LinkToPrevious", false);
            SetProp(GetPropAt(GetProp(s, "Headers"), "Item", 1), "LinkToPrevious", false);
            AddSectionPageNumbers(style, s, true);
            first = 3;
        }
    }
    for (int i = first; i <= count; ++i) {
        TQmVariant s = GetPropAt(sections, "Item", i);
        SetProp(GetPropAt(GetProp(s, "Footers"), "Item", 1), "LinkToPrevious", true);
        SetProp(GetPropAt(GetProp(s, "Headers"), "Item", 1), "LinkToPrevious", true);
        AddSectionPageNumbers(style, s, false);
    }
}

void UpdateTocPageNumbers(Container& container) {
    TQmVariant tocs = GetProp(docOf(container), "TablesOfContents");
    const int n = GetProp(tocs, "Count").toInt();
    // The collection is 1-based; each table of contents gets its page numbers updated.
    for (int i = 1; i <= n; ++i) Exec(GetPropAt(tocs, "Item", i), "UpdatePageNumbers");
}

void FinishGeneration(TMakeState& state, Container& container) {
    // Resetting both icons to -1 means the next run's first document gets no page break.
    state.stop = 1;
    state.state = kMakeBookShown;
    state.previousIcon = -1;
    state.currentIcon = -1;
    TOleWordCommand cmd;
    cmd.GoToDocumentStart(container);
    cmd.ShowDocumentMap(container);
}

void LeaveBookView(TMakeState& state, Container& container) {
    state.state = kMakeIdle;
    TOleWordCommand().HideDocumentMap(container);
}

bool MakeBook(TMakeBook& make) {
    // Starts only from idle with a book node selected.
    if (make.state.state != kMakeIdle || store::nodeKind(make.selected) != store::kKindBook) return false;
    std::unique_ptr<Progress> own;
    // The caller's progress is used when given; otherwise one is made here and released at the
    // end, and make.progress is cleared so it points to nothing freed.
    if (!make.progress) {
        own = ui().progress(kMakeStatusText, static_cast<int>(make.selected->descendantCount()), true);
        make.progress = own.get();
    } else {
        make.progress->setText(kMakeStatusText);
        make.progress->setMaximum(static_cast<int>(make.selected->descendantCount()));
    }
    make.progress->setPosition(0);
    StartGeneration(make.state, make.style, make.oleword);
    try {
        // Word's own settings; they are not restored afterwards.
        TQmVariant options = GetProp(GetProp(docOf(make.oleword), "Application"), "Options");
        SetProp(options, "CheckSpellingAsYouType", false);
        SetProp(options, "CheckGrammarAsYouType", false);
        bool finished = true;
        try {
            finished = WalkOutline(make);
        } catch (const std::exception&) {
            // An error ends only the walk: what was inserted gets its finish.
        }
        // finished stays true when the walk throws, so finishing steps are skipped only after a
        // cancel.
        if (finished) {
            try {
                WriteHeadersAndFooters(make.style, make.oleword);
            } catch (const std::exception&) {
            }
            if (make.style.tocOn) {
                try {
                    TOleWordCommand().InsertToc(make.oleword, make.style.tocTitle);
                } catch (const std::exception&) {
                }
            }
            try {
                AddPageNumbers(make.style, make.oleword);
            } catch (const std::exception&) {
            }
            // The paragraph a section break leaves before a chapter would make a blank page.
            if (make.oleword.document()) wp::dropBlankLeadParagraphs(make.oleword.document()->model());
            // The cover goes in after the contents and page numbers, as a new leading section
            // before them; the contents page numbers are refreshed afterwards.
            if (const store::TreeNode* cover = store::coverOf(make.outline.nodeAt(1))) {
                try {
                    InsertCover(make.oleword, make.olewordold, *cover->document(), make.outline.nodeAt(1)->bookId(),
                                make.applyMacros);
                } catch (const std::exception&) {
                }
            }
            try {
                UpdateTocPageNumbers(make.oleword);
            } catch (const std::exception&) {
            }
        }
        // The title is set even after a cancel.
        if (const store::TreeNode* book = make.outline.nodeAt(1)) SetBookTitle(make.oleword, trimmedText(book->text()));
    } catch (const std::exception&) {
    }
    // Reached on every path, since every std::exception inside is caught.
    FinishGeneration(make.state, make.oleword);
    make.progress->setPosition(0);
    make.progress->setMaximum(0);
    if (own) {
        own.reset();
        make.progress = nullptr;
    }
    if (make.showBook) make.showBook();
    ui().message(kMakeDoneText, kCaptionInfo, MessageIcon::Warning);
    return true;
}

} // namespace bb::word

#include "shell/book_view.h"

#include "common/ui_port.h"
#include "shell/main_window.h"
#include "word/make_book.h"
#include "word/ole_word_command.h"
#include "word/qm_variant.h"

namespace bb::shell {

namespace {

word::TQmVariant documentOf(container::DocumentContainer& c) {
    try {
        return word::TQmVariant(c.OleObject());
    } catch (const std::exception&) {
        return {};
    }
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

void TBookView::print() {
    container::DocumentContainer& oleword = w_.oleword();
    if (oleword.State() != container::kStateActive) return;
    word::Exec(word::GetProp(documentOf(oleword), "Application"), "PrintOut");
}

bool TBookView::save() {
    FileDialog dialog;
    dialog.filter = kBookSaveFilter;
    dialog.defaultExtension = "doc";
    dialog.overwritePrompt = true;
    if (TreeNode* book = w_.outline() ? w_.outline()->book() : nullptr) dialog.proposedName = book->text();
    const auto chosen = ui().saveFileName(dialog);
    if (!chosen) return false;
    word::TQmVariant doc = documentOf(w_.oleword());
    if (endsWith(*chosen, ".XML")) {
        word::SetProp(doc, "XMLSaveDataOnly", wp::Variant(false));
        word::SetProp(doc, "XMLUseXSLTWhenSaving", wp::Variant(false));
        word::SetProp(doc, "XMLSaveThroughXSLT", wp::Variant(std::string()));
        word::SetProp(doc, "XMLHideNamespaces", wp::Variant(false));
        word::SetProp(doc, "XMLShowAdvancedErrors", wp::Variant(false));
        word::TQmVariant refs = word::GetProp(doc, "XMLSchemaReferences");
        word::SetProp(refs, "AutomaticValidation", wp::Variant(true));
        word::SetProp(refs, "IgnoreMixedContent", wp::Variant(false));
        word::SetProp(refs, "AllowSaveAsXMLWithoutValidation", wp::Variant(true));
        word::SetProp(refs, "ShowPlaceholderText", wp::Variant(false));
        try {
            word::ExecRaising(doc, "SaveAs",
                              {wp::Variant(*chosen), wp::Variant(11), wp::Variant(false), wp::Variant(std::string()),
                               wp::Variant(false), wp::Variant(std::string()), wp::Variant(false), wp::Variant(false),
                               wp::Variant(false), wp::Variant(false), wp::Variant(false)});
        } catch (const std::exception& e) {
            ui().message(std::string("文档保存失败！\n") + e.what(), kCaptionWarning, MessageIcon::Warning);
            return true;
        }
    } else {
        word::TOleWordCommand().SaveDocumentAs(w_.oleword(), *chosen);
    }
    word::SetProp(doc, "Saved", wp::Variant(true));
    return true;
}

bool TBookView::close() {
    word::TQmVariant doc = documentOf(w_.oleword());
    if (!word::GetProp(doc, "Saved").toBool(true)) {
        const Answer a = ui().question(kBookSaveQuestion, kCaptionLeave, Buttons::YesNoCancel, Answer::Yes);
        if (a == Answer::Cancel) return false;
        if (a == Answer::Yes) save(); // a cancelled save dialog does not stop the close
    } else if (ui().question(kBookLeaveQuestion, kCaptionLeave, Buttons::YesNo, Answer::Yes) != Answer::Yes) {
        return false;
    }
    word::LeaveBookView(w_.makeState(), w_.oleword());
    w_.leaveBookViewLayout();
    w_.resetContainer();
    w_.outlineSelectionChanged(w_.outlineView()->selectedNode());
    return true;
}

} // namespace bb::shell

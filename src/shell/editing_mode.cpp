#include "shell/editing_mode.h"

#include "common/ui_port.h"
#include "shell/main_window.h"
#include "store/document_content.h"
#include "word/ole_word_command.h"
#include "word/qm_variant.h"

#include <QTabWidget>
#include <QWidget>

namespace bb::shell {

using namespace bb::store;

namespace {

word::TQmVariant documentOf(container::DocumentContainer& c) {
    try {
        return word::TQmVariant(c.OleObject());
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

void TEditingMode::showContent(TreeNode* node, bool editable, TWordDocumentDbc* store) {
    if (!node || !store) return;
    word::TOleWordCommand cmd;
    container::DocumentContainer& oleword = w_.oleword();
    const bool document = nodeKind(node) == kKindDocument;
    if (document) {
        if (!loadDocument(*store, oleword, w_.olewordold(), node->document(), editable)) cmd.ClearDocument(oleword);
    } else {
        cmd.ClearDocument(oleword);
    }
    TDocContent& content = w_.curContent();
    content.node = node;
    content.documentId = document && node->document() ? node->document()->contentId : -1;
    content.container = &oleword;
    content.store = store;
    word::TQmVariant doc = documentOf(oleword);
    if (document) word::SetProp(doc, "Saved", wp::Variant(true));
    word::Exec(doc, "UndoClear");
    w_.containerChanged();
}

void TEditingMode::offerToSave() {
    if (!w_.editing()) return;
    word::TOleWordCommand cmd;
    if (!cmd.IsModified(w_.oleword()) || w_.curContent().documentId == -1) return;
    if (ui().question(kSaveModifiedQuestion, kCaptionWarning, Buttons::YesNo, Answer::Yes) != Answer::Yes) return;
    QWidget* tree = w_.outlineView();
    NodeTree* outlineTree = w_.outline() ? &w_.outline()->tree() : nullptr;
    TreeUpdateGuard guard(outlineTree);
    tree->setEnabled(false);
    save();
    tree->setEnabled(true);
}

void TEditingMode::enter() {
    if (w_.editing()) return;
    QTabWidget* pages = w_.pagebook();
    for (int i = 0; i < pages->count(); ++i) pages->setTabVisible(i, i == pages->currentIndex());
    w_.setEditing(true);
    word::TOleWordCommand cmd;
    cmd.OpenDocumentFile(w_.bookStyle().CurrentTemplatePath(), w_.oleword());
    cmd.ShowInPlace(w_.oleword(), false, 0);
    showContent(w_.outlineView()->selectedNode(), true, w_.bookDbc());
    w_.updateMode();
}

void TEditingMode::leave() {
    if (!w_.editing()) return;
    offerToSave();
    w_.setEditing(false);
    QTabWidget* pages = w_.pagebook();
    for (int i = 0; i < pages->count(); ++i) pages->setTabVisible(i, i == 0 || w_.openBookNode());
    w_.resetContainer();
    w_.updateMode();
    w_.outlineSelectionChanged(w_.outlineView()->selectedNode());
}

bool TEditingMode::saveContent() {
    TDocContent& content = w_.curContent();
    if (content.documentId == -1 || !content.store || !content.container) return false;
    word::TOleWordCommand cmd;
    if (!cmd.IsModified(*content.container)) return false;
    try {
        storeDocument(*content.store, *content.container, content.documentId);
    } catch (const std::exception&) {
        // The store reports a failed save itself.
    }
    if (nodeKind(content.node) == kKindDocument && content.node->document()) {
        Tiddoc& record = *content.node->document();
        int protection = -1;
        try {
            protection = cmd.GetProtectionType(*content.container);
        } catch (const std::exception&) {
        }
        recordProtection(record, protection, "");
        if (record.contentId == content.documentId) {
            try {
                content.node->setText(cmd.OpeningWords(*content.container, 3) + "...");
            } catch (const std::exception&) {
            }
        }
    }
    return true;
}

bool TEditingMode::save() {
    if (w_.curContent().store != w_.bookDbc()) return false; // template content is never saved
    if (!saveContent()) return false;
    if (w_.outline()) w_.outline()->writeBackAndSave();
    return true;
}

} // namespace bb::shell

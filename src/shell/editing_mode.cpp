/*
 * Runs the main window's editing mode: what the document container shows for an outline node,
 * entering and leaving editing, saving a document back to its store, editable ranges and
 * protection, zoom and the two imports. Apart from view_ and batches_, all state lives in the main
 * window w_; its curContent() records which node, document id and store the container holds, and
 * saveContent and save depend on it. ViewBatch counts nested batches, so the page view is detached
 * from the container once for a run of changes and given the result once at the end. changeShown
 * wraps an edit so that one changing nothing leaves the modified state as it was.
 */
#include "shell/editing_mode.h"

#include "common/ui_port.h"
#include "shell/core/heading_import.h"
#include "shell/format_toolbar.h"
#include "shell/main_window.h"
#include "shell/ole_word_window.h"
#include "shell/view/docview_widget.h"
#include "shell/zoom_dialog.h"
#include "store/document_content.h"
#include "word/ole_word_command.h"
#include "word/qm_variant.h"

#include <QMenu>
#include <QPushButton>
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

// ---- the document view

void TEditingMode::attachView(DocViewWidget* view) {
    container::DocumentContainer& oleword = w_.oleword();
    // Inside an open batch the view is neither detached nor attached here; the batch's end gives
    // the container view_.
    if (batches_ == 0) oleword.setView(nullptr);
    view_ = view;
    Tolewordfm* window = w_.olewordWindow();
    window->setPageWidget(view);
    FormatToolBar* bar = window->formatBar();
    if (!view) {
        bar->setSender({});
        return;
    }
    // The format toolbar sends its commands straight to the view, and the view's command states
    // come back to the toolbar.
    bar->setSender([view](const std::string& command, const std::string& json) { view->dispatch(command, json); });
    QObject::connect(view, &DocViewWidget::commandStateChanged, bar,
                     [bar](const QString& state) { bar->applyState(state.toStdString()); });
    QObject::connect(view, &DocViewWidget::dialogRefused, &w_, [] {
        ui().message(kViewDialogRefused, kCaptionWarning, MessageIcon::Warning);
    });
    if (batches_ == 0) oleword.setView(view);
}

TEditingMode::ViewBatch::ViewBatch(TEditingMode& mode) : mode_(&mode) {
    // Only the first of nested batches (counter going from 0 to 1) detaches the view; inner ones
    // just count.
    if (mode_->batches_++ == 0 && mode_->view_) mode_->w_.oleword().setView(nullptr);
}

TEditingMode::ViewBatch::~ViewBatch() { end(); }

// end may run twice (explicitly and from the destructor); clearing mode_ makes the second call do
// nothing.
void TEditingMode::ViewBatch::end() {
    if (!mode_) return;
    TEditingMode* mode = mode_;
    mode_ = nullptr;
    // Only the last batch to end (counter back at 0) gives the view the container again, and only
    // if a view exists.
    if (--mode->batches_ > 0 || !mode->view_) return;
    try {
        mode->w_.oleword().setView(mode->view_);
    } catch (const std::exception&) {
        // A document the view cannot be given stays in the container; the
        // view shows nothing rather than another node's pages.
    }
}

void TEditingMode::changeShown(const std::function<void(wp::Pos, wp::Pos)>& change) {
    container::DocumentContainer& oleword = w_.oleword();
    const bool wasModified = oleword.IsModified();
    bool changed = true;
    oleword.ChangeStructurally([&](wp::DocumentObject&, wp::Pos start, wp::Pos end) {
        // The model's version before and after the change shows whether anything was changed at
        // all.
        const std::uint64_t before = oleword.document()->model().version();
        change(start, end);
        changed = oleword.document()->model().version() != before;
    });
    // Nothing changed (a refused command): the document is as modified as it was.
    if (!changed && !wasModified) oleword.SetSaved();
}

// ---- content and editing mode

void TEditingMode::showContent(TreeNode* node, bool editable, TWordDocumentDbc* store) {
    if (!node || !store) return;
    // One batch for the whole switch, so the view is given the new content once instead of after
    // each step.
    ViewBatch batch(*this);
    word::TOleWordCommand cmd;
    container::DocumentContainer& oleword = w_.oleword();
    const bool document = nodeKind(node) == kKindDocument;
    if (document) {
        // A document that fails to load leaves the container cleared rather than showing the
        // previous node's pages.
        if (!loadDocument(*store, oleword, w_.olewordold(), node->document(), editable)) cmd.ClearDocument(oleword);
    } else {
        cmd.ClearDocument(oleword);
    }
    TDocContent& content = w_.curContent();
    content.node = node;
    // -1 marks content that is not a stored document; offerToSave and saveContent refuse to save
    // it.
    content.documentId = document && node->document() ? node->document()->contentId : -1;
    content.container = &oleword;
    content.store = store;
    word::TQmVariant doc = documentOf(oleword);
    // Only a loaded document is marked saved; the undo history is cleared for any content so edits
    // cannot be undone back into another node.
    if (document) word::SetProp(doc, "Saved", wp::Variant(true));
    word::Exec(doc, "UndoClear");
    w_.containerChanged();
}

void TEditingMode::offerToSave() {
    if (!w_.editing()) return;
    // Nothing is asked when the container is unchanged or holds no stored document.
    if (!w_.oleword().IsModified() || w_.curContent().documentId == -1) return;
    if (ui().question(kSaveModifiedQuestion, kCaptionWarning, Buttons::YesNo, Answer::Yes) != Answer::Yes) return;
    QWidget* tree = w_.outlineView();
    NodeTree* outlineTree = w_.outline() ? &w_.outline()->tree() : nullptr;
    // The outline tree is held from updating and disabled while the save runs, so its selection
    // cannot change the content being saved.
    TreeUpdateGuard guard(outlineTree);
    tree->setEnabled(false);
    save();
    tree->setEnabled(true);
}

void TEditingMode::enter() {
    if (w_.editing()) return;
    QTabWidget* pages = w_.pagebook();
    // Only the current page tab stays visible while editing.
    for (int i = 0; i < pages->count(); ++i) pages->setTabVisible(i, i == pages->currentIndex());
    w_.setEditing(true);
    {
        // The view is given the document once, as the editor.
        ViewBatch batch(*this);
        word::TOleWordCommand cmd;
        // The style set's template is opened first, then the selected node's document is loaded
        // over it as editable, all inside one batch.
        cmd.OpenDocumentFile(w_.bookStyle().CurrentTemplatePath(), w_.oleword());
        cmd.ShowInPlace(w_.oleword(), false, 0);
        w_.oleword().setEditing(true);
        showContent(w_.outlineView()->selectedNode(), true, w_.bookDbc());
    }
    Tolewordfm* window = w_.olewordWindow();
    window->formatBar()->setStyles(FormatToolBar::stylesOfTemplate(w_.bookStyle().CurrentTemplatePath()));
    window->setEditing(true);
    w_.updateMode();
}

void TEditingMode::leave() {
    if (!w_.editing()) return;
    // The question comes before anything is reset, because resetContainer drops what the view
    // holds.
    offerToSave();
    // What was not saved is dropped with the view's document: the container
    // shows the start document and then the selected node, read-only.
    ViewBatch batch(*this);
    w_.oleword().setEditing(false);
    w_.setEditing(false);
    w_.olewordWindow()->setEditing(false);
    QTabWidget* pages = w_.pagebook();
    // The first tab is always shown again; the others only while a book is open.
    for (int i = 0; i < pages->count(); ++i) pages->setTabVisible(i, i == 0 || w_.openBookNode());
    w_.resetContainer();
    w_.updateMode();
    w_.outlineSelectionChanged(w_.outlineView()->selectedNode());
}

bool TEditingMode::saveContent() {
    TDocContent& content = w_.curContent();
    if (content.documentId == -1 || !content.store || !content.container) return false;
    word::TOleWordCommand cmd;
    if (!content.container->IsModified()) return false;
    try {
        // What the person typed in the view comes into the engine first.
        content.container->PullFromView();
    } catch (const std::exception& e) {
        // Nothing is stored and the view keeps the text as changed.
        ui().message(messages::kDocumentSaveFailed + "\n" + e.what(), kCaptionWarning, MessageIcon::Warning);
        return false;
    }
    try {
        // A failed store is still marked saved below; the container is not asked again.
        storeDocument(*content.store, *content.container, content.documentId);
    } catch (const std::exception&) {
        // The store reports a failed save itself.
    }
    content.container->SetSaved();
    if (nodeKind(content.node) == kKindDocument && content.node->document()) {
        Tiddoc& record = *content.node->document();
        // -1 stays when the protection cannot be read, and is recorded like that.
        int protection = -1;
        try {
            protection = cmd.GetProtectionType(*content.container);
        } catch (const std::exception&) {
        }
        recordProtection(record, protection, "");
        // The caption becomes the document's opening words plus "..." only when the node's record
        // still names the content that was saved.
        if (record.contentId == content.documentId) {
            try {
                content.node->setText(cmd.OpeningWords(*content.container, 3) + "...");
            } catch (const std::exception&) {
            }
        }
    }
    return true;
}

void TEditingMode::applyStyles() {
    container::DocumentContainer& oleword = w_.oleword();
    if (oleword.State() != container::kStateActive) return;
    // The default answer is No, so only a clear Yes restyles the document.
    if (ui().question(kAutoStyleQuestion, kCaptionWarning, Buttons::YesNo, Answer::No) != Answer::Yes) return;
    changeShown([&](wp::Pos, wp::Pos) {
        word::TOleWordCommand cmd;
        try {
            const word::TQmVariant content = word::GetProp(documentOf(oleword), "Content");
            cmd.ResetRangeStyle(content, w_.bookStyle().BodyStyleId());
            cmd.SetTableStyles(content, w_.bookStyle().TableStyleId());
        } catch (const std::exception&) {
            // A document the styles cannot reach stays as it is.
        }
    });
    w_.containerChanged();
}

bool TEditingMode::limitsAllowed() {
    container::DocumentContainer& oleword = w_.oleword();
    // An empty container or a form-protected document, or a failed check, allows no range
    // commands.
    if (oleword.State() == container::kStateEmpty) return false;
    try {
        return !word::TOleWordCommand().IsFormProtected(oleword);
    } catch (const std::exception&) {
        return false;
    }
}

void TEditingMode::forgetRecordedRanges() {
    TDocContent& content = w_.curContent();
    // The editable ranges recorded on the node's record are cleared so they match a document whose
    // ranges were all removed.
    if (nodeKind(content.node) == kKindDocument && content.node->document())
        content.node->document()->editRanges.clear();
}

void TEditingMode::limitToSelection() {
    if (!limitsAllowed()) return;
    container::DocumentContainer& oleword = w_.oleword();
    bool empty = false;
    // The selection as the view has it, in the engine's positions.
    changeShown([&](wp::Pos start, wp::Pos end) {
        // An empty or reversed selection adds nothing and ends with a message.
        if (start >= end) empty = true;
        else word::TOleWordCommand().AddEditableRange(oleword, static_cast<int>(start), static_cast<int>(end));
    });
    if (empty) ui().message(kSelectTextFirst, kCaptionWarning, MessageIcon::Warning);
    w_.containerChanged();
}

void TEditingMode::deleteEditableRange() {
    if (!limitsAllowed()) return;
    container::DocumentContainer& oleword = w_.oleword();
    bool outside = false;
    changeShown([&](wp::Pos start, wp::Pos end) {
        word::TQmVariant doc = documentOf(oleword);
        word::TQmVariant selection = word::GetProp(word::GetProp(doc, "Application"), "Selection");
        // The engine's selection is the view's (a view keeps its own).
        if (auto sel = oleword.selection()) {
            sel->start = start;
            sel->end = end;
        }
        word::TQmVariant editors = word::GetProp(selection, "Editors");
        // No editable range under the selection: nothing is deleted and a message follows.
        if (word::GetProp(editors, "Count").toInt() <= 0) {
            outside = true;
            return;
        }
        word::Exec(word::GetPropAt(editors, "Item", 1), "Delete");
        word::SetProp(doc, "Saved", wp::Variant(false));
    });
    if (outside) ui().message(kSelectInsideEditable, kCaptionWarning, MessageIcon::Warning);
    w_.containerChanged();
}

void TEditingMode::protectAll() {
    if (!limitsAllowed()) return;
    container::DocumentContainer& oleword = w_.oleword();
    changeShown([&](wp::Pos, wp::Pos) {
        word::Exec(documentOf(oleword), "DeleteAllEditableRanges", wp::Variant(std::int32_t(-1)));
        try {
            word::TOleWordCommand().Protect(oleword, 3, "");
        } catch (const std::exception&) {
        }
    });
    forgetRecordedRanges();
    w_.containerChanged();
}

void TEditingMode::unprotectAll() {
    if (!limitsAllowed()) return;
    container::DocumentContainer& oleword = w_.oleword();
    changeShown([&](wp::Pos, wp::Pos) {
        word::Exec(documentOf(oleword), "DeleteAllEditableRanges", wp::Variant(std::int32_t(-1)));
        word::TOleWordCommand().Unprotect(oleword, -10, "");
    });
    forgetRecordedRanges();
    w_.containerChanged();
}

void TEditingMode::zoom() {
    container::DocumentContainer& oleword = w_.oleword();
    // Zoom is refused while a book is being generated or when the container is not active.
    if (w_.makeState().state == word::kMakeGenerating || oleword.State() != container::kStateActive) return;
    oleword.Run();
    ZoomDialog dialog(oleword, &w_);
    // The dialog opens with the zoom the page widget shows, and an accepted choice is applied back
    // to that widget.
    if (view_) {
        // The page widget keeps the zoom the person sees.
        if (view_->zoomMode() == DocViewWidget::Zoom::FitPage) dialog.chooseFit(ZoomDialog::kFitPage);
        else if (view_->zoomMode() == DocViewWidget::Zoom::FitWidth) dialog.chooseFit(ZoomDialog::kFitWidth);
        else dialog.choosePercentage(view_->zoomPercent());
    }
    if (dialog.exec() != QDialog::Accepted) return;
    if (view_) {
        switch (dialog.fit()) {
        case ZoomDialog::kFitPage: view_->setZoom(DocViewWidget::Zoom::FitPage); break;
        case ZoomDialog::kFitWidth: view_->setZoom(DocViewWidget::Zoom::FitWidth); break;
        default: view_->setZoom(DocViewWidget::Zoom::Percent, dialog.percentage()); break;
        }
    }
    w_.containerChanged();
}

void TEditingMode::importWhole() {
    TOutline* outline = w_.outline();
    TreeNode* selected = w_.outlineView()->selectedNode();
    // No import for a top-level node, without an outline or selection, or unless generation is
    // idle.
    if (!outline || !selected || !selected->parent() || w_.makeState().state != word::kMakeIdle) return;
    if (nodeKind(selected) == kKindDocument) {
        // The file goes into the document shown; only an editing save keeps it.
        enter();
        changeShown([&](wp::Pos, wp::Pos) { popminputdoceditClick(*outline, selected, w_.oleword(), w_.bookStyle()); });
        w_.containerChanged();
        return;
    }
    offerToSave();
    ViewBatch batch(*this);
    // The recorded content is cleared first, so no save can write the new document over the
    // previous node's id.
    w_.curContent() = TDocContent{};  // the container is about to hold the new document
    TreeNode* made = popminputdoceditClick(*outline, selected, w_.oleword(), w_.bookStyle());
    // The new node is selected when one was made; otherwise the selected node is shown again.
    if (made) w_.outlineView()->selectNode(made);
    else w_.outlineSelectionChanged(selected);
}

void TEditingMode::importByHeadings() {
    TOutline* outline = w_.outline();
    TreeNode* selected = w_.outlineView()->selectedNode();
    // Importing by headings is offered only for a book that is not a top-level node.
    if (!outline || nodeKind(selected) != kKindBook || !selected->parent() ||
        w_.makeState().state != word::kMakeIdle)
        return;
    offerToSave();
    ViewBatch batch(*this);
    w_.curContent() = TDocContent{};  // each section passes through the container
    popminputwordbookeditClick(*outline, selected, w_.oleword(), w_.olewordold(), w_.bookStyle());
    // Every section passes through the container, so afterwards the book is selected and shown
    // again.
    w_.outlineView()->selectNode(selected);
    w_.outlineSelectionChanged(selected);
}

void TEditingMode::registerCommands(CommandRegistry& c) {
    auto button = [this](const char* name) { return w_.findChild<QPushButton*>(name); };
    c.add({"edit.autoStyle", "套用格式", [this] { applyStyles(); }});
    c.add({"edit.limitSelection", "只可修改选定文本", [this] { limitToSelection(); }});
    c.add({"edit.deleteRange", "删除可修改范围", [this] { deleteEditableRange(); }});
    c.add({"edit.protectAll", "禁止修改全部文本", [this] { protectAll(); }});
    c.add({"edit.unprotectAll", "恢复修改全部文本", [this] { unprotectAll(); }});
    auto* popmEditSet = new QMenu(&w_);
    popmEditSet->setObjectName("popmEditSet");
    for (const char* id : {"edit.limitSelection", "edit.deleteRange", "edit.protectAll", "edit.unprotectAll"})
        popmEditSet->addAction(c.action(id));
    // The menu opens just below the button, at its bottom-left corner.
    c.add({"edit.limits", "修改限制", [this, button, popmEditSet] {
               QPushButton* b = button("btnEditlimit");
               popmEditSet->popup(b ? b->mapToGlobal(b->rect().bottomLeft()) : QCursor::pos());
           }});
    c.add({"tool.zoom", "显示比例", [this] { zoom(); }});
    c.bindButton(button("btnAutostyle"), "edit.autoStyle");
    c.bindButton(button("btnEditlimit"), "edit.limits");
    c.bindButton(button("showbilibut"), "tool.zoom");
}

void TEditingMode::registerImportCommands(CommandRegistry& c) {
    auto selectedKind = [this] { return nodeKind(w_.outlineView()->selectedNode()); };
    auto notTopLevel = [this] {
        TreeNode* n = w_.outlineView()->selectedNode();
        return n && n->parent();
    };
    // Both import commands stay visible; they are enabled only under the same conditions their own
    // methods check.
    c.add({"outline.importWhole", "整篇文档导入", [this] { importWhole(); }, {}, [this, notTopLevel] {
               return CommandState{true, notTopLevel() && w_.makeState().state == word::kMakeIdle};
           }});
    c.add({"outline.importHeadings", "按标题导入", [this] { importByHeadings(); }, {}, [this, notTopLevel, selectedKind] {
               return CommandState{true, notTopLevel() && selectedKind() == kKindBook &&
                                             w_.makeState().state == word::kMakeIdle};
           }});
}

bool TEditingMode::save() {
    // Only content from the library store (bookDbc) is saved; anything else returns false.
    if (w_.curContent().store != w_.bookDbc()) return false; // template content is never saved
    if (!saveContent()) return false;
    // After a saved document the outline is written back over the library book and the library
    // tree is saved.
    if (w_.outline()) w_.outline()->writeBackAndSave();
    return true;
}

} // namespace bb::shell

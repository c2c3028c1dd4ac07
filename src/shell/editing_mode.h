// What the word processor's container shows and the editing mode: showing a
// node's content (read-only, or editable in editing mode), entering and
// leaving editing mode, the offer to save a changed document and the save
// that stores it and renames its node after its first words.
#pragma once

#include "platform/container/document_container.h"
#include "store/node_tree.h"
#include "store/word_document_dbc.h"

#include <functional>
#include <string>

namespace bb::shell {

class CommandRegistry;
class DocViewWidget;
class Tvuroremainfm;

// What the container shows: node, document id (-1: nothing to save), the
// container and the store the node belongs to.
struct TDocContent {
    store::TreeNode* node = nullptr;
    int documentId = -1;
    container::DocumentContainer* container = nullptr;
    store::TWordDocumentDbc* store = nullptr;
};

inline const std::string kSaveModifiedQuestion = "文档已被修改，是否保存?";
inline const std::string kAutoStyleQuestion = "套用“格式设置”中的选择来更改正文与表格，是否继续？";
inline const std::string kSelectTextFirst = "请先选择要修改的文本！";
inline const std::string kSelectInsideEditable = "请在处于修改状态的文本范围内选择！";
// A command of the document's own whose dialog the view cannot show.
inline const std::string kViewDialogRefused = "这个命令要打开文字处理器的对话框，文档视图中不能显示，命令没有执行。";

class TEditingMode {
public:
    explicit TEditingMode(Tvuroremainfm& window) : w_(window) {}

    // The document view's page widget: the container shows its document in
    // it (read-only, or as the editor in editing mode). None: headless.
    void attachView(DocViewWidget* view);
    DocViewWidget* view() const { return view_; }

    // While one lives, the container's changes do not reach the view; the
    // view shows the container's document once, when the last one ends. A
    // view that edits is never taken off with changes it holds: callers
    // offer to save (or pull) first.
    class ViewBatch {
    public:
        explicit ViewBatch(TEditingMode& mode);
        ~ViewBatch();
        ViewBatch(const ViewBatch&) = delete;
        ViewBatch& operator=(const ViewBatch&) = delete;
        // Ends the batch early (the view shows the document now).
        void end();

    private:
        TEditingMode* mode_;
    };

    // Loads a document node's content into the container (an empty page for
    // any other node) and notes it as the current content.
    void showContent(store::TreeNode* node, bool editable, store::TWordDocumentDbc* store);
    // Asks "文档已被修改，是否保存?" for a changed document in editing mode
    // and saves on Yes.
    void offerToSave();
    // "编辑文档": only the outline tab stays, "生成" is disabled, the
    // selected outline node is shown editable.
    void enter();
    // "退出": offers to save, shows every tab again and the selected node
    // read-only.
    void leave();
    // "保存": stores a changed document of the library, renames its node after
    // its first three words and writes the outline back. True when stored.
    bool save();

    // "套用格式": after its question, the style set's body and table styles
    // over the whole document. Only while the container is active.
    void applyStyles();
    // The edit-limit menu ("修改限制"), on the container's selection (the
    // view keeps it in engine positions). Each does nothing while the shown
    // document is protected for form fields (shown for viewing).
    // "只可修改选定文本": the selection stays editable, the rest read-only.
    void limitToSelection();
    // "删除可修改范围": drops the editable range around the selection.
    void deleteEditableRange();
    // "禁止修改全部文本" / "恢复修改全部文本".
    void protectAll();
    void unprotectAll();
    // "显示比例": our zoom dialog on the shown document.
    void zoom();

    // "整篇文档导入" and "按标题导入" on the outline's selected node, with
    // the file dialog and progress of the import. What the container showed
    // is offered for saving first: the import fills the container itself.
    void importWhole();
    void importByHeadings();

    // The editing tool bar's commands ("套用格式", "修改限制" and its menu
    // `popmEditSet`, "显示比例") and the two import commands, bound to their
    // buttons.
    void registerCommands(CommandRegistry& commands);
    void registerImportCommands(CommandRegistry& commands);

private:
    bool limitsAllowed();
    void forgetRecordedRanges();

    bool saveContent();
    // An engine change of the shown document: in editing mode the view's
    // text and selection come in first and the result goes back to it.
    // `change` gets the selection in engine positions.
    void changeShown(const std::function<void(wp::Pos start, wp::Pos end)>& change);

    Tvuroremainfm& w_;
    DocViewWidget* view_ = nullptr;
    int batches_ = 0;
};

} // namespace bb::shell

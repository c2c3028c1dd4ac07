// The main window "标书工坊" (Tvuroremainfm): trees on the left (library,
// outline, templates), the container window on the right, the tool bar row
// above and the status row below. It owns the library store, the style
// model, the generation state, what the container shows and the tree
// clipboard; its controller owns the template side. Every command is a named
// action of `commands()`.
#pragma once

#include "platform/container/document_container.h"
#include "shell/book_view.h"
#include "shell/command_registry.h"
#include "shell/core/copy_node.h"
#include "shell/core/library_commands.h"
#include "shell/core/outline.h"
#include "shell/editing_mode.h"
#include "shell/node_tree_view.h"
#include "store/node_tree.h"
#include "store/word_document_dbc.h"
#include "word/book_style.h"
#include "word/make_book.h"

#include <QMainWindow>

#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace bb::shell {

class Banner;
class CBookMainfmCtr;
class FindDialog;
class Tolewordfm;

inline const char* const kApplicationTitle = "标书工坊";

enum class MainMode { Browse, Editing, Generating, BookView };

class Tvuroremainfm : public QMainWindow {
    Q_OBJECT
public:
    explicit Tvuroremainfm(QWidget* parent = nullptr);
    ~Tvuroremainfm() override;

    // The steps when the window is first shown; false when the program must
    // end (login refused, no user library, no word processor or start
    // document).
    bool formShow();
    // The steps of closing; false when the person chose to stay.
    bool formClose();
    bool shownOnce() const { return shown_; }
    bool terminated() const { return terminated_; }

    // State.
    CBookMainfmCtr& controller() { return *controller_; }
    store::TWordDocumentDbc* bookDbc() const { return bookDbc_.get(); }
    word::TBookStyle& bookStyle() { return bookStyle_; }
    word::TMakeState& makeState() { return makeState_; }
    bool editing() const { return editing_; }
    void setEditing(bool on) { editing_ = on; }
    TDocContent& curContent() { return curContent_; }
    TOutline* outline() const { return outline_.get(); }
    TreeNode* openBookNode() const { return outline_ ? outline_->openBookNode() : nullptr; }
    Tcopynode& copyNode() { return copyNode_; }
    TreeNode* findNode() const { return findNode_; }
    container::DocumentContainer& oleword() { return oleword_; }
    container::DocumentContainer& olewordold() { return olewordold_; }
    store::NodeTree& libraryTree() { return libraryTree_; }
    store::NodeTree& templateTree() { return templateTree_; }
    MainMode mode() const;
    TEditingMode& editingMode() { return editingMode_; }
    TBookView& bookView() { return bookView_; }

    // Controls.
    NodeTreeView* libraryView() const { return treebook_; }
    NodeTreeView* outlineView() const { return treebookedit_; }
    NodeTreeView* templateView() const { return treemoban_; }
    QTabWidget* pagebook() const { return pagebook_; }
    Tolewordfm* olewordWindow() const { return olewordfm_; }
    CommandRegistry& commands() { return *commands_; }
    QWidget* panelLeft() const { return panelLeft_; }
    QComboBox* templateList() const { return mobanmuluCob_; }
    Banner* banner() const { return banner_; }

    // Context menus as they open for the node selected now.
    void fillLibraryMenu(QMenu* menu);
    void fillOutlineMenu(QMenu* menu);
    void fillTemplateMenu(QMenu* menu);

    // Selection handling of the three trees.
    void librarySelectionChanged(TreeNode* node);
    void outlineSelectionChanged(TreeNode* node);
    void templateSelectionChanged(TreeNode* node);

    // Opens a book of the library tree in the outline ("编辑").
    void openBook(TreeNode* book);
    void closeOpenBook();
    bool outlineTabActive() const;
    // Switches tabs as the person does (0 "文件管理", 1 "编辑管理").
    void switchTab(int index);
    // The start document in the container, fit to the page, bars off; false
    // when it cannot be opened.
    bool resetContainer();
    void containerChanged();
    // Shows the panels of the current mode.
    void updateMode();
    void applyTitlesVisible(bool visible);
    void leaveBookViewLayout();

    // Find: the dialog and one search from the find node.
    FindDialog* findDialog() const { return finddlg_; }
    void startFind(NodeTreeView* tree);
    bool findNext(const QString& text);

    // The drop rules and drops of the library and outline trees.
    bool acceptsDrop(NodeTreeView* source, NodeTreeView* target, TreeNode* node);
    void drop(NodeTreeView* source, NodeTreeView* target, TreeNode* node);

signals:
    // The program must end (FormShow failed).
    void terminateRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void buildCommands();
    void registerLibraryCommands();
    void registerOutlineCommands();
    void registerTemplateCommands();
    void registerMainCommands();
    void terminate();
    TreeNode* librarySelected() const;
    TreeNode* outlineSelected() const;
    TreeNode* templateSelected() const;
    TLibraryCommands libraryCommands();
    void renameInLibrary(TreeNode* node, const QString& text);
    void renameInOutline(TreeNode* node, const QString& text);
    void libraryDelete();
    void outlineDelete();
    void forgetGoneNodes();

    // Trees first: the stores below free records in them when they go.
    store::NodeTree libraryTree_;
    store::NodeTree templateTree_;
    container::DocumentContainer oleword_;
    container::DocumentContainer olewordold_;
    std::unique_ptr<CBookMainfmCtr> controller_;
    std::unique_ptr<store::TWordDocumentDbc> bookDbc_;
    word::TBookStyle bookStyle_;
    word::TMakeState makeState_;
    bool editing_ = false;
    TDocContent curContent_;
    std::unique_ptr<TOutline> outline_;
    TreeNode* dragNode_ = nullptr;
    TreeNode* findNode_ = nullptr;
    Tcopynode copyNode_;
    TEditingMode editingMode_{*this};
    TBookView bookView_{*this};
    bool shown_ = false;
    bool terminated_ = false;
    bool closing_ = false;
    bool switchingTabs_ = false;

    CommandRegistry* commands_ = nullptr;
    NodeTreeModel* libraryModel_ = nullptr;
    NodeTreeModel* outlineModel_ = nullptr;
    NodeTreeModel* templateModel_ = nullptr;
    NodeTreeView* treebook_ = nullptr;
    NodeTreeView* treebookedit_ = nullptr;
    NodeTreeView* treemoban_ = nullptr;
    QTabWidget* pagebook_ = nullptr;
    QWidget* panelLeft_ = nullptr;
    QWidget* panelbottom_ = nullptr;
    QSplitter* spfgbt_ = nullptr;
    QSplitter* splLeft_ = nullptr;
    QWidget* paneledit_ = nullptr;
    QWidget* panelbook_ = nullptr;
    QWidget* pnlMainGg_ = nullptr;
    QPushButton* mulubut_ = nullptr;
    QPushButton* butInputfile_ = nullptr;
    QPushButton* addchildfolderbut_ = nullptr;
    QPushButton* addbookbut_ = nullptr;
    QPushButton* editbookbut_ = nullptr;
    QPushButton* addbiaotibut_ = nullptr;
    QPushButton* adddocbut_ = nullptr;
    QPushButton* btnEditdoc_ = nullptr;
    QPushButton* makebookbut_ = nullptr;
    QComboBox* mobanmuluCob_ = nullptr;
    QLabel* statusPanel0_ = nullptr;
    QLabel* statusPanel1_ = nullptr;
    QProgressBar* pgbarjindu_ = nullptr;
    Tolewordfm* olewordfm_ = nullptr;
    FindDialog* finddlg_ = nullptr;
    Banner* banner_ = nullptr;
    QMenu* popmbookmanage_ = nullptr;
    QMenu* popmbookedit_ = nullptr;
    QMenu* popmmoban_ = nullptr;
    QMenu* importWordMenu_ = nullptr;
};

} // namespace bb::shell

/*
 * Main application window: it lays out the tool row, a left splitter holding the library and
 * outline tabs above the template tree, the embedded word container on the right, and a status
 * row. Actions are registered in a CommandRegistry by string id. Each id gets a handler and
 * usually a state rule, and the registry binds ids to buttons, menus and per-tree shortcuts.
 * Shared state ties the parts together: bookDbc_ backs the library tree, outline_ holds the open
 * book's working copy over that store, copyNode_ is one clipboard for all three trees, and
 * makeState_ and editing_ decide the mode. The constructor builds the widgets and commands,
 * showEvent defers formShow (login and opening the stores) until the window is on screen, and
 * closeEvent runs formClose.
 */
#include "shell/main_window.h"

#include "common/program_folder.h"
#include "common/ui_port.h"
#include "shell/about_window.h"
#include "shell/banner.h"
#include "shell/compare_dialog.h"
#include "shell/duration_window.h"
#include "shell/find_dialog.h"
#include "shell/main_controller.h"
#include "shell/ole_word_window.h"
#include "shell/style_dialog.h"
#include "shell/tree_icons.h"
#include "store/project_package.h"
#include "word/ole_word_command.h"
#include "word/qm_variant.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace bb::shell {

using namespace bb::store;
namespace le = library_entry;
namespace oe = outline_entry;

namespace {

// Creates a push button with an object name, so later findChild lookups by that name (such as
// "btnComp" or "btnMarco") reach it; NoFocus keeps keyboard focus in the trees or the document
// when the button is clicked.
QPushButton* toolButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Creates an empty child widget carrying an object name; callers give it a layout and fill it.
QWidget* panel(const char* name, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

// The template list, filled again each time it drops down.
class TemplateList : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Run just before the list drops down; when it is empty the popup shows whatever items the
    // list already has.
    std::function<void()> aboutToPopup;
    // Runs the callback first, so the items are refreshed before the base class opens the popup.
    void showPopup() override {
        if (aboutToPopup) aboutToPopup();
        QComboBox::showPopup();
    }
};

// The ids of a tree's menu, in menu order.
const QStringList kLibraryMenu = {"library.addBook", "library.addFolder", "library.editBook", "-", "library.find",
                                  "library.rename", "-", "library.cut", "library.copy", "library.paste",
                                  "library.delete", "library.emptyBin", "-", "library.up", "library.down",
                                  "library.promote", "-", "library.expand", "library.collapse", "-",
                                  "library.import", "library.backup"};
// Same shape for the outline tree; buildCommands also hands this list to attachShortcuts, so these
// ids carry the outline tree's shortcuts.
const QStringList kOutlineMenu = {"outline.addTitle", "outline.addDocument", "outline.editDocument", "outline.cover",
                                  "outline.generate", "-", "outline.find", "outline.rename", "-", "outline.cut",
                                  "outline.copy", "outline.paste", "outline.delete", "outline.emptyBin", "-",
                                  "outline.up", "outline.down", "outline.promote", "-", "outline.expand",
                                  "outline.collapse", "-", "outline.importWord"};
// The template tree gets no entries that change its tree, which matches treemoban_ refusing drops
// further down.
const QStringList kTemplateMenu = {"template.copy", "template.find", "-", "template.expand", "template.collapse",
                                   "-", "template.editTemplates"};

} // namespace

// Order matters here: controller_ must exist before the template list's popup callback and the
// commands use it, and buildCommands binds buttons and finds widgets by name, so it has to follow
// buildLayout.
Tvuroremainfm::Tvuroremainfm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Tvuroremainfm");
    setWindowTitle(kApplicationTitle);
    setWindowIcon(applicationIcon());
    controller_ = std::make_unique<CBookMainfmCtr>(*this);
    // The registry is created before buildLayout because lambdas connected there, such as the
    // Delete-key handlers, trigger commands through commands_.
    commands_ = new CommandRegistry(this);
    buildLayout();
    buildCommands();
    // Tab 0 selected, tab 1 shown only once a book is opened.
    pagebook_->setCurrentIndex(0);
    // Tab 1 is the outline tab; openBook makes it visible, and closeOpenBook or libraryDelete hide
    // it again.
    pagebook_->setTabVisible(1, false);
    // The default size matches the splitter split set in buildLayout: 361 + 839 = 1200.
    resize(1200, 800);
}

Tvuroremainfm::~Tvuroremainfm() {
    // The views and models go with the window after these members; they must
    // not look at trees that are already gone.
    for (NodeTreeModel* m : {libraryModel_, outlineModel_, templateModel_}) m->setTree(nullptr);
    // The clipboard is cleared while the stores it was filled from still exist, because Cut and
    // Copy were handed bookDbc_ or the template store.
    copyNode_.Clear();
    // outline_ goes before bookDbc_ because formShow built it over *bookDbc_.
    outline_.reset();
    bookDbc_.reset();
    // The controller goes last, since the calls above may still reach objects it opened.
    controller_.reset();
}

// Builds the widget tree from top to bottom and then wires the signals; the only menu items added
// here are the empty bar menu, and the commands fill it later.
void Tvuroremainfm::buildLayout() {
    // registerMainCommands finds this menu again by the name "MainMenu1" and fills it.
    auto* menu = menuBar()->addMenu("系统管理");
    menu->setObjectName("MainMenu1");

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Tool bar row.
    auto* paneltop = panel("paneltop", central);
    // The tool row keeps a fixed 45-pixel height; only its width follows the window.
    paneltop->setFixedHeight(45);
    auto* top = new QHBoxLayout(paneltop);
    top->setContentsMargins(4, 4, 4, 4);
    auto* pnlTool = panel("pnlTool", paneltop);
    auto* tools = new QHBoxLayout(pnlTool);
    tools->setContentsMargins(0, 0, 0, 0);
    // mulubut_ is created first but added after the loop, so the row reads 工期计算, 格式设置, 隐藏标题, then
    // 显示比例, 刷新, 文件对比.
    mulubut_ = toolButton("隐藏标题", "mulubut", pnlTool);
    for (auto [text, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"工期计算", "btnJsgongqi"}, {"格式设置", "stylesetbut"}}) {
        auto* b = toolButton(text, name, pnlTool);
        tools->addWidget(b);
    }
    tools->addWidget(mulubut_);
    for (auto [text, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"显示比例", "showbilibut"}, {"刷新", "butActiveold"}, {"文件对比", "btnComp"}})
        tools->addWidget(toolButton(text, name, pnlTool));
    // Holds the buttons for document editing; updateMode shows it only in Editing mode.
    paneledit_ = panel("paneledit", paneltop);
    auto* edit = new QHBoxLayout(paneledit_);
    edit->setContentsMargins(8, 0, 0, 0);
    for (auto [text, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"套用格式", "btnAutostyle"}, {"修改限制", "btnEditlimit"}, {"批量替换", "btnMarco"},
             {"保存", "spbsaveole"}, {"退出", "spbcloseole"}}) {
        auto* b = toolButton(text, name, paneledit_);
        // Only the save and exit buttons of the editing panel are drawn in red.
        if (QString(name) == "spbsaveole" || QString(name) == "spbcloseole") b->setStyleSheet("color: red;");
        edit->addWidget(b);
    }
    paneledit_->hide();
    // pnlbiaoti gets stretch 1 when added to the row, so it takes the spare width and pushes
    // panelbook_ and pnlMainGg_ to the right edge.
    auto* pnlbiaoti = panel("pnlbiaoti", paneltop);
    // Holds the print, save and exit buttons for a generated book; updateMode shows it only in
    // BookView mode.
    panelbook_ = panel("panelbook", paneltop);
    auto* book = new QHBoxLayout(panelbook_);
    book->setContentsMargins(8, 0, 0, 0);
    for (auto [text, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"打印", "bookprintbut"}, {"保存", "booksavebut"}, {"退出", "bookclosebut"}})
        book->addWidget(toolButton(text, name, panelbook_));
    panelbook_->hide();
    // The fixed 163-pixel slot holds a word-wrapping label that Banner drives; formShow starts the
    // banner.
    pnlMainGg_ = panel("pnlMainGg", paneltop);
    pnlMainGg_->setFixedWidth(163);
    auto* gg = new QHBoxLayout(pnlMainGg_);
    gg->setContentsMargins(0, 0, 0, 0);
    auto* webMainGg = new QLabel(pnlMainGg_);
    webMainGg->setObjectName("webMainGg");
    webMainGg->setWordWrap(true);
    gg->addWidget(webMainGg);
    banner_ = new Banner(pnlMainGg_, webMainGg, this);
    top->addWidget(pnlTool);
    top->addWidget(paneledit_);
    top->addWidget(pnlbiaoti, 1);
    top->addWidget(panelbook_);
    top->addWidget(pnlMainGg_);
    column->addWidget(paneltop);

    // Trees left, container right.
    splLeft_ = new QSplitter(Qt::Horizontal, central);
    splLeft_->setObjectName("splLeft");
    panelLeft_ = panel("PanelLeft", splLeft_);
    auto* left = new QVBoxLayout(panelLeft_);
    left->setContentsMargins(0, 0, 0, 0);
    spfgbt_ = new QSplitter(Qt::Vertical, panelLeft_);
    spfgbt_->setObjectName("spfgbt");
    left->addWidget(spfgbt_);

    // Tab 0 is file management over libraryTree_, tab 1 is editing over the open book's outline.
    pagebook_ = new QTabWidget(spfgbt_);
    pagebook_->setObjectName("pagebook");
    pagebook_->setStyleSheet("QTabBar::tab { min-width: 90px; min-height: 25px; }");
    auto* tabbookmanage = panel("tabbookmanage", pagebook_);
    auto* manageLayout = new QVBoxLayout(tabbookmanage);
    manageLayout->setContentsMargins(2, 2, 2, 2);
    auto* manageButtons = new QHBoxLayout;
    butInputfile_ = toolButton("导入文件", "butInputfile", tabbookmanage);
    addchildfolderbut_ = toolButton("新文件夹", "addchildfolderbut", tabbookmanage);
    addbookbut_ = toolButton("新建文件", "addbookbut", tabbookmanage);
    editbookbut_ = toolButton("编辑", "editbookbut", tabbookmanage);
    // The four library buttons start disabled; librarySelectionChanged enables them by the kind of
    // the selected node.
    for (QPushButton* b : {butInputfile_, addchildfolderbut_, addbookbut_, editbookbut_}) {
        b->setEnabled(false);
        manageButtons->addWidget(b);
    }
    manageLayout->addLayout(manageButtons);
    libraryModel_ = new NodeTreeModel(this);
    // The model points at libraryTree_ from the start, but the tree is only filled when formShow
    // calls openUserLibrary.
    libraryModel_->setTree(&libraryTree_);
    // The recycle bin node is the only kind the library model refuses to edit in place.
    libraryModel_->setEditable([](const TreeNode* n) { return nodeKind(n) != kKindRecycleBin; });
    treebook_ = new NodeTreeView(libraryModel_, tabbookmanage);
    treebook_->setObjectName("treebook");
    manageLayout->addWidget(treebook_);
    pagebook_->addTab(tabbookmanage, "文件管理");

    auto* tabbookedit = panel("tabbookedit", pagebook_);
    auto* editLayout = new QVBoxLayout(tabbookedit);
    editLayout->setContentsMargins(2, 2, 2, 2);
    auto* editButtons = new QHBoxLayout;
    addbiaotibut_ = toolButton("新子标题", "addbiaotibut", tabbookedit);
    adddocbut_ = toolButton("新建文档", "adddocbut", tabbookedit);
    btnEditdoc_ = toolButton("编辑文档", "btnEditdoc", tabbookedit);
    makebookbut_ = toolButton("生成", "makebookbut", tabbookedit);
    // These outline buttons are not disabled here; outlineSelectionChanged sets them per node, and
    // registerOutlineCommands disables makebookbut_ at the start.
    for (QPushButton* b : {addbiaotibut_, adddocbut_, btnEditdoc_, makebookbut_}) editButtons->addWidget(b);
    editLayout->addLayout(editButtons);
    // No tree yet: formShow sets it to outline_->tree() once outline_ exists.
    outlineModel_ = new NodeTreeModel(this);
    // Neither the recycle bin nor the edit root can be edited in the outline.
    outlineModel_->setEditable([](const TreeNode* n) {
        const int k = nodeKind(n);
        return k != kKindRecycleBin && k != kKindEditRoot;
    });
    treebookedit_ = new NodeTreeView(outlineModel_, tabbookedit);
    treebookedit_->setObjectName("treebookedit");
    editLayout->addWidget(treebookedit_);
    pagebook_->addTab(tabbookedit, "编辑管理");

    panelbottom_ = panel("panelbottom", spfgbt_);
    auto* bottom = new QVBoxLayout(panelbottom_);
    bottom->setContentsMargins(2, 2, 2, 2);
    auto* chooser = new QHBoxLayout;
    chooser->addWidget(new QLabel("选择模板：", panelbottom_));
    auto* list = new TemplateList(panelbottom_);
    // The list is filled afresh every time it drops down.
    list->aboutToPopup = [this] { controller_->fillTemplateList(mobanmuluCob_); };
    // Kept through the base QComboBox pointer; the refill on drop-down comes from the TemplateList
    // override.
    mobanmuluCob_ = list;
    mobanmuluCob_->setObjectName("mobanmuluCob");
    chooser->addWidget(mobanmuluCob_, 1);
    auto* bookBtn = toolButton("用户文件", "bookBtn", panelbottom_);
    chooser->addWidget(bookBtn);
    bottom->addLayout(chooser);
    // The template model gets no setEditable rule here; its tree is filled by openTemplateLibrary
    // in formShow.
    templateModel_ = new NodeTreeModel(this);
    templateModel_->setTree(&templateTree_);
    treemoban_ = new NodeTreeView(templateModel_, panelbottom_);
    treemoban_->setObjectName("treemoban");
    bottom->addWidget(treemoban_);
    // pagebook_ sits above the template panel, and stretch factor 1 on index 0 lets the tabs take
    // extra height.
    spfgbt_->addWidget(pagebook_);
    spfgbt_->addWidget(panelbottom_);
    spfgbt_->setStretchFactor(0, 1);

    // The container view shares oleword_, the same word object the commands and outline_ drive.
    olewordfm_ = new Tolewordfm(oleword_, splLeft_);
    splLeft_->addWidget(panelLeft_);
    splLeft_->addWidget(olewordfm_);
    splLeft_->setStretchFactor(1, 1);
    // Starting split of 361 pixels for the trees and 839 for the container; stretch factor 1 on
    // index 1 gives later growth to the container.
    splLeft_->setSizes({361, 839});
    column->addWidget(splLeft_, 1);

    // Status row: the progress bar fills what the two panels leave.
    auto* pnlBottom = panel("pnlBottom", central);
    pnlBottom->setFixedHeight(27);
    auto* status = new QHBoxLayout(pnlBottom);
    status->setContentsMargins(2, 2, 2, 2);
    pgbarjindu_ = new QProgressBar(pnlBottom);
    pgbarjindu_->setObjectName("pgbarjindu");
    pgbarjindu_->setTextVisible(false);
    pgbarjindu_->setValue(0);
    statusPanel0_ = new QLabel(pnlBottom);
    statusPanel0_->setObjectName("stabar0");
    statusPanel0_->setFixedWidth(60);
    statusPanel1_ = new QLabel(pnlBottom);
    statusPanel1_->setObjectName("stabar1");
    statusPanel1_->setFixedWidth(50);
    statusPanel1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The progress bar takes stretch 1, so it fills whatever the 60- and 50-pixel labels leave.
    status->addWidget(pgbarjindu_, 1);
    status->addWidget(statusPanel0_);
    status->addWidget(statusPanel1_);
    column->addWidget(pnlBottom);
    setCentralWidget(central);

    // Each find request from the dialog goes to findNext, which continues after findNode_.
    finddlg_ = new FindDialog(this);
    connect(finddlg_, &FindDialog::findRequested, this, [this](const QString& text) { findNext(text); });

    // One menu per tree; the context-menu handlers below refill each menu right before it pops up.
    popmbookmanage_ = new QMenu(this);
    popmbookmanage_->setObjectName("popmbookmanage");
    popmbookedit_ = new QMenu(this);
    popmbookedit_->setObjectName("popmbookedit");
    popmmoban_ = new QMenu(this);
    popmmoban_->setObjectName("popmmoban");

    // Trees: selection, menus, renames, deletes, drags.
    connect(treebook_, &NodeTreeView::nodeSelected, this, &Tvuroremainfm::librarySelectionChanged);
    connect(treebookedit_, &NodeTreeView::nodeSelected, this, &Tvuroremainfm::outlineSelectionChanged);
    connect(treemoban_, &NodeTreeView::nodeSelected, this, &Tvuroremainfm::templateSelectionChanged);
    // The menu is rebuilt from kLibraryMenu on every request, so each entry's state reflects the
    // current selection; the point is mapped from viewport coordinates to the screen.
    connect(treebook_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        fillLibraryMenu(popmbookmanage_);
        popmbookmanage_->popup(treebook_->viewport()->mapToGlobal(p));
    });
    connect(treebookedit_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        fillOutlineMenu(popmbookedit_);
        popmbookedit_->popup(treebookedit_->viewport()->mapToGlobal(p));
    });
    connect(treemoban_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        fillTemplateMenu(popmmoban_);
        popmmoban_->popup(treemoban_->viewport()->mapToGlobal(p));
    });
    // In-place edits committed in a model go to the store through these handlers, which do nothing
    // before the store or outline exists.
    connect(libraryModel_, &NodeTreeModel::renameRequested, this, &Tvuroremainfm::renameInLibrary);
    connect(outlineModel_, &NodeTreeModel::renameRequested, this, &Tvuroremainfm::renameInOutline);
    // The Delete key goes through the registry by id, the same command as the menu entry.
    connect(treebook_, &NodeTreeView::deletePressed, this, [this] { commands_->trigger("library.delete"); });
    connect(treebookedit_, &NodeTreeView::deletePressed, this, [this] { commands_->trigger("outline.delete"); });
    // Typing goes to the document again after a click in the outline.
    connect(treebookedit_, &NodeTreeView::mouseReleased, this, [this] {
        // Only while editing and only when the selected outline node is a document; otherwise the
        // click leaves focus alone.
        if (editing_ && nodeKind(outlineSelected()) == kKindDocument)
            word::TOleWordCommand().ActivateObject(oleword_);
    });
    // Double-clicking a document opens it for editing through the same command as the menu and
    // button; other kinds do nothing here.
    connect(treebookedit_, &NodeTreeView::nodeDoubleClicked, this, [this](TreeNode* node) {
        if (nodeKind(node) == kKindDocument) commands_->trigger("outline.editDocument");
    });
    // The same wiring for all three views: each view records the dragged node, and the drop
    // callbacks pass the view itself as the target.
    for (NodeTreeView* view : {treebook_, treebookedit_, treemoban_}) {
        // dragNode_ is kept so forgetGoneNodes can clear it when the node is deleted.
        connect(view, &NodeTreeView::dragStarted, this, [this](TreeNode* node) { dragNode_ = node; });
        view->acceptsDrop = [this, view](NodeTreeView* source, TreeNode* node) {
            return acceptsDrop(source, view, node);
        };
        view->dropped = [this, view](NodeTreeView* source, TreeNode* node) { drop(source, view, node); };
    }
    // The template tree can start drags but never takes a drop.
    treemoban_->setAcceptDrops(false);
    // Tab changes made by code set switchingTabs_ around them, so only user changes reach
    // switchTab; openBook, for example, selects tab 1 under the flag.
    connect(pagebook_, &QTabWidget::currentChanged, this, [this](int index) {
        if (!switchingTabs_) switchTab(index);
    });
    // QComboBox::activated fires only on a user choice, so the refill when the list drops down
    // does not switch the library.
    connect(mobanmuluCob_, &QComboBox::activated, this, [this](int index) {
        controller_->changeTemplateLibrary(index);
    });
    connect(bookBtn, &QPushButton::clicked, this, [this] { controller_->showUserFiles(); });
}

// ---- Commands ----

void Tvuroremainfm::buildCommands() {
    // All four groups are registered before any shortcuts are attached; each tree gets the
    // shortcuts of its own id list, so Ctrl+F is declared for library.find, outline.find and
    // template.find alike.
    registerMainCommands();
    registerLibraryCommands();
    registerOutlineCommands();
    registerTemplateCommands();
    commands_->attachShortcuts(treebook_, kLibraryMenu);
    commands_->attachShortcuts(treebookedit_, kOutlineMenu);
    commands_->attachShortcuts(treemoban_, kTemplateMenu);
}

void Tvuroremainfm::registerMainCommands() {
    CommandRegistry& c = *commands_;
    // True only when no book is being generated or shown; several handlers and state rules below
    // test it.
    auto idle = [this] { return makeState_.state == word::kMakeIdle; };
    c.add({"main.userFiles", "用户文件管理", [this] { controller_->userFileManagement(); }});
    // The handler checks the idle state again, so triggering it while a book is made or shown does
    // nothing even if the action was reached.
    c.add({"main.styleSet", "格式设置", [this] {
               if (makeState_.state != word::kMakeIdle) return;
               Tstylesetfm dialog(bookStyle_, this);
               dialog.exec();
           }, {}, [this] { return CommandState{true, makeState_.state == word::kMakeIdle}; }});
    c.add({"main.people", "人员管理", [this] { controller_->showPeopleDialog(); }});
    c.add({"main.about", "关于系统", [this] { TfmAbout(this).exec(); }});
    c.add({"main.help", "帮助", [] { openHelp(); }});
    c.add({"main.quit", "退出系统", [this] { close(); }});
    // The bar menu built in buildLayout is found by its object name; "-" entries become
    // separators, all others the registered actions.
    auto* menu = menuBar()->findChild<QMenu*>("MainMenu1");
    for (const QString id : {"main.userFiles", "-", "main.styleSet", "-", "main.people", "-", "main.about",
                              "main.help", "main.quit"}) {
        if (id == "-") menu->addSeparator();
        else menu->addAction(c.action(id));
    }

    // Titles toggle only when idle; applyTitlesVisible presumably applies the result, and it also
    // swaps the button text.
    c.add({"tool.titles", "隐藏标题", [this, idle] {
               if (idle()) controller_->setTitlesVisible(!controller_->titlesVisible());
           }});
    // Reactivates the word object in the container except during generation.
    c.add({"tool.refresh", "刷新", [this] {
               if (makeState_.state != word::kMakeGenerating) word::TOleWordCommand().ActivateObject(oleword_);
           }});
    // Saves only in editing mode, but the container is refreshed either way.
    c.add({"edit.save", "保存", [this] {
               if (editing_) editingMode_.save();
               containerChanged();
           }});
    c.add({"edit.quit", "退出", [this] { editingMode_.leave(); }});
    c.add({"tool.duration", "工期计算", [this] { TfmJSGongqi::showNew(this); }});
    // Batch replace opens only while a document is being edited.
    c.add({"edit.macros", "批量替换", [this] {
               if (editing_) controller_->showMacroSet(findChild<QPushButton*>("btnMarco"));
           }});
    c.add({"book.print", "打印", [this] { bookView_.print(); }});
    c.add({"book.save", "保存", [this] { bookView_.save(); }});
    c.add({"book.quit", "退出", [this] { bookView_.close(); }});
    c.add({"tool.compare", "文件对比", [this] {
               TfmCompdoc dialog(this);
               dialog.exec();
           }});
    // Binds each tool button to its command by id; the buttons were found by the names given in
    // buildLayout.
    c.bindButton(mulubut_, "tool.titles");
    c.bindButton(findChild<QPushButton*>("btnComp"), "tool.compare");
    c.bindButton(findChild<QPushButton*>("butActiveold"), "tool.refresh");
    c.bindButton(findChild<QPushButton*>("spbsaveole"), "edit.save");
    c.bindButton(findChild<QPushButton*>("spbcloseole"), "edit.quit");
    c.bindButton(findChild<QPushButton*>("btnJsgongqi"), "tool.duration");
    c.bindButton(findChild<QPushButton*>("btnMarco"), "edit.macros");
    c.bindButton(findChild<QPushButton*>("bookprintbut"), "book.print");
    c.bindButton(findChild<QPushButton*>("booksavebut"), "book.save");
    c.bindButton(findChild<QPushButton*>("bookclosebut"), "book.quit");
    editingMode_.registerCommands(c);
    c.bindButton(findChild<QPushButton*>("stylesetbut"), "main.styleSet");
}

TreeNode* Tvuroremainfm::librarySelected() const { return treebook_->selectedNode(); }
TreeNode* Tvuroremainfm::outlineSelected() const { return treebookedit_->selectedNode(); }
TreeNode* Tvuroremainfm::templateSelected() const { return treemoban_->selectedNode(); }

// Builds a fresh command object on each call over the current store, clipboard and outline; it
// dereferences bookDbc_, so every caller must first make sure the store is open.
TLibraryCommands Tvuroremainfm::libraryCommands() { return TLibraryCommands(*bookDbc_, copyNode_, outline_.get()); }

void Tvuroremainfm::registerLibraryCommands() {
    CommandRegistry& c = *commands_;
    // Each entry gets a state rule that reads the current library selection and whether the
    // clipboard holds anything each time it is asked.
    auto rule = [this](const std::string& entry) {
        return [this, entry] { return libraryMenuRule(entry, librarySelected(), !copyNode_.empty()); };
    };
    // Wraps a handler so it does nothing until formShow has opened the library store.
    auto withStore = [this](std::function<void()> f) {
        return [this, f] {
            if (bookDbc_) f();
        };
    };
    // A new book is selected and put straight into in-place rename; a null result leaves the
    // selection as it was.
    c.add({"library.addBook", QString::fromStdString(le::kAddBook), withStore([this] {
               if (TreeNode* n = libraryCommands().addBook(librarySelected())) {
                   treebook_->selectNode(n);
                   treebook_->editNode(n);
               }
           }), {}, rule(le::kAddBook)});
    c.add({"library.addFolder", QString::fromStdString(le::kAddFolder), withStore([this] {
               if (TreeNode* n = libraryCommands().addFolder(librarySelected())) {
                   treebook_->selectNode(n);
                   treebook_->editNode(n);
               }
           }), {}, rule(le::kAddFolder)});
    // openBook does its own checks (outline exists, node has the book icon), so no store wrapper
    // is needed here.
    c.add({"library.editBook", QString::fromStdString(le::kEditBook), [this] { openBook(librarySelected()); }, {},
           rule(le::kEditBook)});
    c.add({"library.find", QString::fromStdString(le::kFind), [this] { startFind(treebook_); },
           QKeySequence("Ctrl+F"), rule(le::kFind)});
    c.add({"library.rename", QString::fromStdString(le::kRename), [this] { treebook_->editNode(librarySelected()); },
           QKeySequence("Ctrl+R"), rule(le::kRename), true});
    // Cut and copy put the selected node on the shared clipboard together with the library store
    // it came from.
    c.add({"library.cut", QString::fromStdString(le::kCut), withStore([this] {
               copyNode_.Cut(librarySelected(), bookDbc_.get());
           }), {}, rule(le::kCut), true});
    c.add({"library.copy", QString::fromStdString(le::kCopy), withStore([this] {
               copyNode_.Copy(librarySelected(), bookDbc_.get());
           }), {}, rule(le::kCopy), true});
    c.add({"library.paste", QString::fromStdString(le::kPaste), withStore([this] {
               libraryCommands().paste(librarySelected());
           }), {}, rule(le::kPaste)});
    c.add({"library.delete", QString::fromStdString(le::kDelete), withStore([this] { libraryDelete(); }),
           QKeySequence("Ctrl+Del"), rule(le::kDelete)});
    // forgetGoneNodes runs only when emptying removed something, clearing any stored pointers into
    // the removed nodes.
    c.add({"library.emptyBin", QString::fromStdString(le::kEmptyBin), withStore([this] {
               if (libraryCommands().emptyRecycleBin(librarySelected())) forgetGoneNodes();
           }), {}, rule(le::kEmptyBin)});
    c.add({"library.up", QString::fromStdString(le::kUp), withStore([this] {
               libraryCommands().moveUp(librarySelected());
           }), {}, rule(le::kUp)});
    c.add({"library.down", QString::fromStdString(le::kDown), withStore([this] {
               libraryCommands().moveDown(librarySelected());
           }), {}, rule(le::kDown)});
    c.add({"library.promote", QString::fromStdString(le::kPromote), withStore([this] {
               libraryCommands().promote(librarySelected());
           }), {}, rule(le::kPromote)});
    c.add({"library.expand", QString::fromStdString(le::kExpand),
           [this] { treebook_->setSubtreeExpanded(librarySelected(), true); }, {}, rule(le::kExpand)});
    c.add({"library.collapse", QString::fromStdString(le::kCollapse),
           [this] { treebook_->setSubtreeExpanded(librarySelected(), false); }, {}, rule(le::kCollapse)});
    c.add({"library.import", QString::fromStdString(le::kImport), withStore([this] {
               store::importPackage(*bookDbc_, librarySelected());
           }), {}, rule(le::kImport)});
    // Backup exports only a selected node; with nothing selected it does nothing.
    c.add({"library.backup", QString::fromStdString(le::kBackup), withStore([this] {
               if (TreeNode* n = librarySelected()) store::exportPackage(*bookDbc_, n);
           }), {}, rule(le::kBackup)});
    // The four tab buttons run the same commands as the matching context-menu entries.
    c.bindButton(addbookbut_, "library.addBook");
    c.bindButton(addchildfolderbut_, "library.addFolder");
    c.bindButton(editbookbut_, "library.editBook");
    c.bindButton(butInputfile_, "library.import");
}

void Tvuroremainfm::registerOutlineCommands() {
    CommandRegistry& c = *commands_;
    // Outline rules also receive editing_, so entries can depend on whether a document is open for
    // editing.
    auto rule = [this](const std::string& entry) {
        return [this, entry] { return outlineMenuRule(entry, outlineSelected(), !copyNode_.empty(), editing_); };
    };
    // Wraps a handler so it does nothing until formShow has created outline_.
    auto withOutline = [this](std::function<void()> f) {
        return [this, f] {
            if (outline_) f();
        };
    };
    // A new title is selected and put into in-place rename, like new library nodes.
    c.add({"outline.addTitle", QString::fromStdString(oe::kAddTitle), withOutline([this] {
               if (TreeNode* n = outline_->addTitle(outlineSelected())) {
                   treebookedit_->selectNode(n);
                   treebookedit_->editNode(n);
               }
           }), QKeySequence("Ctrl+N"), rule(oe::kAddTitle)});
    // The handler repeats the idle and kind checks: a document can only be added under a book or a
    // title, and editing mode is entered before the document is added with the current book style.
    c.add({"outline.addDocument", QString::fromStdString(oe::kAddDocument), withOutline([this] {
               TreeNode* selected = outlineSelected();
               const int kind = nodeKind(selected);
               if (makeState_.state != word::kMakeIdle || (kind != kKindBook && kind != kKindTitle)) return;
               editingMode_.enter();
               if (TreeNode* n = outline_->addDocument(selected, bookStyle_)) treebookedit_->selectNode(n);
           }), QKeySequence("Ctrl+W"), rule(oe::kAddDocument)});
    // Enters editing mode for the current outline selection; the state rule decides when this is
    // offered.
    c.add({"outline.editDocument", QString::fromStdString(oe::kEditDocument), withOutline([this] {
               editingMode_.enter();
           }), QKeySequence("Ctrl+E"), rule(oe::kEditDocument)});
    // Toggles the cover flag of the selected document record; for example, a document not marked
    // as cover becomes one.
    QAction* cover = c.add({"outline.cover", QString::fromStdString(oe::kCover), withOutline([this] {
                                TreeNode* node = outlineSelected();
                                const store::Tiddoc* record = node ? node->document() : nullptr;
                                if (record) outline_->setCover(node, !record->isCover());
                            }),
                            {}, [this] {
                                // The state rule adds the idle requirement to the menu rule and
                                // also syncs the check mark with the record's cover flag each time
                                // the state is read.
                                CommandState s = outlineMenuRule(oe::kCover, outlineSelected(), !copyNode_.empty(), editing_);
                                s.enabled = s.enabled && makeState_.state == word::kMakeIdle;
                                const TreeNode* node = outlineSelected();
                                const store::Tiddoc* record = node ? node->document() : nullptr;
                                if (QAction* a = commands_->action("outline.cover")) a->setChecked(record && record->isCover());
                                return s;
                            }});
    // Made checkable after registration, so the check mark set in the state rule shows.
    cover->setCheckable(true);
    // Generation needs the menu rule and an idle make state.
    c.add({"outline.generate", QString::fromStdString(oe::kGenerate), withOutline([this] { bookView_.generate(); }),
           {}, [this] {
               CommandState s = outlineMenuRule(oe::kGenerate, outlineSelected(), !copyNode_.empty(), editing_);
               s.enabled = s.enabled && makeState_.state == word::kMakeIdle;
               return s;
           }});
    // The shared entries (find, rename, cut, copy and so on) reuse the library entry texts and
    // rules with the outline selection.
    c.add({"outline.find", QString::fromStdString(le::kFind), [this] { startFind(treebookedit_); },
           QKeySequence("Ctrl+F"), rule(le::kFind)});
    c.add({"outline.rename", QString::fromStdString(le::kRename),
           [this] { treebookedit_->editNode(outlineSelected()); }, QKeySequence("Ctrl+R"), rule(le::kRename), true});
    c.add({"outline.cut", QString::fromStdString(le::kCut), withOutline([this] {
               // Outline nodes are put on the clipboard with the library store, because the
               // outline works over bookDbc_.
               copyNode_.Cut(outlineSelected(), bookDbc_.get());
           }), {}, rule(le::kCut), true});
    c.add({"outline.copy", QString::fromStdString(le::kCopy), withOutline([this] {
               copyNode_.Copy(outlineSelected(), bookDbc_.get());
           }), {}, rule(le::kCopy), true});
    c.add({"outline.paste", QString::fromStdString(le::kPaste), withOutline([this] {
               // The outline pastes straight from the shared clipboard, so a node copied in the
               // library or template tree can be pasted here.
               outline_->paste(copyNode_, outlineSelected());
           }), {}, rule(le::kPaste)});
    c.add({"outline.delete", QString::fromStdString(le::kDelete), withOutline([this] { outlineDelete(); }),
           QKeySequence("Ctrl+Del"), rule(le::kDelete)});
    c.add({"outline.emptyBin", QString::fromStdString(le::kEmptyBin), withOutline([this] {
               // The outline's emptying also receives the clipboard, and stale pointers are
               // dropped when anything was removed.
               if (outline_->emptyRecycleBin(outlineSelected(), copyNode_)) forgetGoneNodes();
           }), {}, rule(le::kEmptyBin)});
    c.add({"outline.up", QString::fromStdString(le::kUp), withOutline([this] {
               outline_->moveUp(outlineSelected());
           }), {}, rule(le::kUp)});
    // The moved node is selected again after moving down.
    c.add({"outline.down", QString::fromStdString(le::kDown), withOutline([this] {
               TreeNode* n = outlineSelected();
               outline_->moveDown(n);
               treebookedit_->selectNode(n);
           }), {}, rule(le::kDown)});
    c.add({"outline.promote", QString::fromStdString(le::kPromote), withOutline([this] {
               outline_->promote(outlineSelected());
           }), {}, rule(le::kPromote)});
    c.add({"outline.expand", QString::fromStdString(le::kExpand),
           [this] { treebookedit_->setSubtreeExpanded(outlineSelected(), true); }, {}, rule(le::kExpand)});
    c.add({"outline.collapse", QString::fromStdString(le::kCollapse),
           [this] { treebookedit_->setSubtreeExpanded(outlineSelected(), false); }, {}, rule(le::kCollapse)});
    // "导入WORD文档" with its two ways.
    QAction* importWord = c.add({"outline.importWord", QString::fromStdString(oe::kImportWord), nullptr, {},
                                 rule(oe::kImportWord)});
    importWordMenu_ = new QMenu(this);
    importWordMenu_->setObjectName("popminputword");
    editingMode_.registerImportCommands(c);
    importWordMenu_->addAction(c.action("outline.importWhole"));
    importWordMenu_->addAction(c.action("outline.importHeadings"));
    importWord->setMenu(importWordMenu_);
    // Each time the submenu opens, the two import actions are enabled from their current command
    // state.
    connect(importWordMenu_, &QMenu::aboutToShow, this, [this] {
        for (const char* id : {"outline.importWhole", "outline.importHeadings"})
            commands_->action(id)->setEnabled(commands_->state(id).acts());
    });

    c.bindButton(addbiaotibut_, "outline.addTitle");
    c.bindButton(adddocbut_, "outline.addDocument");
    c.bindButton(btnEditdoc_, "outline.editDocument");
    c.bindButton(makebookbut_, "outline.generate");
    // Disabled at the start; outlineSelectionChanged and updateMode enable it only for a selected
    // book while idle and not editing.
    makebookbut_->setEnabled(false);
}

void Tvuroremainfm::registerTemplateCommands() {
    CommandRegistry& c = *commands_;
    // Template rules read the template store, which is null while no template library is open.
    auto rule = [this](const std::string& entry) {
        return [this, entry] { return templateMenuRule(entry, templateSelected(), controller_->mobanDbc()); };
    };
    // Copies the template node onto the shared clipboard with the template store, ready to paste
    // into the library or the outline.
    c.add({"template.copy", QString::fromStdString(le::kCopy), [this] {
               if (TWordDocumentDbc* moban = controller_->mobanDbc()) copyNode_.Copy(templateSelected(), moban);
           }, QKeySequence("Ctrl+C"), rule(le::kCopy), true});
    c.add({"template.find", QString::fromStdString(le::kFind), [this] {
               // Find starts only from a selected template node.
               if (templateSelected()) startFind(treemoban_);
           }, QKeySequence("Ctrl+F"), rule(le::kFind)});
    c.add({"template.expand", QString::fromStdString(le::kExpand),
           [this] { treemoban_->setSubtreeExpanded(templateSelected(), true); }, {}, rule(le::kExpand)});
    c.add({"template.collapse", QString::fromStdString(le::kCollapse),
           [this] { treemoban_->setSubtreeExpanded(templateSelected(), false); }, {}, rule(le::kCollapse)});
    c.add({"template.editTemplates", QString::fromStdString(template_entry::kEditTemplates),
           [this] { controller_->editTemplateLibrary(); }, {}, rule(template_entry::kEditTemplates)});
}

void Tvuroremainfm::fillLibraryMenu(QMenu* menu) {
    // With an empty library the selection is cleared, so the menu rules see no node.
    if (libraryTree_.empty()) treebook_->selectNode(nullptr);
    commands_->fillMenu(menu, kLibraryMenu);
}

void Tvuroremainfm::fillOutlineMenu(QMenu* menu) { commands_->fillMenu(menu, kOutlineMenu); }

void Tvuroremainfm::fillTemplateMenu(QMenu* menu) { commands_->fillMenu(menu, kTemplateMenu); }

// ---- Tree handlers ----

void Tvuroremainfm::renameInLibrary(TreeNode* node, const QString& text) {
    // Renames arriving before the library store is open are dropped.
    if (bookDbc_) libraryCommands().rename(node, text.toStdString());
}

void Tvuroremainfm::renameInOutline(TreeNode* node, const QString& text) {
    if (outline_) outline_->rename(node, text.toStdString());
}

void Tvuroremainfm::libraryDelete() {
    TreeNode* node = librarySelected();
    // Deletion goes through a fresh library command object; stale pointers are cleared only when
    // something was removed.
    if (libraryCommands().deleteNode(node)) forgetGoneNodes();
    // If the book open in the outline was deleted, openBookNode no longer returns it and the
    // outline tab is hidden.
    if (!openBookNode()) pagebook_->setTabVisible(1, false);
}

void Tvuroremainfm::outlineDelete() {
    TreeNode* node = outlineSelected();
    // outline_ is known to exist here because outline.delete is wrapped by withOutline.
    if (outline_->deleteNode(node, copyNode_)) forgetGoneNodes();
}

// Pointers into the trees that may have gone with a delete.
void Tvuroremainfm::forgetGoneNodes() {
    auto present = [](TreeNode* node, NodeTree& tree) {
        bool found = false;
        tree.forEach([&](TreeNode& n) { found = found || &n == node; });
        return found;
    };
    auto anyTree = [&](TreeNode* node) {
        return present(node, libraryTree_) || present(node, templateTree_) ||
               (outline_ && present(node, outline_->tree()));
    };
    // Each of the three saved pointers is cleared only when no tree still holds that address.
    if (dragNode_ && !anyTree(dragNode_)) dragNode_ = nullptr;
    if (findNode_ && !anyTree(findNode_)) findNode_ = nullptr;
    if (curContent_.node && !anyTree(curContent_.node)) curContent_.node = nullptr;
}

// The library root or a folder enables adding and importing, a book enables editing, and the
// node's content is shown read-only from the library store.
void Tvuroremainfm::librarySelectionChanged(TreeNode* node) {
    const int kind = nodeKind(node);
    const bool container = kind == kKindLibraryRoot || kind == kKindFolder;
    addchildfolderbut_->setEnabled(container);
    addbookbut_->setEnabled(container);
    butInputfile_->setEnabled(container);
    editbookbut_->setEnabled(kind == kKindBook);
    editingMode_.showContent(node, false, bookDbc_.get());
}

void Tvuroremainfm::outlineSelectionChanged(TreeNode* node) {
    // Selection changes are ignored while a book is being generated or shown, leaving the buttons
    // as they were.
    if (makeState_.state != word::kMakeIdle) return;
    const int kind = nodeKind(node);
    addbiaotibut_->setEnabled(kind == kKindBook || kind == kKindTitle);
    adddocbut_->setEnabled(kind == kKindBook || kind == kKindTitle);
    // Generation is offered only for a book, and not while a document is being edited.
    makebookbut_->setEnabled(kind == kKindBook && !editing_);
    if (editing_) {
        // While editing, the user is offered a save of the current document before the newly
        // selected node's content replaces it, now editable.
        editingMode_.offerToSave();
        editingMode_.showContent(node, true, bookDbc_.get());
    } else {
        editingMode_.showContent(node, false, bookDbc_.get());
    }
}

void Tvuroremainfm::templateSelectionChanged(TreeNode* node) {
    TWordDocumentDbc* moban = controller_->mobanDbc();
    // Nothing happens without a node or an open template store.
    if (!node || !moban) return;
    if (editing_) editingMode_.offerToSave();
    editingMode_.showContent(node, editing_, moban);
    curContent_ = TDocContent{node, -1, &oleword_, moban}; // template content is never saved back
}

void Tvuroremainfm::openBook(TreeNode* book) {
    // Only a node with the book icon opens, and only once outline_ exists.
    if (!outline_ || !book || book->imageIndex() != icons::kBook) return;
    // The flag keeps setCurrentIndex(1) below from re-entering switchTab, which would call
    // openBook again.
    switchingTabs_ = true;
    pagebook_->setTabVisible(1, true);
    pagebook_->setTabEnabled(1, true);
    // The clipboard drops its references into the old outline tree before openBook replaces the
    // working copy, and forgetGoneNodes clears pointers into the nodes that went with it.
    copyNode_.ForgetTree(&outline_->tree());
    outline_->openBook(book);
    forgetGoneNodes();
    pagebook_->setCurrentIndex(1);
    switchingTabs_ = false;
    // The edit root is expanded and the book node selected, so the outline shows and focuses the
    // book just opened.
    outline_->editRoot()->setExpanded(true);
    treebookedit_->selectNode(outline_->book());
    treebookedit_->setFocus();
}

void Tvuroremainfm::closeOpenBook() {
    if (!outline_) return;
    copyNode_.ForgetTree(&outline_->tree());
    outline_->closeBook();
    forgetGoneNodes();
    switchingTabs_ = true;
    // While editing, the outline tab stays visible and current; it is only left and hidden when
    // not editing.
    if (pagebook_->currentIndex() == 1 && !editing_) pagebook_->setCurrentIndex(0);
    if (!editing_) pagebook_->setTabVisible(1, false);
    switchingTabs_ = false;
}

bool Tvuroremainfm::outlineTabActive() const { return pagebook_->currentIndex() == 1; }

// Reached only for user tab changes. Without an open book node, a leftover working copy is closed
// and nothing else happens.
void Tvuroremainfm::switchTab(int index) {
    if (!outline_) return;
    if (!openBookNode()) {
        // A stale working copy goes.
        if (outline_->book()) outline_->closeBook();
        return;
    }
    if (index == 0) {
        // The guard lives for the rest of this branch while the library tab's selection is
        // refreshed.
        TreeUpdateGuard guard(&libraryTree_);
        treebook_->setFocus();
        TreeNode* node = librarySelected();
        // Refreshes the buttons and content for the current library selection, and makes that node
        // the start of the next find.
        librarySelectionChanged(node);
        if (node) node->setExpanded(true);
        findNode_ = node;
    } else if (index == 1) {
        // Selecting tab 1 opens the book again through openBook, which rebuilds the working copy
        // and selects the book node.
        openBook(openBookNode());
        TreeNode* node = outlineSelected();
        if (node) node->setExpanded(true);
        findNode_ = node;
    }
}

// ---- Find ----

void Tvuroremainfm::startFind(NodeTreeView* tree) {
    // The search starts after the node now selected in the given tree; with no selection findNode_
    // becomes null.
    findNode_ = tree->selectedNode();
    finddlg_->show();
    finddlg_->raise();
    finddlg_->textField()->setFocus();
}

// Searches from findNode_; when nothing is found the dialog closes and the result is false. A
// match is selected in whichever view shows its tree and becomes the start of the next search.
bool Tvuroremainfm::findNext(const QString& text) {
    TreeNode* found = findAfter(findNode_, text.toStdString());
    if (!found) {
        finddlg_->close();
        return false;
    }
    for (NodeTreeView* view : {treebook_, treebookedit_, treemoban_})
        if (view->nodeModel()->tree() == found->tree()) view->selectNode(found);
    findNode_ = found;
    finddlg_->show();
    return true;
}

// ---- Drag and drop ----

bool Tvuroremainfm::acceptsDrop(NodeTreeView* source, NodeTreeView* target, TreeNode* node) {
    // Rejects drops with no target node, no source view or no dragged node.
    if (!node || !source) return false;
    TreeNode* dragged = source->dragNode();
    if (!dragged) return false;
    // Drags from the template tree need an open template store; they may land on any library node
    // except a document, and in the outline also not on the edit root.
    if (source == treemoban_) {
        if (!controller_->mobanDbc()) return false;
        const int kind = nodeKind(node);
        if (target == treebook_) return kind != kKindDocument;
        if (target == treebookedit_) return kind != kKindDocument && kind != kKindEditRoot;
        return false;
    }
    // Any other drag stays inside its own tree, and the library or outline decides through its
    // canDrop whether the dragged node may go under the target.
    if (source != target) return false;
    if (target == treebook_ && bookDbc_) return libraryCommands().canDrop(dragged, node);
    if (target == treebookedit_ && outline_) return outline_->canDrop(dragged, node);
    return false;
}

void Tvuroremainfm::drop(NodeTreeView* source, NodeTreeView* target, TreeNode* node) {
    // The check runs again at drop time, so a drop the target would refuse is ignored.
    if (!acceptsDrop(source, target, node)) return;
    TreeNode* dragged = source->dragNode();
    // A template drop copies the dragged node onto the shared clipboard, selects the target and
    // pastes there, going through the same paste as the menus.
    if (source == treemoban_) {
        copyNode_.Copy(dragged, controller_->mobanDbc());
        target->selectNode(node);
        if (target == treebook_) libraryCommands().paste(node);
        else outline_->paste(copyNode_, node);
        return;
    }
    // Drops inside one tree are moves handled by the library commands or the outline.
    if (target == treebook_) libraryCommands().drop(dragged, node);
    else outline_->drop(dragged, node);
}

// ---- Modes and the container ----

MainMode Tvuroremainfm::mode() const {
    // Priority: generating wins over a shown book, which wins over editing; otherwise browse.
    if (makeState_.state == word::kMakeGenerating) return MainMode::Generating;
    if (makeState_.state == word::kMakeBookShown) return MainMode::BookView;
    return editing_ ? MainMode::Editing : MainMode::Browse;
}

void Tvuroremainfm::updateMode() {
    const MainMode m = mode();
    paneledit_->setVisible(m == MainMode::Editing);
    panelbook_->setVisible(m == MainMode::BookView);
    // For example, selecting a book in browse mode enables 生成, but in editing or book view mode it
    // stays disabled.
    makebookbut_->setEnabled(m == MainMode::Browse && nodeKind(outlineSelected()) == kKindBook);
    // "格式设置" only while no generated book is shown.
    const bool styles = m == MainMode::Browse || m == MainMode::Editing;
    // Both the menu action and the tool button are set, since updateMode may run before the
    // commands exist.
    if (QAction* a = commands_ ? commands_->action("main.styleSet") : nullptr) a->setEnabled(styles);
    if (auto* b = findChild<QPushButton*>("stylesetbut")) b->setEnabled(styles);
}

void Tvuroremainfm::applyTitlesVisible(bool visible) {
    panelLeft_->setVisible(visible);
    // When shown again with a left pane under 100 pixels, the split is restored: a 1200-pixel
    // window gives 361 and 839, a 700-pixel one gives 361 and 400.
    if (visible && splLeft_->sizes().value(0) < 100) splLeft_->setSizes({361, std::max(400, width() - 361)});
    mulubut_->setText(visible ? "隐藏标题" : "显示标题");
}

// Restores the browse layout after a generated book is left, going back to tab 0 without running
// switchTab.
void Tvuroremainfm::leaveBookViewLayout() {
    treebookedit_->show();
    panelbook_->hide();
    controller_->setTitlesVisible(true);
    switchingTabs_ = true;
    pagebook_->setCurrentIndex(0);
    switchingTabs_ = false;
    // The template panel gets 320 pixels: a 900-pixel-high column gives 580 and 320, a 350-pixel
    // one gives 100 and 320.
    spfgbt_->setSizes({std::max(100, spfgbt_->height() - 320), 320});
    updateMode();
}

bool Tvuroremainfm::resetContainer() {
    word::TOleWordCommand cmd;
    // A result of -1 from opening the start document fails the reset, and formShow then stops the
    // start.
    if (cmd.OpenDocumentFile(bookStyle_.StartDocumentPath(), oleword_) == -1) return false;
    cmd.ShowInPlace(oleword_, true, 0);
    containerChanged();
    return true;
}

void Tvuroremainfm::containerChanged() { olewordfm_->refresh(); }

// ---- Life cycle ----

void Tvuroremainfm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // The login and the rest run once the window is on the screen.
    QTimer::singleShot(0, this, [this] {
        // Any failure in formShow ends the application through terminateRequested.
        if (!formShow()) terminate();
    });
}

void Tvuroremainfm::terminate() {
    // terminated_ makes closeEvent accept without running formClose.
    terminated_ = true;
    emit terminateRequested();
}

// The steps run in order and any failure returns false: login, open the user library into
// libraryTree_, build the outline over that store, bind the outline model, open the template
// library and fill the list.
bool Tvuroremainfm::formShow() {
    shown_ = true;
    setWindowTitle(kApplicationTitle);
    if (!controller_->login()) return false;
    pagebook_->setCurrentIndex(0);
    // The template panel starts at 300 pixels: a 700-pixel-high column gives 400 and 300, never
    // less than 100 above.
    spfgbt_->setSizes({std::max(100, spfgbt_->height() - 300), 300});
    bookDbc_ = controller_->openUserLibrary(libraryTree_);
    if (!bookDbc_) return false;
    // No library node is selected at start, so the library buttons stay disabled.
    treebook_->selectNode(nullptr);
    outline_ = std::make_unique<TOutline>(*bookDbc_, oleword_, makeState_);
    outlineModel_->setTree(&outline_->tree());
    controller_->openTemplateLibrary(templateTree_);
    controller_->fillTemplateList(mobanmuluCob_);

    // The word processor's version, as the style model needs it.
    word::TOleWordCommand cmd;
    // The version comes from a separate word instance that is quit right after; any exception
    // shows a warning and stops the start.
    try {
        oleword_.CreateObject("Word.Application");
        word::TQmVariant app(oleword_.OleObject());
        const int version = cmd.GetWordVersion(app);
        word::Exec(app, "Quit");
        setWordVersion(version);
    } catch (const std::exception&) {
        ui().message("未安装word软件或word软件有问题!", kCaptionWarning, MessageIcon::Warning);
        return false;
    }
    bookStyle_.InitStyle();
    // The start document is opened into olewordold_ as well as, through resetContainer, into
    // oleword_.
    cmd.OpenDocumentFile(bookStyle_.StartDocumentPath(), olewordold_);
    if (!resetContainer()) return false;
    // showNormal before showMaximized leaves the window maximised.
    showNormal();
    showMaximized();
    banner_->start();
    return true;
}

// Returns false only when a book being made or shown refuses to close; otherwise teardown
// proceeds, and exceptions are swallowed so the window still closes.
bool Tvuroremainfm::formClose() {
    try {
        if (makeState_.state != word::kMakeIdle && !bookView_.close()) return false;
        // Editing mode is left before the outline and store go.
        if (editing_) editingMode_.leave();
        copyNode_.Clear();
        // The model lets go of the outline's tree before the tree goes.
        outlineModel_->setTree(nullptr);
        outline_.reset();
        bookDbc_.reset();
    } catch (const std::exception&) {
        // Closing goes on whatever failed on the way.
    }
    return true;
}

// After terminate or a completed close, later close events are accepted without running formClose
// again.
void Tvuroremainfm::closeEvent(QCloseEvent* event) {
    if (terminated_ || closing_) {
        event->accept();
        return;
    }
    // A refused close keeps the window open and leaves closing_ unset, so the next attempt asks
    // again.
    if (!formClose()) {
        event->ignore();
        return;
    }
    closing_ = true;
    // The find dialog is closed explicitly before the window accepts the close.
    finddlg_->close();
    event->accept();
}

} // namespace bb::shell

/*
 * Runs the main window's library operations against the template library manager and two stores:
 * the library tree's store, held by the main window, and the template tree's store mobanDbc_,
 * owned here. Showing another library in a tree reopens a store on another data source. Before
 * such a reopen or close, the clipboard node forgets the store being replaced, and when the
 * library tree reloads, the open book is closed first. Opening goes through canOpen, which shows
 * the warning itself, so callers only check the result.
 */
#include "shell/main_controller.h"

#include "common/ui_port.h"
#include "shell/login_window.h"
#include "shell/macro_set_window.h"
#include "shell/main_window.h"
#include "shell/people_dialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>

namespace bb::shell {

using store::TBookDataSource;
using store::TWordDocumentDbc;

CBookMainfmCtr::CBookMainfmCtr(Tvuroremainfm& owner)
    : owner_(owner), manage_(std::make_unique<TBookDbcmanage>()) {}

CBookMainfmCtr::~CBookMainfmCtr() {
    // These resets follow the reverse order of declaration, making explicit that the template
    // store goes before the manager.
    mobanDbc_.reset();
    manage_.reset();
}

bool CBookMainfmCtr::login() {
    Tloggingfm window(*manage_, &owner_);
    return window.exec() == QDialog::Accepted;
}

namespace {

bool canOpen(const TBookDataSource& source, files::ShareMode mode) {
    // Existence is checked before whether the tree can be opened in the mode; either failure shows
    // the same warning.
    if (store::libraryExists(source) && store::canOpenTree(source, mode)) return true;
    ui().message(kLibraryUnavailable, kCaptionWarning, MessageIcon::Warning);
    return false;
}

} // namespace

std::unique_ptr<TWordDocumentDbc> CBookMainfmCtr::openUserLibrary(store::NodeTree& tree) {
    const TBookDataSource source = manage_->userDataSource();
    if (!canOpen(source, files::ShareMode::Edit)) return nullptr;
    auto dbc = std::make_unique<TWordDocumentDbc>(source, &tree, files::ShareMode::Edit);
    // The first node of the user library starts expanded.
    if (store::TreeNode* top = tree.first()) top->setExpanded(true);
    return dbc;
}

void CBookMainfmCtr::openTemplateLibrary(store::NodeTree& tree) {
    // The tree is kept even when opening fails; mobanDbc_ then stays null, and the later switches
    // do nothing.
    templateTree_ = &tree;
    const TBookDataSource source = manage_->catalogDataSource(0);
    if (!canOpen(source, files::ShareMode::View)) return;
    mobanDbc_ = std::make_unique<TWordDocumentDbc>(source, &tree, files::ShareMode::View);
}

void CBookMainfmCtr::fillTemplateList(QComboBox* list) {
    // No selection signal reaches its receivers while the list is cleared and refilled.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const std::string& name : manage_->catalogNames()) list->addItem(QString::fromStdString(name));
    list->setCurrentIndex(0);
}

void CBookMainfmCtr::changeTemplateLibrary(int index) {
    // index is -1 for a list with no current item.
    if (!mobanDbc_ || index < 0) return;
    owner_.copyNode().ForgetStore(mobanDbc_.get());
    mobanDbc_->reopen(manage_->catalogDataSource(index), files::ShareMode::View);
}

void CBookMainfmCtr::showUserFiles() {
    // Refused while a book is being edited in the outline tab.
    if (owner_.outlineTabActive()) {
        ui().message(kEditingBook, kCaptionAttention, MessageIcon::Warning);
        return;
    }
    if (!mobanDbc_) return;
    owner_.copyNode().ForgetStore(mobanDbc_.get());
    mobanDbc_->reopen(manage_->userDataSource(), files::ShareMode::View);
}

void CBookMainfmCtr::libraryReloaded() {
    owner_.closeOpenBook();
    owner_.copyNode().ForgetStore(owner_.bookDbc());
}

void CBookMainfmCtr::userFileManagement() {
    if (owner_.outlineTabActive()) {
        ui().message(kEditingBook, kCaptionAttention, MessageIcon::Warning);
        return;
    }
    TWordDocumentDbc* bookDbc = owner_.bookDbc();
    if (!bookDbc) return;
    const TBookDataSource source = manage_->userDataSource();
    // If the template tree shows the same library file, that tree is closed before the library
    // tree reopens the file for editing.
    if (mobanDbc_ && store::sameLibrary(source, mobanDbc_->dataSource().treeFile)) {
        owner_.copyNode().ForgetStore(mobanDbc_.get());
        mobanDbc_->closeTree();
    }
    // The open book is closed while bookDbc still holds the old tree, and only then is the store
    // reopened.
    libraryReloaded();
    bookDbc->reopen(source, files::ShareMode::Edit);
}

void CBookMainfmCtr::editTemplateLibrary() {
    TWordDocumentDbc* bookDbc = owner_.bookDbc();
    if (!bookDbc || !mobanDbc_) return;
    if (!manage_->people().isAdministrator()) {
        ui().message(kNotForThisUser, kCaptionInfo, MessageIcon::Warning);
        return;
    }
    owner_.copyNode().ForgetStore(mobanDbc_.get());
    mobanDbc_->closeTree();
    // The template store's data source is read after its tree is closed, and the library tree then
    // reopens it for editing.
    const TBookDataSource source = mobanDbc_->dataSource();
    libraryReloaded();
    bookDbc->reopen(source, files::ShareMode::Edit);
}

void CBookMainfmCtr::setTitlesVisible(bool visible) {
    titlesVisible_ = visible;
    owner_.applyTitlesVisible(visible);
}

void CBookMainfmCtr::showPeopleDialog() {
    TPasswordsetfm dialog(*manage_, &owner_);
    dialog.exec();
}

QWidget* CBookMainfmCtr::showMacroSet(QWidget* button) {
    TOutline* outline = owner_.outline();
    // No outline or no open book gives null, and no window opens.
    if (!outline || !outline->book()) return nullptr;
    return TfmMarcoSet::showBeside(button, outline->book(), owner_.bookDbc(), owner_.oleword(), outline->openBookNode(),
                                   &owner_);
}

} // namespace bb::shell

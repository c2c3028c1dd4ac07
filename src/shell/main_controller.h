// The main window's controller: everything that involves the library
// databases rather than the trees' structure — the login, opening the user
// library into the library tree, what the template tree shows, the
// administrator's switch of the library tree to the template library, and
// showing or hiding the left panel.
#pragma once

#include "people/book_dbc_manage.h"
#include "store/word_document_dbc.h"

#include <memory>

class QComboBox;
class QWidget;

namespace bb::shell {

class Tvuroremainfm;

inline const char* const kLibraryUnavailable = "该标书库不存在或正在被使用！";
inline const char* const kEditingBook = "正在编辑标书，请退出后在试！";
inline const char* const kNotForThisUser = "当前用户不能使用该功能！";

class CBookMainfmCtr {
public:
    explicit CBookMainfmCtr(Tvuroremainfm& owner);
    // The template store first, then the template library manager (which
    // clears the user's logged-in flag).
    ~CBookMainfmCtr();
    CBookMainfmCtr(const CBookMainfmCtr&) = delete;
    CBookMainfmCtr& operator=(const CBookMainfmCtr&) = delete;

    TBookDbcmanage& manage() { return *manage_; }
    store::TWordDocumentDbc* mobanDbc() const { return mobanDbc_.get(); }
    bool titlesVisible() const { return titlesVisible_; }

    // Shows the login window modally; true when it closed with OK.
    bool login();
    // The store of the user library shown in `tree`, held for editing; none
    // (after the message) when it is missing or in use.
    std::unique_ptr<store::TWordDocumentDbc> openUserLibrary(store::NodeTree& tree);
    // The first template library into `tree`, held for viewing.
    void openTemplateLibrary(store::NodeTree& tree);
    void fillTemplateList(QComboBox* list);
    void changeTemplateLibrary(int index);
    // "用户文件": the template tree shows the user library.
    void showUserFiles();
    // "用户文件管理": the library tree shows the user library again.
    void userFileManagement();
    // "模板修改": the library tree shows the template library (administrator).
    void editTemplateLibrary();
    void setTitlesVisible(bool visible);
    // "人员管理": the people and password dialog, modal.
    void showPeopleDialog();
    // "批量替换": the batch replacement window of the open book, beside
    // `button`, shown without waiting; none without an open book.
    QWidget* showMacroSet(QWidget* button);

private:
    // After the library tree was reloaded: the open book is closed and the
    // clipboard forgets nodes of the trees that went.
    void libraryReloaded();

    Tvuroremainfm& owner_;
    std::unique_ptr<TBookDbcmanage> manage_;
    bool titlesVisible_ = true;
    store::NodeTree* templateTree_ = nullptr;
    std::unique_ptr<store::TWordDocumentDbc> mobanDbc_;
};

} // namespace bb::shell

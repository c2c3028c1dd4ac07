// The template library manager: knows the template library folder, lists the
// template catalogs from the template library database and hands out the data
// sources of a catalog and of the user library. It owns the people manager
// and the current user, which live in the same database; it sits with the
// people for that reason and builds on the store's data sources.
#pragma once

#include "people/people_manage.h"
#include "store/data_source.h"

#include <string>

namespace bb {

class TBookDbcmanage {
public:
    // Takes the program folder and the template library folder chosen from the
    // settings (which may warn that the stored one is gone).
    TBookDbcmanage();
    // Clears the current user's logged-in flag.
    ~TBookDbcmanage();
    TBookDbcmanage(const TBookDbcmanage&) = delete;
    TBookDbcmanage& operator=(const TBookDbcmanage&) = delete;

    // folder ends with the separator; it need not exist.
    void setTemplateFolder(const std::string& folder);
    const std::string& templateDatabasePath() const { return templateDatabasePath_; }

    // The catalog names in table order, read afresh at every call.
    TextList catalogNames() const;
    // The data source of catalog `index`; the empty one (after "该标书不存在！")
    // for an index past the list.
    store::TBookDataSource catalogDataSource(int index) const;
    store::TBookDataSource userDataSource() const;

    TPeoplemanage& people() { return people_; }
    const std::string& currentUser() const { return people_.currentUser(); }

private:
    std::string programFolder_;
    std::string templateDatabasePath_;
    TPeoplemanage people_;
};

// Fixed names of the libraries.
namespace names {
inline constexpr const char* kCatalogTable = "mobandbc";
inline constexpr const char* kCatalogNameField = "mobanname";
inline constexpr const char* kTemplateContentDb = "moban.mdb";
inline constexpr const char* kMaterialContentDb = "sucai.mdb";
inline constexpr const char* kUserTreeBase = "bookmulu";
inline constexpr const char* kUserContentDb = "book.mdb";
inline constexpr const char* kContentTable = "book";
} // namespace names

} // namespace bb

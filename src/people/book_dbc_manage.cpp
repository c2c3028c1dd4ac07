/*
 * Works out where the template library database lives and builds data sources for its catalogs and
 * for the user library under the program folder. The people manager shares that database path, so
 * setTemplateFolder repoints both at once; catalog names are read from the catalog table at every
 * call.
 */
#include "people/book_dbc_manage.h"

#include "common/program_folder.h"
#include "common/ui_port.h"
#include "platform/ado/ado.h"

namespace bb {

TBookDbcmanage::TBookDbcmanage() : programFolder_(programFolder()), people_("") {
    // people_ starts with an empty path, and this call gives it the chosen template database.
    setTemplateFolder(chooseTemplateLibraryFolder());
}

TBookDbcmanage::~TBookDbcmanage() {
    // Every exception is swallowed, because a destructor that throws during unwinding would end
    // the program.
    try {
        people_.clearLoggedIn(people_.currentUser());
    } catch (...) {
        // The result is ignored at shutdown, and so is a database that has gone.
    }
}

void TBookDbcmanage::setTemplateFolder(const std::string& folder) {
    templateDatabasePath_ = withSeparator(folder) + names::kTemplateDatabase;
    people_.setDatabasePath(templateDatabasePath_);
}

TextList TBookDbcmanage::catalogNames() const {
    TextList list;
    auto table = ado::openTable(templateDatabasePath_, names::kCatalogTable, kTemplateDatabasePassword);
    if (!table) return list;
    for (table->first(); !table->eof(); table->next()) list.push_back(table->field(names::kCatalogNameField).toBytes());
    return list;
}

store::TBookDataSource TBookDbcmanage::catalogDataSource(int index) const {
    const TextList list = catalogNames();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        ui().message("该标书不存在！", kCaptionWarning, MessageIcon::None);
        return {};
    }
    const std::string folder = folderOf(templateDatabasePath_);
    std::string contentDb;
    // Only the first two catalogs get a content database, e.g. index 1 gives the folder plus
    // sucai.mdb, while index 2 or above leaves contentDb empty.
    if (index == 0) contentDb = folder + names::kTemplateContentDb;
    if (index == 1) contentDb = folder + names::kMaterialContentDb;
    return store::makeDataSource(folder + list[static_cast<std::size_t>(index)], contentDb, names::kContentTable);
}

store::TBookDataSource TBookDbcmanage::userDataSource() const {
    const std::string folder = programFolder_ + names::kUserFolder;
    return store::makeDataSource(folder + names::kUserTreeBase, folder + names::kUserContentDb, names::kContentTable);
}

} // namespace bb

/*
 * Creates under a program folder whatever is missing of the default layout. That is the template
 * library database with two catalog rows and the administrator, then a content database, documents
 * folder and tree file for each of three libraries, and a seed content database. Existing items
 * are left untouched, and the result lists each item made, relative to the folder, in the order
 * made.
 */
#include "people/default_libraries.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "people/book_dbc_manage.h"
#include "people/people_manage.h"
#include "platform/ado/ado.h"
#include "store/node_tree.h"
#include "store/tree_file.h"

namespace bb {
namespace {

// Paths of one library relative to the program folder, plus the caption of its tree root.
struct Library {
    std::string treeBase;   // relative, without ".ls"
    std::string contentDb;  // relative
    std::string rootCaption;
};

// A tree file holding one library root and nothing else.
void writeEmptyTree(const std::string& path, const std::string& rootCaption) {
    store::NodeTree tree;
    // The root has no parent and passes the library-root icon for both icon arguments.
    tree.add(nullptr, rootCaption, store::icons::kLibraryRoot, store::icons::kLibraryRoot);
    writeFileAtomic(path, store::writeTreeFile(tree, {}));
}

std::string withoutExtension(const std::string& path) {
    auto slash = path.find_last_of(kSep);
    auto dot = path.find_last_of('.');
    // Cuts at the last dot only when that dot lies after the last separator; a dot in a folder
    // name leaves the path unchanged.
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

} // namespace

std::vector<std::string> layoutDefaultLibraries(const std::string& folder) {
    std::vector<std::string> made;
    const std::string templates = names::kTemplateFolder;
    const std::string templateDb = templates + names::kTemplateDatabase;
    const TextList catalogs = {"模板", "素材"};

    makeFolders(folder + templates);
    if (!fileExists(folder + templateDb)) {
        // Made whole under a scratch name first, so a half-made database never
        // carries the real name.
        const std::string scratch = folder + templateDb + ".~init";
        // Clears any scratch file left by an earlier interrupted attempt before the database is
        // created under that name.
        removeFile(scratch);
        ado::createTemplateLibraryDatabase(scratch);
        auto table = ado::openTable(scratch, names::kCatalogTable, kTemplateDatabasePassword);
        if (!table) throw std::runtime_error("cannot fill " + folder + templateDb);
        for (const auto& name : catalogs) {
            table->append();
            table->setField(names::kCatalogNameField, ado::Value::text(name));
            table->post();
        }
        // Closes the table, so it no longer holds the scratch file when the people manager opens
        // it and when it is renamed.
        table.reset();
        if (TPeoplemanage(scratch).addPerson(kAdministratorName, kDefaultPassword) != kPeopleOk)
            throw std::runtime_error("cannot add the administrator to " + folder + templateDb);
        if (std::rename(scratch.c_str(), (folder + templateDb).c_str()) != 0)
            throw std::runtime_error("cannot create " + folder + templateDb);
        made.push_back(templateDb);
    }

    const std::vector<Library> libraries = {
        {templates + catalogs[0], templates + names::kTemplateContentDb, catalogs[0]},
        {templates + catalogs[1], templates + names::kMaterialContentDb, catalogs[1]},
        {names::kUserFolder + names::kUserTreeBase, names::kUserFolder + names::kUserContentDb,
         kUserLibraryRootCaption},
    };
    for (const auto& lib : libraries) {
        if (!fileExists(folder + lib.contentDb)) {
            makeFolders(folderOf(folder + lib.contentDb));
            ado::createContentDatabase(folder + lib.contentDb, names::kContentTable);
            made.push_back(lib.contentDb);
        }
        // The documents folder takes the content database's path without its extension, e.g. a
        // content database ending in book.mdb gets a sibling folder named book, ending with the
        // separator.
        const std::string documents = withoutExtension(lib.contentDb) + kSep;
        if (!folderExists(folder + documents)) {
            makeFolders(folder + documents);
            made.push_back(documents);
        }
        if (!fileExists(folder + lib.treeBase + ".ls")) {
            writeEmptyTree(folder + lib.treeBase + ".ls", lib.rootCaption);
            made.push_back(lib.treeBase + ".ls");
        }
    }

    const std::string seed = names::kScratchSeedFolder + names::kScratchSeedDatabase;
    makeFolders(folder + names::kScratchSeedFolder);
    if (!fileExists(folder + seed)) {
        ado::createContentDatabase(folder + seed, names::kContentTable);
        made.push_back(seed);
    }
    return made;
}

} // namespace bb

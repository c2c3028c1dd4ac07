// A program folder in a temporary folder with a user library (tree, content
// database, document folder) shown in a store, the seed database of the
// export scratch library, and helpers to add documents and books and to read
// the content table back.
#pragma once

#include "common/file_util.h"
#include "common/program_folder.h"
#include "platform/ado/ado.h"
#include "platform/container/document_container.h"
#include "store/content.h"
#include "store/data_source.h"
#include "store/node_tree.h"
#include "store/word_document_dbc.h"
#include "support/recorder_ui.h"
#include "support/temp_dir.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace bb::test {

// A small real document of the corpus.
inline std::string corpusDocument(const std::string& name = "par-hlink-frags.docx") {
    auto bytes = readFile(testDataFolder() + "corpus/python-docx/" + name);
    if (!bytes) throw std::runtime_error("missing corpus document " + name);
    return *bytes;
}

struct Row {
    int blcontent = 0;
    bool contentNull = true;
    std::string content;
    bool operator==(const Row&) const = default;
};

// Every row of a content table by id.
inline std::map<int, Row> contentRows(const store::TBookDataSource& ds) {
    std::map<int, Row> rows;
    auto t = ado::openTable(ds.contentDb, ds.contentTable, "");
    if (!t) throw std::runtime_error("cannot open " + ds.contentDb);
    for (t->first(); !t->eof(); t->next()) {
        Row r;
        r.blcontent = static_cast<int>(t->field("Blcontent").toInt());
        r.contentNull = t->field("Content").isNull();
        r.content = t->field("Content").toBytes();
        rows[static_cast<int>(t->field("Id").toInt())] = r;
    }
    return rows;
}

inline void runSql(const store::TBookDataSource& ds, const std::string& sql, const std::optional<std::string>& blob = {}) {
    auto q = ado::newQuery(ds.contentDb, sql, "");
    if (blob) q->setBlob(":content", *blob);
    q->execSql();
}

// A library under `folder` (ending with the separator): base + ".ls",
// database, document folder.
inline store::TBookDataSource makeLibrary(const std::string& folder, const std::string& base = "bookmulu",
                                          const std::string& db = "book.mdb") {
    makeFolders(folder);
    ado::createContentDatabase(folder + db);
    return store::makeDataSource(folder + base, folder + db, "book");
}

class LibraryFixture {
public:
    LibraryFixture() : scoped_(ui) {
        setProgramFolder(dir.path());
        makeFolders(dir / "booktmp/");
        ado::createContentDatabase(dir / "booktmp/book.mdb");
        ds = makeLibrary(dir / "userfile/");
        store = std::make_unique<store::TWordDocumentDbc>(ds, &tree, files::ShareMode::Edit);
        root = tree.add(nullptr, "资料库", store::icons::kLibraryRoot, store::icons::kLibraryRoot);
    }

    // A document node under parent whose content is a document file.
    store::TreeNode* addDocument(store::TreeNode* parent, const std::string& caption,
                                 const std::string& bytes = corpusDocument()) {
        int id = store::allocateContent(ds, std::nullopt);
        writeBytes(store::documentFile(ds, id), bytes);
        return addDocumentNode(parent, caption, id);
    }
    store::TreeNode* addDocumentNode(store::TreeNode* parent, const std::string& caption, int id) {
        auto* n = tree.add(parent, caption, store::icons::kDocument, store::icons::kDocumentSelected);
        auto rec = std::make_unique<store::Tiddoc>();
        rec->store = store.get();
        rec->contentId = id;
        n->setDocument(std::move(rec));
        return n;
    }
    store::TreeNode* addBook(store::TreeNode* parent, const std::string& caption, int macroNumber = -1) {
        auto* n = tree.add(parent, caption, store::icons::kBook, store::icons::kBookSelected);
        auto rec = std::make_unique<store::TIdBiaoshu>();
        rec->macroNumber = macroNumber;
        n->setBookId(std::move(rec));
        if (macroNumber >= 0) writeBytes(store::macroFile(ds, macroNumber), "[bsMarco]\nname=" + caption + "\n");
        return n;
    }
    store::TreeNode* addTitle(store::TreeNode* parent, const std::string& caption, int level = 1) {
        return tree.add(parent, caption, 12 + level, 12 + level);
    }
    store::TreeNode* addFolder(store::TreeNode* parent, const std::string& caption) {
        return tree.add(parent, caption, store::icons::kFolder, store::icons::kFolderSelected);
    }

    TempDir dir;
    RecorderUi ui;
    store::NodeTree tree;
    store::TBookDataSource ds;
    std::unique_ptr<store::TWordDocumentDbc> store;
    store::TreeNode* root = nullptr;

private:
    ScopedUi scoped_;
};

// A container holding an open document, active in place, as the main
// window's Word container is.
inline void openActive(container::DocumentContainer& c, const std::string& path) {
    c.CreateObjectFromFile(path, false);
    c.Run();
    c.DoVerb(container::kVerbPrimary);
}

} // namespace bb::test

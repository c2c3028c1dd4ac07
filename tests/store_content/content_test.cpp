// Document content storage: ids, rows, document files, loading into and
// storing from the container, copies between libraries.
#include "library_fixture.h"

#include "store/document_content.h"

#include <gtest/gtest.h>

namespace bb::test {
namespace {

using namespace bb::store;

// The Text value under Content in the container's object is used to see whether loading changed
// what the container shows.
std::string documentText(container::DocumentContainer& c) {
    return c.OleObject().toObject()->get("Content").toObject()->get("Text").toText();
}

// Loads bytes into a fresh container to get the text that the document itself holds.
std::string textOfBytes(const std::string& bytes) {
    container::DocumentContainer c;
    c.LoadFromBytes(bytes);
    return documentText(c);
}

// LibraryFixture provides the ds, store, ui, root and dir members and the helpers used below.
class ContentTest : public ::testing::Test, public LibraryFixture {};

TEST_F(ContentTest, FirstDocumentOfAnEmptyTableGetsTheFirstAutoNumber) {
    // Ids come from the table's auto-number, and nullopt content leaves the column null.
    // contentRows is indexed by id, so rows[1] and rows[2] are the two new rows.
    EXPECT_EQ(allocateContent(ds, std::nullopt), 1);
    EXPECT_EQ(allocateContent(ds, std::string("abc")), 2);
    auto rows = contentRows(ds);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].blcontent, 1);
    EXPECT_TRUE(rows[1].contentNull);
    EXPECT_EQ(rows[2].content, "abc");
}

TEST_F(ContentTest, FreeRowsAreReusedBeforeTheTableGrows) {
    // Rows 3 and 5 are free (flag 0), and allocation takes a free row before growing, in no fixed
    // order. The second call therefore gets the other free row (3 + 5 = 8), and only the third
    // call adds row 7.
    for (int id = 1; id <= 6; ++id)
        runSql(ds, "INSERT INTO book(Id,Blcontent,Content) VALUES(" + std::to_string(id) + "," +
                       (id == 3 || id == 5 ? "0" : "1") + ",:content)", std::string("old"));
    const int first = allocateContent(ds, std::nullopt);
    EXPECT_TRUE(first == 3 || first == 5) << first;
    const int second = allocateContent(ds, std::string("new"));
    EXPECT_EQ(first + second, 8); // the other free row
    EXPECT_EQ(allocateContent(ds, std::nullopt), 7);
    auto rows = contentRows(ds);
    EXPECT_EQ(rows.size(), 7u);
    EXPECT_TRUE(rows[first].contentNull) << "a reused row gets the new (no) content";
    EXPECT_EQ(rows[second].content, "new");
}

TEST_F(ContentTest, ContentPresentNeedsAFlaggedRowAndTheFile) {
    // contentPresent needs both a flagged row and the document file. A released row counts as
    // absent even with its file on disk, and an unknown id reads as nullopt.
    const int id = allocateContent(ds, std::nullopt);
    EXPECT_FALSE(contentPresent(ds, id));
    writeBytes(documentFile(ds, id), corpusDocument());
    EXPECT_TRUE(contentPresent(ds, id));
    releaseContent(ds, id);
    EXPECT_FALSE(contentPresent(ds, id)) << "a free row, even with its file still on disk";
    EXPECT_TRUE(fileExists(documentFile(ds, id)));
    EXPECT_FALSE(contentPresent(ds, 99));
    EXPECT_EQ(readContent(ds, 99), std::nullopt);
    EXPECT_EQ(readContent(ds, id), std::string()) << "a null column reads as an empty stream";
}

TEST_F(ContentTest, ReleaseLeavesContentAndTheRowIsTakenAgain) {
    // Release only clears the flag; the content stays, and the next allocation reuses the same id.
    const int id = allocateContent(ds, std::string("kept"));
    releaseContent(ds, id);
    auto rows = contentRows(ds);
    EXPECT_EQ(rows[id].blcontent, 0);
    EXPECT_EQ(rows[id].content, "kept");
    EXPECT_EQ(allocateContent(ds, std::nullopt), id);
}

TEST_F(ContentTest, ADocumentKnownOnlyByItsColumnIsShownAndBecomesAFileWhenStored) {
    const std::string docx = corpusDocument();
    // Loaded with false, the column's document is shown read-only with protection 2. No document
    // file is written, and the temporary copy is removed. Storing afterwards writes the file
    // without a message.
    const int id = allocateContent(ds, docx); // flagged, no file
    container::DocumentContainer main, aux;
    openActive(main, testDataFolder() + "corpus/python-docx/sty-having-no-styles-part.docx");
    const std::string before = documentText(main);
    Tiddoc record;
    record.contentId = id;
    ASSERT_TRUE(loadDocument(*store, main, aux, &record, false));
    ASSERT_GT(textOfBytes(docx).size(), 1u);
    EXPECT_NE(documentText(main), before);
    EXPECT_NE(documentText(main).find(textOfBytes(docx)), std::string::npos);
    EXPECT_FALSE(fileExists(documentFile(ds, id))) << "loading never writes the document file";
    EXPECT_EQ(main.OleObject().toObject()->get("ProtectionType").toInt(), 2) << "shown, not editable";
    EXPECT_FALSE(fileExists(programFolder() + "booktmp.doc")) << "the temporary document is gone";

    storeDocument(*store, main, id);
    EXPECT_TRUE(fileExists(documentFile(ds, id)));
    EXPECT_TRUE(contentPresent(ds, id));
    EXPECT_TRUE(ui.texts().empty());
}

TEST_F(ContentTest, LoadingNeedsAnActiveContainerAndARow) {
    // Each missing precondition (container not active, null record, no row) makes loadDocument
    // return false without any message.
    container::DocumentContainer main, aux;
    Tiddoc record;
    record.contentId = 42;
    EXPECT_FALSE(loadDocument(*store, main, aux, &record, true)) << "container not active in place";
    openActive(main, testDataFolder() + "corpus/python-docx/doc-coreprops.docx");
    EXPECT_FALSE(loadDocument(*store, main, aux, nullptr, true));
    EXPECT_FALSE(loadDocument(*store, main, aux, &record, true)) << "no row, no file";
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(ContentTest, AnEditableDocumentGetsItsRecordedProtection) {
    // Nothing recorded means protection -1. recordProtection changes only the record, and the next
    // load applies 3 to the container.
    auto* node = addDocument(root, "d");
    container::DocumentContainer main, aux;
    openActive(main, testDataFolder() + "corpus/python-docx/doc-coreprops.docx");
    Tiddoc& record = *node->document();
    ASSERT_TRUE(loadDocument(*store, main, aux, &record, true));
    EXPECT_EQ(protectionTypeOf(main), -1) << "nothing recorded: open for typing";
    recordProtection(record, 3, "");
    EXPECT_EQ(record.protectionType, 3);
    ASSERT_TRUE(loadDocument(*store, main, aux, &record, true));
    EXPECT_EQ(protectionTypeOf(main), 3);
}

// Contents the engine cannot open: an older installation's container stream
// (an OLE compound file), a null column, bytes that are nothing at all.
TEST_F(ContentTest, ContentTheEngineCannotReadIsRefusedClearlyAndLoadsNothing) {
    // 512 bytes: a fixed eight-byte header followed by zero padding.
    const std::string compound = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
    struct Case {
        std::string bytes;
        std::string reason;
    } cases[] = {{compound, "older installation"}, {"", "no content"}, {"not a document", ""}};
    for (const auto& c : cases) {
        ui.events.clear();
        // Empty bytes are stored as a null column rather than as an empty value.
        const int id = allocateContent(ds, c.bytes.empty() ? std::nullopt : std::optional(c.bytes));
        container::DocumentContainer main, aux;
        openActive(main, testDataFolder() + "corpus/python-docx/doc-coreprops.docx");
        const std::string before = documentText(main);
        Tiddoc record;
        record.contentId = id;
        // A refused load leaves main showing what it showed before and aux empty, and it raises
        // exactly one warning.
        EXPECT_FALSE(loadDocument(*store, main, aux, &record, true));
        EXPECT_EQ(documentText(main), before);
        EXPECT_EQ(aux.State(), container::kStateEmpty);
        ASSERT_EQ(ui.events.size(), 1u);
        EXPECT_EQ(ui.events[0].text.substr(0, messages::kContentUnreadable.size()), messages::kContentUnreadable);
        EXPECT_NE(ui.events[0].text.find(c.reason), std::string::npos) << ui.events[0].text;
        EXPECT_EQ(ui.events[0].caption, kCaptionWarning);
        EXPECT_EQ(ui.events[0].icon, MessageIcon::Warning);
    }
}

TEST_F(ContentTest, AFailedStoreIsReportedAndLeavesTheDatabase) {
    const int id = allocateContent(ds, std::nullopt);
    container::DocumentContainer main;
    openActive(main, testDataFolder() + "corpus/python-docx/doc-coreprops.docx");
    // The document folder's place is taken by a file: nothing can be saved.
    writeBytes(dir / "userfile/book", "x");
    storeDocument(*store, main, id);
    ASSERT_EQ(ui.texts(), std::vector<std::string>{messages::kDocumentSaveFailed});
    EXPECT_EQ(ui.events[0].caption, kCaptionInfo);
    EXPECT_EQ(ui.events[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(contentRows(ds)[id].contentNull);
}

TEST_F(ContentTest, CreateDocumentAllocatesAFlaggedRowAndSavesTheFile) {
    // On an empty table the new id is 1. The content goes to the document file, not the column,
    // and the container is marked saved.
    container::DocumentContainer main;
    openActive(main, testDataFolder() + "corpus/python-docx/doc-coreprops.docx");
    const int id = createDocument(*store, main);
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(contentPresent(ds, id));
    EXPECT_TRUE(contentRows(ds)[id].contentNull);
    EXPECT_TRUE(main.OleObject().toObject()->get("Saved").toBool());
}

TEST_F(ContentTest, CopiesIntoAScratchLibraryWithAndWithoutAContainer) {
    // A scratch library under dir; the four copies below follow four different paths through
    // copyDocument.
    const TBookDataSource scratch = makeLibrary(dir / "~BakTmp/");
    const std::string docx = corpusDocument();
    // A valid document file: copied as a file, the new row's column null.
    auto* fileDoc = addDocument(root, "file");
    // A document with a file is copied as a file, and the scratch row gets id 1 with a null
    // column.
    const int m1 = copyDocument(ds, fileDoc->document()->contentId, scratch, nullptr);
    EXPECT_EQ(m1, 1);
    EXPECT_TRUE(contentRows(scratch)[m1].contentNull);
    EXPECT_EQ(readFile(documentFile(scratch, m1)), docx);

    // Column only, no container: the column travels, no file is made.
    const int columnOnly = allocateContent(ds, docx);
    const int m2 = copyDocument(ds, columnOnly, scratch, nullptr);
    EXPECT_EQ(contentRows(scratch)[m2].content, docx);
    EXPECT_FALSE(fileExists(documentFile(scratch, m2)));
    EXPECT_FALSE(fileExists(documentFile(ds, columnOnly)));

    // Column only, with a container: it becomes the source's file first and
    // travels as a file.
    container::DocumentContainer box;
    // With a container, the column first becomes the source's document file, so the source now
    // reports the content present, and the copy travels as a file.
    const int m3 = copyDocument(ds, columnOnly, scratch, &box);
    EXPECT_TRUE(contentPresent(ds, columnOnly));
    EXPECT_TRUE(contentRows(scratch)[m3].contentNull);
    EXPECT_TRUE(fileExists(documentFile(scratch, m3)));

    // A column the engine cannot read is copied as it stands.
    const int old = allocateContent(ds, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 old", 12));
    const int m4 = copyDocument(ds, old, scratch, &box);
    EXPECT_EQ(contentRows(scratch)[m4].content, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 old", 12));
    EXPECT_FALSE(fileExists(documentFile(ds, old)));
}

TEST_F(ContentTest, ACopyIntoTheSameLibraryGetsANewId) {
    // Copying within one library allocates a new row and duplicates the file bytes.
    auto* d = addDocument(root, "d");
    const int n = d->document()->contentId;
    const int m = copyDocument(ds, n, ds, nullptr);
    EXPECT_NE(m, n);
    EXPECT_EQ(readFile(documentFile(ds, m)), readFile(documentFile(ds, n)));
}

} // namespace
} // namespace bb::test

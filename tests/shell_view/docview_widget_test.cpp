// The page widget with the real view server (LibreOffice) under the offscreen
// platform: editable ranges take edits inside and refuse them outside, a view
// for reading takes none, the selection reaches the engine, and a killed
// server leaves the program working and the document reopenable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <fstream>
#include <map>

#include "docx_test_util.h"
#include "engine_fixture.h"
#include "platform/container/document_container.h"
#include "platform/wordproc/package.h"
#include "platform/wordproc/protection.h"
#include "shell/view/docview_widget.h"
#include "support/recorder_ui.h"
#include "support/temp_dir.h"

namespace bb {
namespace {

// The story's text, paragraphs joined by "|", each editable range as [id … id].
std::string marked(const std::string& bytes) {
    wp::Package pkg = wp::Package::openBytes(bytes, "t.docx");
    std::string out;
    bool first = true;
    for (pugi::xpath_node x : pkg.xml("word/document.xml").select_nodes("//w:body//*")) {
        pugi::xml_node n = x.node();
        std::string_view tag = n.name();
        if (tag == "w:t") out += n.text().get();
        else if (tag == "w:tab") out += "\t";
        else if (tag == "w:permStart") out += std::string("[") + n.attribute("w:id").value();
        else if (tag == "w:permEnd") out += std::string(n.attribute("w:id").value()) + "]";
        else if (tag == "w:bookmarkStart") out += std::string("{") + n.attribute("w:name").value() + ":";
        else if (tag == "w:bookmarkEnd") out += "}";
        else if (tag == "w:p") {
            // The separator goes before each paragraph but the first, so four paragraphs give
            // three "|".
            if (!first) out += "|";
            first = false;
        }
    }
    return out;
}

std::string withProtection(const std::string& bytes) {
    // Adds a settings part with read-only protection and an empty password, so only the ranges in
    // the body stay editable.
    wp::Package pkg = wp::Package::openBytes(bytes, "t");
    pkg.createXmlPart("word/settings.xml",
                      "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>",
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
    pkg.addRelationship("word/document.xml", wp::rel::kSettings, "settings.xml");
    wp::protectSettings(pkg.xml("word/settings.xml").document_element(), wp::kAllowOnlyReading, "");
    return pkg.saveBytes();
}

// xml:space=preserve keeps the spaces at the run edges, which the column numbers in the tests
// count.
std::string run(const char* text) { return std::string("<w:r><w:t xml:space=\"preserve\">") + text + "</w:t></w:r>"; }

// Paragraph 0 outside; paragraph 1 with range 1 around "EDIT"; paragraph 2
// wholly range 2; paragraph 3 outside.
const std::string kBody = "<w:p>" + run("Head paragraph outside.") + "</w:p><w:p>" + run("Before ") +
                          "<w:permStart w:id=\"1\" w:edGrp=\"everyone\"/>" + run("EDIT") +
                          "<w:permEnd w:id=\"1\"/>" + run(" after.") + "</w:p><w:p>" +
                          "<w:permStart w:id=\"2\" w:edGrp=\"everyone\"/>" + run("Whole paragraph editable.") +
                          "<w:permEnd w:id=\"2\"/></w:p><w:p>" + run("Tail outside.") + "</w:p>";
// The columns used below follow from this text. In paragraph 1, "Before " is 7 characters, so EDIT
// spans columns 7 to 11 and column 9 lies between ED and IT. Paragraph 2 is 25 characters, so
// column 25 is its end.
const std::string kUnchanged =
    "Head paragraph outside.|Before [1EDIT1] after.|[2Whole paragraph editable.2]|Tail outside.";

class DocViewWidgetTest : public ::testing::Test {
public:  // the case tables drive the fixture
    // QApplication is created once for the whole suite and never deleted. argc and argv are static
    // because Qt keeps references to them for the application's lifetime; the offscreen platform
    // is set only when the environment names none.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "docview_widget_tests";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    // Each test gets its own client, with the server from the test binary folder and a fresh
    // scratch folder, and a shown 900 × 700 widget.
    DocViewWidgetTest() {
        docview::ClientOptions o;
        o.serverPath = test::binFolder() + "bidbook-docview";
        o.scratchFolder = scratch.path();
        client = std::make_unique<docview::Client>(o);
        widget = std::make_unique<shell::DocViewWidget>(*client);
        widget->resize(900, 700);
        widget->show();
    }
    // The view is detached first, then the widget, which was built on the client, goes before the
    // client.
    ~DocViewWidgetTest() override {
        container.setView(nullptr);
        widget.reset();
        client.reset();
    }

    // The bytes and the editing flag are set on the container before the widget is attached, then
    // the result is settled.
    void open(const std::string& bytes, bool editing) {
        container.LoadFromBytes(bytes);
        container.setEditing(editing);
        container.setView(widget.get());
        settle();
    }
    void settle() {
        client->sync(widget->documentId());
        QApplication::processEvents();
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, int times = 1) {
        for (int i = 0; i < times; ++i) QTest::keyClick(widget.get(), Qt::Key(k), m);
    }
    // Cursor to paragraph `para`, character `column`.
    void go(int para, int column) {
        // Ctrl+Home then Down `para` times reaches the paragraph, Home its start, and Right
        // `column` times the column.
        key(Qt::Key_Home, Qt::ControlModifier);
        key(Qt::Key_Down, Qt::NoModifier, para);
        key(Qt::Key_Home);
        key(Qt::Key_Right, Qt::NoModifier, column);
    }
    void select(int n) { key(Qt::Key_Right, Qt::ShiftModifier, n); }
    void commit(const QString& text) {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(widget.get(), &e);
    }

    test::TempDir scratch;
    std::unique_ptr<docview::Client> client;
    std::unique_ptr<shell::DocViewWidget> widget;
    container::DocumentContainer container;
};

TEST_F(DocViewWidgetTest, EditableRangesTakeEditsInsideOnly) {
    struct Case {
        const char* name;
        std::function<void(DocViewWidgetTest&)> act;
        std::string expected;
    };
    // typed(s) builds an action that sends s to the widget as key clicks.
    auto typed = [](const char* s) { return [s](DocViewWidgetTest& t) { QTest::keyClicks(t.widget.get(), s); }; };
    const std::vector<Case> cases = {
        {"inside", [&](auto& t) { t.go(1, 9); typed("X")(t); },
         "Head paragraph outside.|Before [1EDXIT1] after.|[2Whole paragraph editable.2]|Tail outside."},
        {"start edge", [&](auto& t) { t.go(1, 7); typed("S")(t); },
         "Head paragraph outside.|Before [1SEDIT1] after.|[2Whole paragraph editable.2]|Tail outside."},
        {"end edge", [&](auto& t) { t.go(1, 11); typed("E")(t); },
         "Head paragraph outside.|Before [1EDITE1] after.|[2Whole paragraph editable.2]|Tail outside."},
        {"across an edge", [&](auto& t) { t.go(1, 5); t.select(4); typed("Z")(t); }, kUnchanged},
        {"outside", [&](auto& t) { t.go(0, 2); typed("O")(t); }, kUnchanged},
        {"Backspace at the start", [](auto& t) { t.go(1, 7); t.key(Qt::Key_Backspace); }, kUnchanged},
        {"Delete at the end", [](auto& t) { t.go(1, 11); t.key(Qt::Key_Delete); }, kUnchanged},
        {"Backspace inside", [](auto& t) { t.go(1, 9); t.key(Qt::Key_Backspace); },
         "Head paragraph outside.|Before [1EIT1] after.|[2Whole paragraph editable.2]|Tail outside."},
        {"Delete at the start", [](auto& t) { t.go(1, 7); t.key(Qt::Key_Delete); },
         "Head paragraph outside.|Before [1DIT1] after.|[2Whole paragraph editable.2]|Tail outside."},
        {"Enter inside", [](auto& t) { t.go(1, 9); t.key(Qt::Key_Return); },
         "Head paragraph outside.|Before [1ED|IT1] after.|[2Whole paragraph editable.2]|Tail outside."},
        {"Enter outside", [](auto& t) { t.go(3, 4); t.key(Qt::Key_Return); }, kUnchanged},
        {"Enter at a range's end, then text", [&](auto& t) { t.go(2, 25); t.key(Qt::Key_Return); typed("N")(t); },
         "Head paragraph outside.|Before [1EDIT1] after.|[2Whole paragraph editable.|N2]|Tail outside."},
        {"paste inside",
         [](auto& t) { t.go(0, 0); t.select(4); t.key(Qt::Key_C, Qt::ControlModifier); t.go(1, 9);
                       // The four characters "Head" copied from the first paragraph are pasted at
                       // column 9, inside range 1.
                       t.key(Qt::Key_V, Qt::ControlModifier); },
         "Head paragraph outside.|Before [1EDHeadIT1] after.|[2Whole paragraph editable.2]|Tail outside."},
        {"paste outside",
         [](auto& t) { t.go(1, 7); t.select(4); t.key(Qt::Key_C, Qt::ControlModifier); t.go(3, 2);
                       // EDIT is copied from range 1 and pasted at column 2 of the last paragraph,
                       // outside any range.
                       t.key(Qt::Key_V, Qt::ControlModifier); },
         kUnchanged},
        {"cut inside", [](auto& t) { t.go(1, 8); t.select(2); t.key(Qt::Key_X, Qt::ControlModifier); },
         "Head paragraph outside.|Before [1ET1] after.|[2Whole paragraph editable.2]|Tail outside."},
        {"cut across an edge", [](auto& t) { t.go(1, 6); t.select(3); t.key(Qt::Key_X, Qt::ControlModifier); },
         kUnchanged},
        {"input method inside", [](auto& t) { t.go(1, 9); t.commit(QStringLiteral("中文")); },
         "Head paragraph outside.|Before [1ED中文IT1] after.|[2Whole paragraph editable.2]|Tail outside."},
        {"input method outside", [](auto& t) { t.go(3, 0); t.commit(QStringLiteral("中文")); }, kUnchanged},
    };
    // Messages raised while the cases run are recorded; none is expected.
    test::RecorderUi ui;
    ScopedUi scoped(ui);
    std::vector<std::string> saved;
    // Every case reopens a fresh protected copy of kBody, so no edit carries from one case to the
    // next.
    for (const Case& c : cases) {
        open(withProtection(test::makeDocxBytes(kBody)), true);
        c.act(*this);
        settle();
        // Every case, refused or taken, must leave PullFromView returning an empty string.
        EXPECT_EQ(container.PullFromView(), "") << c.name << ": the guard let an edit outside through";
        std::string bytes = container.SaveToBytes();
        EXPECT_EQ(marked(bytes), c.expected) << c.name;
        wp::Package pkg = wp::Package::openBytes(bytes, "back");
        // The saved bytes must still carry read-only protection in the settings part reached
        // through the document's relationship.
        EXPECT_EQ(wp::protectionType(pkg.xml(pkg.relatedPart("word/document.xml", wp::rel::kSettings))
                                         .document_element()),
                  wp::kAllowOnlyReading)
            << c.name;
        // Each result is written to scratch as caseN.docx for the validator run after the loop.
        std::string path = scratch / ("case" + std::to_string(saved.size()) + ".docx");
        std::ofstream(path, std::ios::binary) << bytes;
        saved.push_back(path);
    }
    EXPECT_TRUE(ui.texts().empty());
    // Every document the view saved and the engine took back is valid WordprocessingML.
    auto validity = test::docx::validate(saved);
    // The validator reports one entry per file; fewer means it did not run.
    ASSERT_EQ(validity.size(), saved.size()) << "the validator did not run";
    for (const auto& [file, valid] : validity) EXPECT_TRUE(valid) << file;
}

TEST_F(DocViewWidgetTest, ReadOnlyViewIgnoresEveryInput) {
    // With editing off, typing, Enter, Backspace, Delete, Tab, input method, copy, paste and cut
    // all go through the widget and must change nothing.
    open(withProtection(test::makeDocxBytes(kBody)), false);
    go(1, 9);
    QTest::keyClicks(widget.get(), "typed");
    key(Qt::Key_Return);
    key(Qt::Key_Backspace);
    key(Qt::Key_Delete);
    key(Qt::Key_Tab);
    commit(QStringLiteral("中文"));
    go(0, 0);
    select(4);
    key(Qt::Key_C, Qt::ControlModifier);
    go(1, 9);
    key(Qt::Key_V, Qt::ControlModifier);
    key(Qt::Key_X, Qt::ControlModifier);
    // Keys straight to LibreOffice, past the widget: the copy is protected.
    client->postKey(widget->documentId(), docview::KeyType::Input, 'k', 512 + 10);
    client->postKey(widget->documentId(), docview::KeyType::Up, 'k', 512 + 10);
    settle();
    EXPECT_FALSE(widget->isModified());
    std::string shown = widget->pullDocument(false, false);
    // The pulled text is unchanged and carries no range marks.
    EXPECT_EQ(marked(shown), "Head paragraph outside.|Before EDIT after.|Whole paragraph editable.|Tail outside.");
}

TEST_F(DocViewWidgetTest, SelectionReachesTheEngineInItsPositions) {
    open(withProtection(test::makeDocxBytes(kBody)), true);
    struct Case {
        int para, column, extend;
        bool toParagraphStart;
        std::string text;
    } cases[] = {
        {1, 7, 4, false, "EDIT"},
        {0, 5, 0, false, ""},
        // A selection ending at the very start of a paragraph ends before its mark.
        {0, 0, 0, true, "Head paragraph outside."},
    };
    // For each case the cursor is placed, then extended with Shift+Right or with Shift+Down from
    // the paragraph start. ChangeStructurally hands over the engine's positions a and b, and the
    // text between them must equal the selection.
    for (const Case& c : cases) {
        go(c.para, c.column);
        if (c.toParagraphStart) key(Qt::Key_Down, Qt::ShiftModifier);
        else select(c.extend);
        settle();
        std::string seen;
        container.ChangeStructurally([&](wp::DocumentObject& doc, wp::Pos a, wp::Pos b) {
            seen = doc.model().story().text(a, b);
        });
        EXPECT_EQ(seen, c.text);
    }
    // The engine keeps no mark, and the view's cursor is back on the selection.
    EXPECT_EQ(marked(container.SaveToBytes()), kUnchanged);
    go(1, 7);
    select(4);
    settle();
    // Inserting "New " at the very start of the story shifts the text. After the next settle the
    // view's selection must still be on EDIT, not on the four characters now at its old columns.
    container.ChangeStructurally([](wp::DocumentObject& doc, wp::Pos, wp::Pos) {
        auto r = doc.model().track(0, 0);
        doc.model().insertText(*r, "New ");
    });
    settle();
    EXPECT_EQ(client->textSelection(widget->documentId()), "EDIT");
}

TEST_F(DocViewWidgetTest, KilledServerShowsMessageAndReopens) {
    open(withProtection(test::makeDocxBytes(kBody)), true);
    go(1, 9);
    QTest::keyClicks(widget.get(), "X");
    settle();
    const std::string held = container.SaveToBytes();
    // A running server has a positive pid.
    ASSERT_GT(client->serverPid(), 0);
    ::kill(client->serverPid(), SIGKILL);
    // Waits up to 200 × 10 ms for the widget to notice the loss.
    for (int i = 0; i < 200 && !widget->serverLost(); ++i) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
    ASSERT_TRUE(widget->serverLost());
    // The reopen button is found by its object name.
    auto* button = widget->findChild<QPushButton*>(QStringLiteral("reopenButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    // The program goes on: typing does nothing, the container still holds its document.
    QTest::keyClicks(widget.get(), "Y");
    // Typing after the loss leaves the container's bytes as they were.
    EXPECT_EQ(container.SaveToBytes(), held);

    // Another request starts a new server (it reloads the document without
    // its guard): the message stays until the user reopens.
    client->sync(widget->documentId());
    QTest::qWait(100);
    EXPECT_TRUE(widget->serverLost());

    // Clicking reopen clears the lost state and hides the button, and the widget renders again.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_FALSE(widget->serverLost());
    EXPECT_FALSE(button->isVisible());
    QImage shot = widget->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The guard is back: outside refused, inside taken.
    go(0, 2);
    QTest::keyClicks(widget.get(), "O");
    go(1, 9);
    QTest::keyClicks(widget.get(), "I");
    settle();
    test::RecorderUi ui;
    ScopedUi scoped(ui);
    EXPECT_EQ(container.PullFromView(), "");
    EXPECT_EQ(marked(container.SaveToBytes()),
              "Head paragraph outside.|Before [1EDIIT1] after.|[2Whole paragraph editable.2]|Tail outside.");
}

} // namespace
} // namespace bb

// "文档比较" and its result window: the dialog's checks and messages, picking
// files, and a real comparison shown in the document view with its list of
// changes (the view server runs for this one).
#include "desktop_fixture.h"

#include "shell/compare_dialog.h"
#include "shell/compare_window.h"
#include "shell/view/docview_widget.h"
#include "tools/compare.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace bb::shell::test {
namespace {

// Two small documents: the newer one has a word changed and a paragraph added.
void writePair(const std::string& older, const std::string& newer) {
    auto doc = [](const std::string& body) {
        wp::Package pkg = wp::Package::openFile(bb::test::testDataFolder() + "corpus/python-docx/doc-default.docx");
        pugi::xml_node b = pkg.xml("word/document.xml").document_element().child("w:body");
        pugi::xml_document frag;
        frag.load_string(("<w:body xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + body +
                          "</w:body>").c_str());
        for (pugi::xml_node c : frag.document_element().children()) b.insert_copy_before(c, b.child("w:sectPr"));
        return pkg;
    };
    doc("<w:p><w:r><w:t>投标有效期为九十日。</w:t></w:r></w:p>").saveFile(older);
    doc("<w:p><w:r><w:t>投标有效期为一百二十日。</w:t></w:r></w:p><w:p><w:r><w:t>新增一段。</w:t></w:r></w:p>")
        .saveFile(newer);
}

struct Case {
    const char* name;
    std::string src, cmp;
    std::string message;  // "" when the comparison may run
};

// The checks in their order, with paths as typed.
TEST(CompareDialog, RefusesSamePathsAndMissingFiles) {
    TempDir dir;
    const std::string a = dir / "a.docx", b = dir / "b.docx", upper = dir / "A.docx";
    writePair(a, b);
    writePair(upper, dir / "unused.docx");
    const std::string missing = dir / "missing.docx";
    const std::vector<Case> cases = {
        {"both empty", "", "", tools::messages::kSameFile},
        {"same path, one with trailing blanks", a, a + "  ", tools::messages::kSameFile},
        {"same path, one with leading blanks", " " + a, a, tools::messages::kSameFile},
        {"only the source missing", missing, b, tools::messages::kSourceMissing},
        {"only the compared file missing", a, missing, tools::messages::kComparedMissing},
        {"both missing: the source is named", missing, dir / "other.docx", tools::messages::kSourceMissing},
        {"names differing in case are two files", a, upper, ""},
        {"two files", a, b, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(tools::comparisonRefusal(c.src, c.cmp), c.message) << c.name;
}

TEST(CompareDialog, ShowsItsControlsAndPicksFilesAndSaysWhyItRefuses) {
    TempDir dir;
    RecorderUi recorder;
    ScopedUi scoped(recorder);
    TfmCompdoc dialog;
    EXPECT_EQ(dialog.windowTitle(), "文档比较");
    auto* src = dialog.findChild<QLineEdit*>("edtSrcfile");
    auto* cmp = dialog.findChild<QLineEdit*>("edtCompfile");
    ASSERT_TRUE(src && cmp);
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnSrc")->toolTip(), "打开源文件");
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnComp")->toolTip(), "打开比较文件");
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnCompfile")->text(), "比较文件");
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnExit")->text(), "退出");

    // Picking: a cancelled dialog leaves the box as it was.
    recorder.fileAnswers = {std::string("/tmp/x.doc"), std::nullopt};
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnSrc"), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnComp"), Qt::LeftButton);
    EXPECT_EQ(src->text(), "/tmp/x.doc");
    EXPECT_EQ(cmp->text(), "");
    auto opened = recorder.ofKind(UiEvent::Kind::OpenFile);
    ASSERT_EQ(opened.size(), 2u);

    // Refused: the message box as the system shows it, and no window.
    cmp->setText("/tmp/x.doc   ");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnCompfile"), Qt::LeftButton);
    auto shown = recorder.ofKind(UiEvent::Kind::Message);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, tools::messages::kSameFile);
    EXPECT_EQ(shown[0].caption, "提示");
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(dialog.lastWindow(), nullptr);

    // A damaged file is said, and the dialog stays usable.
    bb::test::writeBytes(dir / "bad.docx", "not a document");
    bb::test::writeBytes(dir / "bad2.docx", "not one either");
    src->setText(QString::fromStdString(dir / "bad.docx"));
    cmp->setText(QString::fromStdString(dir / "bad2.docx"));
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnCompfile"), Qt::LeftButton);
    shown = recorder.ofKind(UiEvent::Kind::Message);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].text.find("bad.docx"), std::string::npos) << shown[1].text;
    EXPECT_EQ(dialog.lastWindow(), nullptr);
}

TEST(CompareWindow, ShowsTheResultTheSourceAndGoesToEachChange) {
    TempDir dir;
    RecorderUi recorder;
    ScopedUi scoped(recorder);
    const std::string older = dir / "old.docx", newer = dir / "new.docx";
    writePair(older, newer);
    docview::ClientOptions views;
    views.serverPath = bb::test::binFolder() + "bidbook-docview";
    views.scratchFolder = dir / "views";
    QWidget owner;
    TfmCompdoc dialog(&owner, views);
    dialog.findChild<QLineEdit*>("edtSrcfile")->setText(QString::fromStdString(older));
    dialog.findChild<QLineEdit*>("edtCompfile")->setText(QString::fromStdString(newer));
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnCompfile"), Qt::LeftButton);
    TCompareWindow* window = dialog.lastWindow();
    ASSERT_NE(window, nullptr) << (recorder.texts().empty() ? "" : recorder.texts().front());
    EXPECT_EQ(window->parentWidget(), &owner);  // outlives the dialog
    EXPECT_TRUE(recorder.texts().empty()) << recorder.texts().front();

    auto* list = window->findChild<QListWidget*>("lstChanges");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    // Per character: "十" stays.
    EXPECT_EQ(list->item(0)->text(), "删除 正文：九");
    EXPECT_EQ(list->item(1)->text(), "插入 正文：一百二");
    EXPECT_EQ(list->item(2)->text(), "插入 正文：新增一段。");
    EXPECT_NE(window->resultView()->documentId(), 0u);
    EXPECT_NE(window->sourceView()->documentId(), 0u);

    // Going to a change selects its text in the result.
    for (int i = 0; i < list->count(); ++i) {
        list->setCurrentRow(i);
        QTest::qWait(50);
    }
    EXPECT_TRUE(recorder.texts().empty()) << recorder.texts().front();

    // Saved for the user: the revisions without the list's marks.
    wp::Package saved = wp::Package::openBytes(window->resultForSaving(), "saved.docx");
    const std::string xml = saved.partBytes("word/document.xml");
    EXPECT_EQ(xml.find("_BbChange_"), std::string::npos);
    EXPECT_NE(xml.find("<w:ins "), std::string::npos);
    window->close();
}

} // namespace
} // namespace bb::shell::test

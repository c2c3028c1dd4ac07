// "格式设置" driven as a person drives it: its controls set, its formatting
// buttons opening our own dialogs (answered as they come), and what "确定"
// and "退出" leave in the style model, "BookStyle.ini" and the templates.
#include "desktop_fixture.h"

#include "common/file_util.h"
#include "common/ini.h"
#include "shell/numbering_dialog.h"
#include "shell/style_dialog.h"
#include "shell/style_format_dialogs.h"
#include "word/book_style.h"
#include "word/style_sets.h"
#include "word/style_template.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace bb::shell::test {
namespace {

using word::GetProp;

// Desktop supplies a laid-out program folder with its settings and templates. style is the model
// the dialog edits, and SetUp loads it from the stored settings.
struct StyleDialogTest : ::testing::Test {
    Desktop d;  // a laid-out program folder; the main window is not needed
    word::TBookStyle style;

    void SetUp() override { style.InitStyle(); }

    // Uses EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns
    // a value. A missing child is reported by name and comes back null.
    template <class T>
    T* find(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // The raw bytes of one set's template file, or an empty string if it cannot be read. Comparing
    // them before and after shows whether a file changed.
    std::string templateBytes(int set) { return readFile(style.TemplatePath(set)).value_or(""); }
    // What "BookStyle.ini" holds, read by a fresh model.
    word::TBookStyle stored() {
        word::TBookStyle s;
        s.InitStyle();
        return s;
    }
};

TEST_F(StyleDialogTest, OpensWithTheModelAndOkStoresEveryControl) {
    // The settings are saved first, so the dialog opens with 2 and 1, shown as 居右 and 页面顶部.
    style.pageNumberAlignment = 2;
    style.pageNumberPosition = 1;
    style.SaveSettings();
    {
        Tstylesetfm dialog(style);
        dialog.setLivePreview(false);
        EXPECT_EQ(find<QComboBox>(dialog, "yemarowcob")->currentText(), "居右");
        EXPECT_EQ(find<QComboBox>(dialog, "yemacolcob")->currentText(), "页面顶部");
        EXPECT_EQ(find<QLineEdit>(dialog, "muluedit")->text().toStdString(), word::kDefaultTocTitle);
        EXPECT_TRUE(find<QRadioButton>(dialog, "rgpZhengwen0")->isChecked());
        EXPECT_TRUE(find<QCheckBox>(dialog, "pagenumberckb")->isChecked());
        EXPECT_TRUE(find<QCheckBox>(dialog, "chkYemaStartofmuluend")->isChecked());
        EXPECT_EQ(find<QListWidget>(dialog, "treestyle")->currentRow(), 0) << "the set in use is selected";
        dialog.okbutClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Each stored() call reads the settings afresh, so these checks see the values that 确定 wrote
    // rather than the model in memory.
    EXPECT_EQ(stored().pageNumberAlignment, 2);
    EXPECT_EQ(stored().pageNumberPosition, 1);

    // A second dialog sets every control differently. pagenumberckb starts checked, as shown
    // above, so its click turns page numbers off.
    Tstylesetfm dialog(style);
    dialog.setLivePreview(false);
    find<QCheckBox>(dialog, "muluckb")->setChecked(true);
    find<QLineEdit>(dialog, "muluedit")->setText("目录");
    find<QCheckBox>(dialog, "yemeickb")->setChecked(true);
    find<QLineEdit>(dialog, "yemeiedit")->setText("某工程投标文件");
    find<QCheckBox>(dialog, "yejiaockb")->setChecked(true);
    find<QLineEdit>(dialog, "yejiaoedit")->setText("某公司");
    find<QComboBox>(dialog, "yemarowcob")->setCurrentText("居左");
    find<QComboBox>(dialog, "yemacolcob")->setCurrentText("页面底部");
    find<QCheckBox>(dialog, "chkYemaStartofmuluend")->setChecked(false);
    find<QRadioButton>(dialog, "rgpZhengwen1")->click();
    find<QRadioButton>(dialog, "rgpBiaoge1")->click();
    find<QCheckBox>(dialog, "pagenumberckb")->click();
    // Row 2 selects the third set, which becomes currentTemplate "style3.dot".
    find<QListWidget>(dialog, "treestyle")->setCurrentRow(2);
    dialog.okbutClick();

    EXPECT_TRUE(style.tocOn);
    EXPECT_EQ(style.tocTitle, "目录");
    EXPECT_TRUE(style.headerOn);
    EXPECT_EQ(style.headerText, "某工程投标文件");
    EXPECT_TRUE(style.footerOn);
    EXPECT_EQ(style.footerText, "某公司");
    EXPECT_EQ(style.currentTemplate, "style3.dot") << "常用格式三 is the set generation starts from";
    const word::TBookStyle s = stored();
    EXPECT_TRUE(s.tocOn);
    EXPECT_TRUE(s.headerOn);
    EXPECT_TRUE(s.footerOn);
    EXPECT_FALSE(s.pageNumbersOn);
    // The choices 居左 and 页面底部 are stored as 0, in the same way that 居右 and 页面顶部 were stored as 2
    // and 1.
    EXPECT_EQ(s.pageNumberAlignment, 0);
    EXPECT_EQ(s.pageNumberPosition, 0);
    EXPECT_FALSE(s.numberingAfterToc);
    EXPECT_TRUE(s.KeepBodyStyle());
    EXPECT_TRUE(s.KeepTableStyle());
    // The header text and the contents title are not saved, so a fresh model reads an empty header
    // and the default title.
    EXPECT_EQ(s.headerText, "") << "the texts live only in memory";
    EXPECT_EQ(s.tocTitle, word::kDefaultTocTitle);
}

TEST_F(StyleDialogTest, ClearingPageNumbersDisablesTheirControlsButOkStoresTheLists) {
    Tstylesetfm dialog(style);
    dialog.setLivePreview(false);
    auto* box = find<QCheckBox>(dialog, "pagenumberckb");
    find<QComboBox>(dialog, "yemarowcob")->setCurrentText("居右");
    // Clearing the box disables its three controls, and checking it again enables them. After
    // three clicks the box is clear, yet 确定 still stores the list choice 居右 as 2.
    box->click();
    for (const char* name : {"pagenumberbut", "yemacolcob", "yemarowcob"})
        EXPECT_FALSE(find<QWidget>(dialog, name)->isEnabled()) << name;
    box->click();
    EXPECT_TRUE(find<QWidget>(dialog, "pagenumberbut")->isEnabled());
    box->click();
    dialog.okbutClick();
    EXPECT_FALSE(stored().pageNumbersOn);
    EXPECT_EQ(stored().pageNumberAlignment, 2);
}

// Each formatting button opens its dialog on the selected set's template for
// the style its lists name; the change is in the file at once. "退出" puts
// every template back and removes the backups; "确定" keeps the changes.
TEST_F(StyleDialogTest, EveryFormatButtonActsOnItsStyleAndQuitRestoresTheTemplates) {
    using word::TStyleTemplate;
    // Each case names a button, picks the lists it depends on, acts in the dialog that opens, and
    // checks the result in the template file.
    struct Case {
        const char* button;
        std::function<void(Tstylesetfm&)> before;      // lists chosen first
        std::function<void(QWidget*)> inDialog;          // what the person does in the dialog
        std::function<void(TStyleTemplate&)> check;      // in the template on disk
    };
    // Picking an index in the named list makes the following button act on that level's style.
    auto choose = [](const char* list, int index) {
        return [list, index](Tstylesetfm& dlg) { dlg.findChild<QComboBox*>(list)->setCurrentIndex(index); };
    };
    auto none = [](Tstylesetfm&) {};
    // The font and paragraph wrappers cast the modal widget, apply the change and accept the
    // dialog. An ASSERT failure inside them only returns from the lambda.
    auto font = [](std::function<void(StyleFontDialog*)> f) {
        return [f](QWidget* w) {
            auto* dlg = qobject_cast<StyleFontDialog*>(w);
            ASSERT_NE(dlg, nullptr) << "the font dialog";
            f(dlg);
            dlg->accept();
        };
    };
    auto paragraph = [](std::function<void(StyleParagraphDialog*)> f) {
        return [f](QWidget* w) {
            auto* dlg = qobject_cast<StyleParagraphDialog*>(w);
            ASSERT_NE(dlg, nullptr) << "the paragraph dialog";
            f(dlg);
            dlg->accept();
        };
    };
    auto alignment = [](int a) { return [a](StyleParagraphDialog* p) { p->alignment()->setCurrentIndex(a); }; };
    // Reads one property of a style, either from its font or from its paragraph format. Any object
    // name other than "font" reads the paragraph format.
    auto real = [](int styleId, const char* object, const char* prop) {
        return [=](TStyleTemplate& t) {
            return GetProp(std::string(object) == "font" ? t.font(styleId) : t.paragraphFormat(styleId), prop);
        };
    };
    // Each check opens a new TStyleTemplate from disk after its click, so a value found there
    // proves that the change was written at once.
    const std::vector<Case> cases = {
        {"biaotifontbut", choose("biaoticob", 2), font([](StyleFontDialog* f) { f->size()->setCurrentText("小初"); }),
         [&](TStyleTemplate& t) { EXPECT_EQ(real(-4, "font", "Size")(t).toReal(), 36.0); }},
        {"biaotiparagraphbut", choose("biaoticob", 0), paragraph(alignment(2)),
         [&](TStyleTemplate& t) { EXPECT_EQ(real(-2, "para", "Alignment")(t).toInt(), 2); }},
        {"biaotinumberbut", choose("biaoticob", 1),
         [](QWidget* w) {
             auto* n = qobject_cast<NumberingDialog*>(w);
             ASSERT_NE(n, nullptr) << "the numbering dialog";
             EXPECT_EQ(n->levels()->currentRow(), 1) << "opens on the level chosen";
             n->applyPreset(1);
             n->after()->setText("★");
             for (auto* b : n->findChildren<QPushButton*>())
                 if (b->text() == "确定") b->click();
         },
         [](TStyleTemplate& t) {
             const word::HeadingNumberingScheme s = t.headingNumbering();
             EXPECT_EQ(s[0].form, word::NumberForm::ChapterCn);
             EXPECT_EQ(s[1].form, word::NumberForm::Legal2);
             EXPECT_EQ(s[1].after, "★");
         }},
        {"mulubut", choose("mulucob", 1), font([](StyleFontDialog* f) { f->italic()->setChecked(true); }),
         [&](TStyleTemplate& t) { EXPECT_NE(real(-21, "font", "Italic")(t).toInt(), 0); }},
        {"muluparagraphbut", choose("mulucob", 0), paragraph([](StyleParagraphDialog* p) { p->spaceBefore()->setValue(18); }),
         [&](TStyleTemplate& t) { EXPECT_EQ(real(-20, "para", "SpaceBefore")(t).toReal(), 18.0); }},
        {"zhengwenfontbut", none, font([](StyleFontDialog* f) { f->latin()->setCurrentText("Arial"); }),
         [&](TStyleTemplate& t) { EXPECT_EQ(real(-67, "font", "Name")(t).toText(), "Arial"); }},
        {"zhengwenparagraphbut", none, paragraph([](StyleParagraphDialog* p) { p->firstLine()->setValue(0); }),
         [&](TStyleTemplate& t) { EXPECT_EQ(real(-67, "para", "CharacterUnitFirstLineIndent")(t).toReal(), 0.0); }},
        {"biaogefontbut", none, font([](StyleFontDialog* f) { f->size()->setCurrentText("小五"); }),
         [&](TStyleTemplate& t) { EXPECT_EQ(real(-91, "font", "Size")(t).toReal(), 9.0); }},
        {"biaogeparagraphbut", none, paragraph(alignment(1)),
         [&](TStyleTemplate& t) { EXPECT_EQ(real(-91, "para", "Alignment")(t).toInt(), 1); }},
        {"yemeifontsetbut", none, font([](StyleFontDialog* f) { f->bold()->setChecked(true); }),
         [&](TStyleTemplate& t) { EXPECT_NE(real(-32, "font", "Bold")(t).toInt(), 0); }},
        {"yemeiparagraphbut", none, paragraph(alignment(0)),
         [&](TStyleTemplate& t) { EXPECT_EQ(real(-32, "para", "Alignment")(t).toInt(), 0); }},
        {"yejiaofontsetbut", none, font([](StyleFontDialog* f) { f->underline()->setChecked(true); }),
         [&](TStyleTemplate& t) { EXPECT_NE(real(-33, "font", "Underline")(t).toInt(), 0); }},
        {"yejiaoparagraphbut", none, paragraph(alignment(2)),
         [&](TStyleTemplate& t) { EXPECT_EQ(real(-33, "para", "Alignment")(t).toInt(), 2); }},
        {"pagesetbut", none,
         [](QWidget* w) {
             auto* p = qobject_cast<PageSetupDialog*>(w);
             ASSERT_NE(p, nullptr) << "the page setup dialog";
             p->paper()->setCurrentIndex(1);
             emit p->paper()->activated(1);  // A3
             p->orientation()->setCurrentIndex(1);
             emit p->orientation()->activated(1);
             p->topBox()->setValue(3);
             p->accept();
         },
         [](TStyleTemplate& t) {
             EXPECT_EQ(t.pageSetup().width, 23811);
             EXPECT_EQ(t.pageSetup().height, 16838);
             EXPECT_EQ(t.pageSetup().top, 1701);
         }},
        {"pagenumberbut", none,
         [](QWidget* w) {
             auto* p = qobject_cast<PageNumberDialog*>(w);
             ASSERT_NE(p, nullptr) << "the page number dialog";
             p->formatBox()->setCurrentIndex(p->formatBox()->findData("upperRoman"));
             p->continues()->setChecked(false);
             p->startBox()->setValue(3);
             p->accept();
         },
         [](TStyleTemplate& t) { EXPECT_EQ(t.pageNumberFormat(), (word::PageNumberFormat{"upperRoman", 3})); }},
    };

    std::vector<std::string> original;
    // The four sets are read once, before either pass. The 退出 pass runs first and restores the
    // files, so the 确定 pass starts from the same bytes. Run the other way round, the 退出 pass would
    // restore the files that 确定 had changed.
    for (int i = 0; i < 4; ++i) original.push_back(templateBytes(i));
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "确定" : "退出");
        Tstylesetfm dialog(style);
        dialog.setLivePreview(false);
        // Row 1 selects the second set. Every button then acts on TemplatePath(1), whose backup is
        // bakstyle2.dot.
        find<QListWidget>(dialog, "treestyle")->setCurrentRow(1);  // 常用格式二
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button);
            c.before(dialog);
            bool opened = false;
            // The handler is registered before each click, because the click blocks in the
            // dialog's modal loop. Any dialog still visible is rejected, so a failing step cannot
            // leave the test waiting.
            onNextModal([&](QWidget* w) {
                opened = true;
                c.inDialog(w);
                if (w->isVisible()) qobject_cast<QDialog*>(w)->reject();  // never leave one waiting
            });
            find<QPushButton>(dialog, c.button)->click();
            // opened stays false if the button showed no modal dialog.
            EXPECT_TRUE(opened);
            TStyleTemplate t(style.TemplatePath(1));
            c.check(t);
        }
        for (int i : {0, 2, 3}) EXPECT_EQ(templateBytes(i), original[i]) << "only the selected set changes";
        EXPECT_NE(templateBytes(1), original[1]);
        EXPECT_TRUE(fileExists(style.StyleFolder() + "bakstyle2.dot"));
        if (ok) {
            dialog.okbutClick();
            EXPECT_NE(templateBytes(1), original[1]) << "确定 keeps the changes";
            // After 确定 the backup stays until the dialog is opened again.
            EXPECT_TRUE(fileExists(style.StyleFolder() + "bakstyle2.dot")) << "until the next opening";
        } else {
            dialog.quitbutClick();
            for (int i = 0; i < 4; ++i) EXPECT_EQ(templateBytes(i), original[i]) << "退出 restores set " << i + 1;
            for (const char* bak : {"bakstyle1.dot", "bakstyle2.dot", "bakstyle3.dot", "bakstyle4.dot"})
                EXPECT_FALSE(fileExists(style.StyleFolder() + bak)) << bak;
        }
    }
}

TEST_F(StyleDialogTest, KeepingTheOriginalBodyStyleSwitchesItsButtonsOffAtOnce) {
    const std::string before = templateBytes(0);
    Tstylesetfm dialog(style);
    dialog.setLivePreview(false);
    find<QRadioButton>(dialog, "rgpZhengwen1")->click();
    // The radio button writes into the model at once, before any confirmation.
    EXPECT_TRUE(style.KeepBodyStyle()) << "at once, before 确定";
    QWidget* caught = nullptr;
    // This handler stays armed through both clicks. If either button opened a dialog, the handler
    // would catch that dialog instead of the probe below.
    onNextModal([&](QWidget* w) {
        caught = w;
        qobject_cast<QDialog*>(w)->reject();
    });
    for (const char* name : {"zhengwenfontbut", "zhengwenparagraphbut"}) find<QPushButton>(dialog, name)->click();
    // The first modal dialog the buttons could have opened is this one.
    QDialog probe;
    // Once the handler rejects the probe, the probe's exec() returns. The 5000 ms timer only ends
    // the wait if nothing else does.
    QTimer::singleShot(5000, &probe, &QDialog::reject);
    probe.exec();
    EXPECT_EQ(caught, &probe) << "正文字体 and 正文段落 open nothing";
    dialog.quitbutClick();
    // 退出 neither undoes the radio choice in memory nor saves it, and the first set's template
    // stays the same.
    EXPECT_TRUE(style.KeepBodyStyle()) << "退出 does not undo the radio group in memory";
    EXPECT_FALSE(stored().KeepBodyStyle()) << "nor does it save it";
    EXPECT_EQ(templateBytes(0), before);
}

// "章标题另起一页" shows the selected set's switch, writes it into that set's
// template at once, and "退出" puts the template back as it was.
TEST_F(StyleDialogTest, ChapterSwitchFollowsTheSelectedSetAndQuitRestoresIt) {
    const std::string before = templateBytes(1);
    const std::string firstSet = templateBytes(0);
    // The switch is read from the file before the dialog opens, so the test holds whichever way
    // the set is delivered.
    const bool wasOn = word::chapterStartsNewPage(style.TemplatePath(1));
    Tstylesetfm dialog(style);
    dialog.setLivePreview(false);
    find<QListWidget>(dialog, "treestyle")->setCurrentRow(1);
    QCheckBox* chapter = find<QCheckBox>(dialog, "chapterpageckb");
    ASSERT_NE(chapter, nullptr);
    EXPECT_EQ(chapter->isChecked(), wasOn);
    chapter->click();
    EXPECT_EQ(word::chapterStartsNewPage(style.TemplatePath(1)), !wasOn) << "written into the set's template";
    EXPECT_EQ(templateBytes(0), firstSet) << "only the selected set changes";
    find<QListWidget>(dialog, "treestyle")->setCurrentRow(0);
    // Selecting another set reads the checkbox state from that set's template file.
    EXPECT_EQ(chapter->isChecked(), word::chapterStartsNewPage(style.TemplatePath(0))) << "shows the other set's";
    dialog.quitbutClick();
    EXPECT_EQ(templateBytes(1), before);
}

TEST_F(StyleDialogTest, ThePreviewIsTheSampleAsTheDocumentViewLaysItOut) {
    Tstylesetfm dialog(style);
    // With the live preview off, the preview is drawn only when refreshPreview() is called.
    dialog.setLivePreview(false);
    find<QCheckBox>(dialog, "yemeickb")->setChecked(true);
    find<QLineEdit>(dialog, "yemeiedit")->setText("页眉");
    ASSERT_TRUE(dialog.refreshPreview());
    ASSERT_FALSE(dialog.previewPages().empty());
    const QImage& page = dialog.previewPages().front();
    EXPECT_GT(page.height(), page.width()) << "an A4 page upright";
    int dark = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 200) << "text is drawn on the page";
    dialog.quitbutClick();
}

} // namespace
} // namespace bb::shell::test

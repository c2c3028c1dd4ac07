/*
 * Edits the book's formatting: four style sets, each backed by a template file, plus the table of
 * contents, header, footer and page number settings held in word::TBookStyle. Each format button
 * opens the selected set's template in word::TStyleTemplate, runs a format dialog and saves the
 * template at once. The radio groups and the chapter switch also write through immediately, while
 * the check boxes, texts and lists reach the model only in okbutClick. Every change restarts a
 * short timer that renders a sample document through docview::Client into a strip of page images
 * beside the controls.
 */
#include "shell/style_dialog.h"

#include "common/ui_port.h"
#include "platform/docview/client.h"
#include "shell/numbering_dialog.h"
#include "shell/style_format_dialogs.h"
#include "word/book_style.h"
#include "word/style_sets.h"
#include "word/style_template.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace bb::shell {

namespace {

// There is one entry per style set row; row i uses style_.TemplatePath(i), so the list order is
// the set order.
const char* kSetNames[] = {"常用格式一", "常用格式二", "常用格式三", "常用格式四"};

// The page number lists: text and value.
const std::pair<const char*, int> kPositions[] = {{"页面底部", 0}, {"页面顶部", 1}};
const std::pair<const char*, int> kAlignments[] = {{"居左", 0}, {"居中", 1}, {"居右", 2}};

// Maps a combo text back to its value through the table. A text the table lacks, including an
// empty one, leaves old unchanged; for example "居右" gives 2.
template <std::size_t N>
int valueOfText(const std::pair<const char*, int> (&table)[N], const QString& text, int old) {
    for (const auto& [t, v] : table)
        if (text == QString::fromUtf8(t)) return v;
    return old;
}

template <std::size_t N>
void showValue(QComboBox* box, const std::pair<const char*, int> (&table)[N], int value) {
    box->setCurrentIndex(0);  // a value outside the table leaves the first entry
    // Selects by text, not by index, because the combos list their entries in a different order
    // from the tables. Alignment 0 ("居左") selects index 1 of yemarowcob, since "居中" comes first
    // there.
    for (const auto& [t, v] : table)
        if (v == value) box->setCurrentIndex(box->findText(QString::fromUtf8(t)));
}

// The one picture of the set list: a page with lines of text.
QIcon setIcon() {
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(QColor(90, 90, 90));
    g.setBrush(Qt::white);
    g.drawRect(4, 1, 15, 21);
    g.setPen(QColor(40, 90, 170));
    // Draws five rules, at y = 5, 8, 11, 14 and 17; the first ends at x = 12 and the rest at 16.
    for (int y = 5; y < 20; y += 3) g.drawLine(7, y, y == 5 ? 12 : 16, y);
    return QIcon(p);
}

QComboBox* combo(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

QLineEdit* edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

Tstylesetfm::Tstylesetfm(word::TBookStyle& style, QWidget* parent) : QDialog(parent), style_(style) {
    setObjectName("Tstylesetfm");
    setWindowTitle("格式设置");
    // No close box: "确定" and "退出" are the only ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The backup is taken before anything can touch the templates. Format buttons and the chapter
    // switch save into the templates while the dialog is open, and quitbutClick pairs this call
    // with RestoreTemplates.
    style_.BackupTemplates();
    style_.LoadSettings();

    // Left: the style sets and the page setup.
    treestyle_ = new QListWidget(this);
    treestyle_->setObjectName("treestyle");
    const QIcon icon = setIcon();
    for (const char* name : kSetNames) treestyle_->addItem(new QListWidgetItem(icon, QString::fromUtf8(name)));
    treestyle_->setFixedWidth(150);
    // Selects the row whose template equals the current one. When none matches, no row is current:
    // selectedSet then falls back to 0, and okbutClick leaves the model's selection alone.
    for (int i = 0; i < 4; ++i)
        if (style_.templates.size() > std::size_t(i) && style_.templates[i] == style_.currentTemplate)
            treestyle_->setCurrentRow(i);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("选择下面中的一种格式：", this));
    left->addWidget(treestyle_);
    // runFormat never reads the style id for PageSetup, so a constant 0 is passed.
    left->addWidget(formatButton("页面设置", "pagesetbut", Format::PageSetup, [] { return 0; }));

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("pagecontrol");
    auto* general = new QWidget(tabs);
    auto* hf = new QWidget(tabs);
    tabs->addTab(general, "常规设置");
    tabs->addTab(hf, "页眉与页脚");

    // 标题设置
    auto* gTitle = new QGroupBox("标题设置", general);
    biaoticob_ = combo(gTitle, "biaoticob", {});
    for (int i = 1; i <= 9; ++i) biaoticob_->addItem(QString("标题 %1").arg(i));
    // The lambda is evaluated when a button is clicked, so the font, paragraph and numbering
    // buttons act on the level selected at that moment.
    auto heading = [this] { return word::TBookStyle::HeadingStyleId(biaoticob_->currentIndex()); };
    {
        auto* l = new QGridLayout(gTitle);
        l->addWidget(new QLabel("标题级别：", gTitle), 0, 0);
        l->addWidget(biaoticob_, 0, 1);
        l->addWidget(formatButton("标题字体", "biaotifontbut", Format::Font, heading), 1, 0);
        l->addWidget(formatButton("标题段落", "biaotiparagraphbut", Format::Paragraph, heading), 1, 1);
        l->addWidget(formatButton("标题编号", "biaotinumberbut", Format::Numbering, heading), 1, 2);
        chapterpageckb_ = check(gTitle, "chapterpageckb", "章标题另起一页");
        l->addWidget(chapterpageckb_, 2, 0, 1, 3);
    }
    // 目录设置
    auto* gToc = new QGroupBox("目录设置", general);
    muluckb_ = check(gToc, "muluckb", "生成目录");
    muluedit_ = edit(gToc, "muluedit");
    mulucob_ = combo(gToc, "mulucob", {});
    for (int i = 1; i <= 9; ++i) mulucob_->addItem(QString("目录 %1").arg(i));
    auto toc = [this] { return word::TBookStyle::TocStyleId(mulucob_->currentIndex()); };
    {
        auto* l = new QGridLayout(gToc);
        l->addWidget(muluckb_, 0, 0);
        l->addWidget(new QLabel("目录标题：", gToc), 0, 1);
        l->addWidget(muluedit_, 0, 2);
        l->addWidget(mulucob_, 1, 0);
        l->addWidget(formatButton("目录字体", "mulubut", Format::Font, toc), 1, 1);
        l->addWidget(formatButton("目录段落", "muluparagraphbut", Format::Paragraph, toc), 1, 2);
    }
    // 正文设置 and 表格设置: a radio group each, acting on the model at once.
    auto radios = [this](QGroupBox* box, const char* name, const QString& apply, const QString& keep) {
        auto* group = new QButtonGroup(box);
        group->setObjectName(name);
        auto* a = new QRadioButton(apply, box);
        auto* k = new QRadioButton(keep, box);
        a->setObjectName(QString(name) + "0");
        k->setObjectName(QString(name) + "1");
        // Ids 0 and 1 are what the handlers and okbutClick test; 1 means keep the original styles.
        group->addButton(a, 0);
        group->addButton(k, 1);
        return group;
    };
    auto* gBody = new QGroupBox("正文设置", general);
    rgpZhengwen_ = radios(gBody, "rgpZhengwen", "统一设置正文样式", "保留正文原样式");
    // The id is asked of the model at each click, after SetKeepBodyStyle may have changed it.
    // runFormat does nothing when that id is 0.
    auto body = [this] { return style_.BodyStyleId(); };
    {
        auto* l = new QGridLayout(gBody);
        l->addWidget(rgpZhengwen_->button(0), 0, 0);
        l->addWidget(rgpZhengwen_->button(1), 1, 0);
        l->addWidget(formatButton("正文字体", "zhengwenfontbut", Format::Font, body), 0, 1);
        l->addWidget(formatButton("正文段落", "zhengwenparagraphbut", Format::Paragraph, body), 1, 1);
    }
    auto* gTable = new QGroupBox("表格设置", general);
    rgpBiaoge_ = radios(gTable, "rgpBiaoge", "统一设置表格样式", "保留表格原样式");
    auto table = [this] { return style_.TableStyleId(); };
    {
        auto* l = new QGridLayout(gTable);
        l->addWidget(rgpBiaoge_->button(0), 0, 0);
        l->addWidget(rgpBiaoge_->button(1), 1, 0);
        l->addWidget(formatButton("表格字体", "biaogefontbut", Format::Font, table), 0, 1);
        l->addWidget(formatButton("表格段落", "biaogeparagraphbut", Format::Paragraph, table), 1, 1);
    }
    // 页码设置
    auto* gNumber = new QGroupBox("页码设置", general);
    pagenumberckb_ = check(gNumber, "pagenumberckb", "显示页码");
    chkYemaStartofmuluend_ = check(gNumber, "chkYemaStartofmuluend", "页码从目录后开始");
    yemacolcob_ = combo(gNumber, "yemacolcob", {"页面底部", "页面顶部"});
    yemarowcob_ = combo(gNumber, "yemarowcob", {"居中", "居左", "居右"});
    // Kept as a member so that pagenumberckbClick can enable and disable it together with the
    // position lists.
    pagenumberbut_ = formatButton("页码格式设置", "pagenumberbut", Format::PageNumber, [] { return 0; });
    {
        auto* l = new QGridLayout(gNumber);
        l->addWidget(pagenumberckb_, 0, 0);
        l->addWidget(chkYemaStartofmuluend_, 0, 1, 1, 2);
        l->addWidget(new QLabel("页码位置：", gNumber), 1, 0);
        l->addWidget(yemacolcob_, 1, 1);
        l->addWidget(yemarowcob_, 1, 2);
        l->addWidget(pagenumberbut_, 2, 2);
    }
    auto* generalLayout = new QGridLayout(general);
    generalLayout->addWidget(gTitle, 0, 0, 1, 2);
    generalLayout->addWidget(gToc, 1, 0, 1, 2);
    generalLayout->addWidget(gBody, 2, 0);
    generalLayout->addWidget(gTable, 2, 1);
    generalLayout->addWidget(gNumber, 3, 0, 1, 2);

    // Page "页眉与页脚".
    auto* gHeader = new QGroupBox("页眉设置", hf);
    yemeickb_ = check(gHeader, "yemeickb", "显示页眉");
    yemeiedit_ = edit(gHeader, "yemeiedit");
    {
        auto* l = new QGridLayout(gHeader);
        l->addWidget(yemeickb_, 0, 0);
        l->addWidget(new QLabel("页眉内容：", gHeader), 1, 0);
        l->addWidget(yemeiedit_, 1, 1, 1, 2);
        // A fixed style id is passed, and runFormat opens it in the selected set's template like
        // any other id.
        l->addWidget(formatButton("页眉字体设置", "yemeifontsetbut", Format::Font, [] { return -32; }), 2, 1);
        l->addWidget(formatButton("页眉段落设置", "yemeiparagraphbut", Format::Paragraph, [] { return -32; }), 2, 2);
    }
    auto* gFooter = new QGroupBox("页脚设置", hf);
    yejiaockb_ = check(gFooter, "yejiaockb", "显示页脚");
    yejiaoedit_ = edit(gFooter, "yejiaoedit");
    {
        auto* l = new QGridLayout(gFooter);
        l->addWidget(yejiaockb_, 0, 0);
        l->addWidget(new QLabel("页脚内容：", gFooter), 1, 0);
        l->addWidget(yejiaoedit_, 1, 1, 1, 2);
        l->addWidget(formatButton("页脚字体设置", "yejiaofontsetbut", Format::Font, [] { return -33; }), 2, 1);
        l->addWidget(formatButton("页脚段落设置", "yejiaoparagraphbut", Format::Paragraph, [] { return -33; }), 2, 2);
    }
    auto* hfLayout = new QVBoxLayout(hf);
    hfLayout->addWidget(gHeader);
    hfLayout->addWidget(gFooter);
    hfLayout->addStretch();

    // The preview of the selected set.
    preview_ = new QLabel(this);
    preview_->setObjectName("preview");
    preview_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    preview_->setText("预览");
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("previewArea");
    scroll->setWidget(preview_);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(330);
    scroll->setBackgroundRole(QPalette::Dark);
    // The timer is single-shot and restarted on each change, so a burst of edits gives one render
    // 400 ms after the last one.
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(400);
    connect(previewTimer_, &QTimer::timeout, this, &Tstylesetfm::showPreview);

    auto* okbut = new QPushButton("确定", this);
    okbut->setObjectName("okbut");
    okbut->setDefault(true);
    auto* quitbut = new QPushButton("退出", this);
    quitbut->setObjectName("quitbut");
    connect(okbut, &QPushButton::clicked, this, &Tstylesetfm::okbutClick);
    connect(quitbut, &QPushButton::clicked, this, &Tstylesetfm::quitbutClick);

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(tabs, 1);
    top->addWidget(scroll);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(okbut);
    bottom->addWidget(quitbut);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    // Opening: the model into the controls.
    rgpZhengwen_->button(style_.KeepBodyStyle() ? 1 : 0)->setChecked(true);
    rgpBiaoge_->button(style_.KeepTableStyle() ? 1 : 0)->setChecked(true);
    muluckb_->setChecked(style_.tocOn);
    muluedit_->setText(QString::fromStdString(style_.tocTitle));
    yemeickb_->setChecked(style_.headerOn);
    yemeiedit_->setText(QString::fromStdString(style_.headerText));
    yejiaockb_->setChecked(style_.footerOn);
    yejiaoedit_->setText(QString::fromStdString(style_.footerText));
    pagenumberckb_->setChecked(style_.pageNumbersOn);
    showValue(yemarowcob_, kAlignments, style_.pageNumberAlignment);
    showValue(yemacolcob_, kPositions, style_.pageNumberPosition);
    // setChecked does not emit clicked, so the enabled state of the page number controls is
    // brought in line here by hand.
    pagenumberckbClick();
    chkYemaStartofmuluend_->setChecked(style_.numberingAfterToc);

    // While open.
    connect(pagenumberckb_, &QCheckBox::clicked, this, &Tstylesetfm::pagenumberckbClick);
    // The body and table choices go into the model at once, not in okbutClick, so the preview and
    // the format buttons see them immediately; okbutClick writes them again from the checked ids.
    connect(rgpZhengwen_, &QButtonGroup::idClicked, this, [this](int id) {
        style_.SetKeepBodyStyle(id == 1);
        schedulePreview();
    });
    connect(rgpBiaoge_, &QButtonGroup::idClicked, this, [this](int id) {
        style_.SetKeepTableStyle(id == 1);
        schedulePreview();
    });
    connect(treestyle_, &QListWidget::currentRowChanged, this, &Tstylesetfm::schedulePreview);
    // The switch lives in each set's template (Heading 1 starts a page), so it
    // follows the selected set, acts at once and "退出" restores it with the template.
    auto showChapterSwitch = [this] {
        // Blocks toggled so that displaying a set's state does not write it back into the template
        // through the handler below.
        QSignalBlocker quiet(chapterpageckb_);
        try {
            chapterpageckb_->setChecked(word::chapterStartsNewPage(style_.TemplatePath(selectedSet())));
            chapterpageckb_->setEnabled(true);
        } catch (const std::exception&) {
            // A template that cannot be read leaves the box disabled, with its previous check
            // unchanged.
            chapterpageckb_->setEnabled(false);
        }
    };
    showChapterSwitch();
    connect(treestyle_, &QListWidget::currentRowChanged, this, showChapterSwitch);
    // Every programmatic change of this box goes through the blocked showChapterSwitch, so this
    // handler runs only for user changes.
    connect(chapterpageckb_, &QCheckBox::toggled, this, [this, showChapterSwitch](bool on) {
        try {
            word::setChapterStartsNewPage(style_.TemplatePath(selectedSet()), on);
        } catch (const std::exception& e) {
            ui().message(std::string("章标题另起一页无法设置：") + e.what(), "提示", MessageIcon::Warning);
            // Re-reads the template so that, after the failed write, the box shows what the file
            // really holds.
            showChapterSwitch();
        }
        schedulePreview();
    });
    for (QCheckBox* c : {muluckb_, pagenumberckb_, chkYemaStartofmuluend_, yemeickb_, yejiaockb_})
        connect(c, &QCheckBox::toggled, this, &Tstylesetfm::schedulePreview);
    for (QLineEdit* e : {muluedit_, yemeiedit_, yejiaoedit_})
        connect(e, &QLineEdit::textChanged, this, &Tstylesetfm::schedulePreview);
    for (QComboBox* c : {yemacolcob_, yemarowcob_})
        connect(c, &QComboBox::currentIndexChanged, this, &Tstylesetfm::schedulePreview);
    // The first render, for the set selected above, happens only if live preview is on.
    schedulePreview();
}

Tstylesetfm::~Tstylesetfm() = default;

QPushButton* Tstylesetfm::formatButton(const QString& text, const char* name, Format kind,
                                       std::function<int()> styleId) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, [this, kind, styleId] { runFormat(kind, styleId()); });
    return b;
}

// currentRow is -1 when no row is selected; that case is clamped to set 0.
int Tstylesetfm::selectedSet() const { return std::max(treestyle_->currentRow(), 0); }

void Tstylesetfm::runFormat(Format kind, int styleId) {
    // Body and table buttons do nothing while their group keeps the original styles.
    if ((kind == Format::Font || kind == Format::Paragraph || kind == Format::Numbering) && styleId == 0) return;
    const std::string path = style_.TemplatePath(selectedSet());
    try {
        // Each click opens the template afresh from its file, so it sees edits made by earlier
        // clicks and by the chapter switch.
        word::TStyleTemplate t(path);
        bool accepted = false;
        switch (kind) {
        case Format::PageSetup: {
            PageSetupDialog d(t.pageSetup(), this);
            // The template changes only when the dialog is accepted; a cancelled dialog leaves
            // both the template and the file as they were.
            if ((accepted = d.exec() == QDialog::Accepted)) t.setPageSetup(d.setup());
            break;
        }
        case Format::PageNumber: {
            PageNumberDialog d(t.pageNumberFormat(), this);
            if ((accepted = d.exec() == QDialog::Accepted)) t.setPageNumberFormat(d.format());
            break;
        }
        case Format::Font: {
            StyleFontDialog d(t.font(styleId), QString::fromStdString(t.styleName(styleId)), this);
            accepted = d.exec() == QDialog::Accepted;
            break;
        }
        case Format::Paragraph: {
            StyleParagraphDialog d(t.paragraphFormat(styleId), QString::fromStdString(t.styleName(styleId)), this);
            accepted = d.exec() == QDialog::Accepted;
            break;
        }
        case Format::Numbering: {
            // The dialog's second argument is derived as -2 - styleId, so an id of -3 gives 1.
            NumberingDialog d(t.headingNumbering(), -2 - styleId, this);
            if ((accepted = d.exec() == QDialog::Accepted)) t.setHeadingNumbering(d.scheme());
            break;
        }
        }
        // The template is saved only after an accepted dialog, and the preview is then redone from
        // the saved file.
        if (accepted) {
            t.save();
            schedulePreview();
        }
    } catch (const std::exception&) {
        // A template that cannot be read or written keeps what it holds.
    }
    if (kind != Format::Numbering) treestyle_->setFocus();
}

void Tstylesetfm::pagenumberckbClick() {
    const bool on = pagenumberckb_->isChecked();
    // The position lists and the format button are usable only while page numbers are shown.
    for (QWidget* w : std::initializer_list<QWidget*>{pagenumberbut_, yemacolcob_, yemarowcob_}) w->setEnabled(on);
}

void Tstylesetfm::okbutClick() {
    // This is the only place the check boxes, texts and lists reach the model; "退出" never writes
    // them.
    style_.tocOn = muluckb_->isChecked();
    style_.SetTocTitle(muluedit_->text().toStdString());
    style_.headerOn = yemeickb_->isChecked();
    style_.SetHeaderContent(yemeiedit_->text().toStdString());
    style_.footerOn = yejiaockb_->isChecked();
    style_.SetFooterContent(yejiaoedit_->text().toStdString());
    style_.pageNumbersOn = pagenumberckb_->isChecked();
    style_.pageNumberAlignment = valueOfText(kAlignments, yemarowcob_->currentText(), style_.pageNumberAlignment);
    style_.pageNumberPosition = valueOfText(kPositions, yemacolcob_->currentText(), style_.pageNumberPosition);
    // Without a selected row, the model's current template is kept.
    if (treestyle_->currentRow() >= 0) style_.SelectTemplate(treestyle_->currentRow());
    style_.numberingAfterToc = chkYemaStartofmuluend_->isChecked();
    style_.SetKeepBodyStyle(rgpZhengwen_->checkedId() == 1);
    style_.SetKeepTableStyle(rgpBiaoge_->checkedId() == 1);
    // Saved only after every field is set, so the stored settings match the dialog as a whole.
    style_.SaveSettings();
    closing_ = true;
    done(QDialog::Accepted);
}

void Tstylesetfm::quitbutClick() {
    // Puts back the templates backed up in the constructor. SaveSettings is not called on this
    // path.
    style_.RestoreTemplates();
    closing_ = true;
    done(QDialog::Rejected);
}

void Tstylesetfm::closeEvent(QCloseEvent* event) {
    // Only a close started by okbutClick or quitbutClick gets through, because those set closing_
    // first.
    if (!closing_) event->ignore();
}

void Tstylesetfm::reject() {
    // Escape is no way out either.
    if (closing_) QDialog::reject();
}

void Tstylesetfm::setLivePreview(bool on) {
    live_ = on;
    // Turning live preview off also drops a render that is already waiting.
    if (!on) previewTimer_->stop();
}

void Tstylesetfm::schedulePreview() {
    // Does nothing while live_ is off; otherwise it restarts the 400 ms countdown.
    if (live_) previewTimer_->start();
}

void Tstylesetfm::showPreview() {
    // setText replaces any earlier pixmap in the label with the failure message.
    if (!refreshPreview()) preview_->setText("预览无法显示");
}

bool Tstylesetfm::refreshPreview() {
    // The sample follows the controls, not only what "确定" would keep.
    word::TBookStyle shown = style_;
    shown.tocOn = true;
    shown.SetTocTitle(muluedit_->text().toStdString());
    shown.headerOn = yemeickb_->isChecked();
    shown.SetHeaderContent(yemeiedit_->text().toStdString());
    shown.footerOn = yejiaockb_->isChecked();
    shown.SetFooterContent(yejiaoedit_->text().toStdString());
    shown.pageNumbersOn = pagenumberckb_->isChecked();
    shown.pageNumberAlignment = valueOfText(kAlignments, yemarowcob_->currentText(), shown.pageNumberAlignment);
    shown.pageNumberPosition = valueOfText(kPositions, yemacolcob_->currentText(), shown.pageNumberPosition);
    // One section: the sample's pages follow each other as the set lays them out.
    shown.numberingAfterToc = false;
    try {
        const std::string bytes = word::styleSampleDocument(shown, style_.TemplatePath(selectedSet()));
        // The client is created on the first render and reused for later ones.
        if (!client_) client_ = std::make_unique<docview::Client>();
        const docview::DocId doc = client_->load(bytes);
        const std::vector<docview::Rect> pages = client_->pageRectangles(doc);
        std::vector<QImage> images;
        const int width = 300;
        for (const docview::Rect& page : pages) {
            // Pages are scaled to 300 px wide and keep their shape, so a 600×800 page gives
            // 300×400. Both max calls keep a zero size from dividing by zero or giving a zero
            // height.
            const int height = std::max(1, page.height * width / std::max(page.width, 1));
            const docview::Tile tile = client_->paint(doc, width, height, page);
            // QImage wraps the tile's pixel buffer without copying, at four bytes per pixel.
            // Drawing it onto paper copies the pixels, so the kept images no longer depend on
            // tile.
            QImage image(reinterpret_cast<const uchar*>(tile.pixels.data()), tile.width, tile.height, tile.width * 4,
                         QImage::Format_ARGB32_Premultiplied);
            // Paper behind what LibreOffice leaves transparent.
            QImage paper(image.size(), QImage::Format_RGB32);
            paper.fill(Qt::white);
            QPainter g(&paper);
            g.drawImage(0, 0, image);
            g.setPen(Qt::gray);
            g.drawRect(paper.rect().adjusted(0, 0, -1, -1));
            images.push_back(paper);
        }
        client_->close(doc);
        // With no pages, previewPages_ keeps the last good pages, and showPreview puts up the
        // failure text.
        if (images.empty()) return false;
        previewPages_ = images;
        int total = 0;
        // Each page takes its height plus an 8 px gap, so two 400 px pages make a 300×816 strip
        // with the dark background showing in the gaps.
        for (const QImage& i : images) total += i.height() + 8;
        QImage strip(width, total, QImage::Format_RGB32);
        strip.fill(palette().color(QPalette::Dark));
        QPainter g(&strip);
        int y = 0;
        for (const QImage& i : images) {
            g.drawImage(0, y, i);
            y += i.height() + 8;
        }
        preview_->setPixmap(QPixmap::fromImage(strip));
        return true;
    } catch (const std::exception&) {
        // Any failure while building, loading or painting the sample ends as false.
        return false;
    }
}

} // namespace bb::shell

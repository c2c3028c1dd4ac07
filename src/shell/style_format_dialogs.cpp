/*
 * Builds the four formatting dialogs and moves values between the template and the widgets. The
 * font and paragraph dialogs get a TQmVariant handle and read each property through GetProp into a
 * widget and a saved initial value. Their accept() calls SetProp only where a widget differs from
 * that saved value, then closes. The page setup and page number dialogs work on plain word structs
 * instead: the constructor fills the widgets, and the caller reads the result through setup() or
 * format(). Page sizes are kept in twips and shown in centimetres through kTwipsPerCm.
 */
#include "shell/style_format_dialogs.h"

#include "platform/wordproc/formatting.h"
#include "shell/format_toolbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace bb::shell {

using word::GetProp;
using word::SetProp;

namespace {

// 1440 twips to the inch divided by 2.54 cm to the inch gives about 566.93 twips per centimetre.
// For example, 21 cm is 11905.5 twips, which lround turns into 11906.
constexpr double kTwipsPerCm = 1440.0 / 2.54;

// Relabels Ok and Cancel in Chinese and wires them to the dialog's accept and reject slots.
// Because accept is virtual, the accept() overrides below run on 确定, and 取消 writes nothing.
QDialogButtonBox* okCancel(QDialog* d) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    box->button(QDialogButtonBox::Ok)->setText("确定");
    box->button(QDialogButtonBox::Cancel)->setText("取消");
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

// Shared setup for every numeric box. The decimals setting also decides how QDoubleSpinBox rounds
// a value put into it, and the paragraph and page dialogs rely on that rounding when they read
// values back.
QDoubleSpinBox* spin(QWidget* parent, double min, double max, double step, int decimals, const QString& suffix) {
    auto* s = new QDoubleSpinBox(parent);
    s->setRange(min, max);
    s->setSingleStep(step);
    s->setDecimals(decimals);
    s->setSuffix(suffix);
    return s;
}

// The fonts Chinese documents name; the document view maps them to the
// system's faces.
const QStringList kFarEastFonts = {"宋体", "黑体", "仿宋", "楷体", "微软雅黑", "等线", "仿宋_GB2312", "楷体_GB2312",
                                   "华文中宋"};
const QStringList kLatinFonts = {"Times New Roman", "Arial", "Calibri", "Cambria", "Courier New"};
// Chinese size names, from the largest down. The font dialog lists them ahead of the point sizes,
// and sizeText and sizePoints map them to points through FormatToolBar.
const QStringList kSizeNames = {"初号", "小初", "一号", "小一", "二号", "小二", "三号", "小三",
                                "四号", "小四", "五号", "小五", "六号", "小六", "七号", "八号"};

// Shows a point size by the first Chinese name whose points compare exactly equal. Any other size
// comes out as QString::number of the points.
QString sizeText(double points) {
    for (const QString& name : kSizeNames)
        if (FormatToolBar::pointsOfSizeName(name) == points) return name;
    return QString::number(points);
}

// The reverse of sizeText: a size name is tried first, then a plain number. Anything else, or a
// number outside 1 to 1638, yields 0, which every caller here treats as no usable size.
double sizePoints(const QString& text) {
    if (const double pt = FormatToolBar::pointsOfSizeName(text); pt > 0) return pt;
    bool ok = false;
    const double pt = text.trimmed().toDouble(&ok);
    return ok && pt >= 1 && pt <= 1638 ? pt : 0;
}

// Word's colour values (blue, green, red from the high byte down).
const std::vector<std::pair<QString, int>> kColors = {
    {"自动", wp::kColorAutomatic}, {"黑色", 0}, {"红色", 0x0000FF}, {"蓝色", 0xFF0000}, {"绿色", 0x008000},
    {"深蓝", 0x800000}, {"深红", 0x000080}, {"灰色", 0x808080}};

// Selects the entry when the text is listed. Otherwise it puts the text in the edit field, which
// these editable boxes show, so a font or size missing from the list still appears as it is.
void setCombo(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    if (i >= 0) box->setCurrentIndex(i);
    else box->setEditText(text);
}

struct Paper {
    const char* name;
    int width, height;  // twips, portrait
};
// Portrait sizes in twips, in the same order as the paper combo; 自定义 sits one past the end.
// setup() writes these exact values whenever the combo names a paper, and sizeEdited matches the
// box values against them.
const Paper kPapers[] = {{"A4", 11906, 16838}, {"A3", 16838, 23811}, {"B5", 10319, 14572},
                         {"16开", 10433, 14742}, {"Letter", 12240, 15840}};

} // namespace

// ---------------------------------------------------------------- font

StyleFontDialog::StyleFontDialog(word::TQmVariant font, const QString& styleName, QWidget* parent)
    : QDialog(parent), font_(std::move(font)) {
    setObjectName("StyleFontDialog");
    setWindowTitle("字体 - " + styleName);
    farEast_ = new QComboBox(this);
    farEast_->setObjectName("farEast");
    farEast_->setEditable(true);
    farEast_->addItems(kFarEastFonts);
    latin_ = new QComboBox(this);
    latin_->setObjectName("latin");
    latin_->setEditable(true);
    latin_->addItems(kLatinFonts);
    size_ = new QComboBox(this);
    size_->setObjectName("size");
    size_->setEditable(true);
    size_->addItems(kSizeNames);
    // Point sizes follow the Chinese names in the same list; sizePoints accepts both forms.
    for (int pt : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) size_->addItem(QString::number(pt));
    bold_ = new QCheckBox("加粗", this);
    bold_->setObjectName("bold");
    italic_ = new QCheckBox("倾斜", this);
    italic_->setObjectName("italic");
    underline_ = new QCheckBox("下划线", this);
    underline_->setObjectName("underline");
    color_ = new QComboBox(this);
    color_->setObjectName("color");
    for (const auto& [name, value] : kColors) color_->addItem(name, value);
    sample_ = new QLabel("标书工坊 AaBbCc 123", this);
    sample_->setObjectName("sample");
    sample_->setAlignment(Qt::AlignCenter);
    sample_->setMinimumHeight(70);
    sample_->setFrameShape(QFrame::StyledPanel);

    farEast0_ = QString::fromStdString(GetProp(font_, "NameFarEast").toText());
    latin0_ = QString::fromStdString(GetProp(font_, "Name").toText());
    // The size is stored as the text sizeText gives, the same text setCombo puts in the box. So an
    // untouched size compares equal in accept() even though the comparison is on strings.
    size0_ = sizeText(GetProp(font_, "Size").toReal(10.5));
    bold0_ = GetProp(font_, "Bold").toInt() != 0;
    italic0_ = GetProp(font_, "Italic").toInt() != 0;
    underline0_ = GetProp(font_, "Underline").toInt() != 0;
    color0_ = GetProp(font_, "Color").toInt(wp::kColorAutomatic);
    setCombo(farEast_, farEast0_);
    setCombo(latin_, latin0_);
    setCombo(size_, size0_);
    bold_->setChecked(bold0_);
    italic_->setChecked(italic0_);
    underline_->setChecked(underline0_);
    // A colour not in kColors gets its own 当前颜色 entry that holds the raw value. The box can then
    // show it, and an untouched colour compares equal to color0_ on accept.
    int ci = color_->findData(color0_);
    if (ci < 0) {
        color_->addItem("当前颜色", color0_);
        ci = color_->count() - 1;
    }
    color_->setCurrentIndex(ci);

    auto* form = new QFormLayout;
    form->addRow("中文字体：", farEast_);
    form->addRow("西文字体：", latin_);
    form->addRow("字号：", size_);
    form->addRow("颜色：", color_);
    auto* effects = new QHBoxLayout;
    effects->addWidget(bold_);
    effects->addWidget(italic_);
    effects->addWidget(underline_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(effects);
    layout->addWidget(new QLabel("预览：", this));
    layout->addWidget(sample_);
    layout->addWidget(okCancel(this));

    // The sample follows the names, the size and the three effects; changing the colour does not
    // redraw it.
    for (QComboBox* c : {farEast_, latin_, size_})
        connect(c, &QComboBox::currentTextChanged, this, &StyleFontDialog::updateSample);
    for (QCheckBox* c : {bold_, italic_, underline_}) connect(c, &QCheckBox::toggled, this, &StyleFontDialog::updateSample);
    updateSample();
}

void StyleFontDialog::updateSample() {
    // The Latin family is listed first, so Qt draws Latin letters and digits with it and falls
    // back to the Chinese family for characters it lacks.
    QFont f(farEast_->currentText());
    f.setFamilies({latin_->currentText(), farEast_->currentText()});
    // An unreadable size leaves the default size in the sample. Larger sizes are capped at 36 pt
    // here only; the value written in accept() is not capped.
    if (const double pt = sizePoints(size_->currentText()); pt > 0) f.setPointSizeF(std::min(pt, 36.0));
    f.setBold(bold_->isChecked());
    f.setItalic(italic_->isChecked());
    f.setUnderline(underline_->isChecked());
    sample_->setFont(f);
}

void StyleFontDialog::accept() {
    // Blank names are skipped rather than written. Names are compared untrimmed but written
    // trimmed, so adding only spaces counts as a change and writes the trimmed name again.
    if (farEast_->currentText() != farEast0_ && !farEast_->currentText().trimmed().isEmpty())
        SetProp(font_, "NameFarEast", wp::Variant(farEast_->currentText().trimmed().toStdString()));
    if (latin_->currentText() != latin0_ && !latin_->currentText().trimmed().isEmpty())
        SetProp(font_, "Name", wp::Variant(latin_->currentText().trimmed().toStdString()));
    // A changed size text that sizePoints cannot read, which gives 0, writes nothing.
    if (size_->currentText() != size0_)
        if (const double pt = sizePoints(size_->currentText()); pt > 0) SetProp(font_, "Size", wp::Variant(pt));
    // The font effects are written as int32 1 for on and 0 for off.
    if (bold_->isChecked() != bold0_) SetProp(font_, "Bold", wp::Variant(std::int32_t(bold_->isChecked() ? 1 : 0)));
    if (italic_->isChecked() != italic0_)
        SetProp(font_, "Italic", wp::Variant(std::int32_t(italic_->isChecked() ? 1 : 0)));
    if (underline_->isChecked() != underline0_)
        SetProp(font_, "Underline", wp::Variant(std::int32_t(underline_->isChecked() ? 1 : 0)));
    // The colour is compared as the int held in the chosen entry's data, so choosing 自动 writes
    // wp::kColorAutomatic.
    if (const int c = color_->currentData().toInt(); c != color0_) SetProp(font_, "Color", wp::Variant(std::int32_t(c)));
    QDialog::accept();
}

// ---------------------------------------------------------------- paragraph

StyleParagraphDialog::StyleParagraphDialog(word::TQmVariant format, const QString& styleName, QWidget* parent)
    : QDialog(parent), format_(std::move(format)) {
    setObjectName("StyleParagraphDialog");
    setWindowTitle("段落 - " + styleName);
    alignment_ = new QComboBox(this);
    alignment_->setObjectName("alignment");
    alignment_->addItems({"左对齐", "居中", "右对齐", "两端对齐", "分散对齐"});
    // Indents run from -20 to 50 characters, and the first line from -20 to 20. Before, after and
    // line spacing run from 0 to 1584 points with one decimal.
    left_ = spin(this, -20, 50, 0.5, 2, " 字符");
    left_->setObjectName("leftIndent");
    right_ = spin(this, -20, 50, 0.5, 2, " 字符");
    right_->setObjectName("rightIndent");
    first_ = spin(this, -20, 20, 0.5, 2, " 字符");
    first_->setObjectName("firstLine");
    first_->setToolTip("正数为首行缩进，负数为悬挂缩进");
    before_ = spin(this, 0, 1584, 0.5, 1, " 磅");
    before_->setObjectName("spaceBefore");
    after_ = spin(this, 0, 1584, 0.5, 1, " 磅");
    after_->setObjectName("spaceAfter");
    rule_ = new QComboBox(this);
    rule_->setObjectName("lineRule");
    rule_->addItems({"单倍行距", "1.5 倍行距", "2 倍行距", "最小值", "固定值", "多倍行距"});
    spacing_ = spin(this, 0, 1584, 0.5, 1, " 磅");
    spacing_->setObjectName("lineSpacing");
    keepNext_ = new QCheckBox("与下段同页", this);
    keepNext_->setObjectName("keepWithNext");
    keepLines_ = new QCheckBox("段中不分页", this);
    keepLines_->setObjectName("keepTogether");
    pageBreak_ = new QCheckBox("段前分页", this);
    pageBreak_->setObjectName("pageBreakBefore");

    auto real = [&](const char* name) { return GetProp(format_, name).toReal(); };
    initial_.alignment = GetProp(format_, "Alignment").toInt();
    initial_.left = real("CharacterUnitLeftIndent");
    initial_.right = real("CharacterUnitRightIndent");
    initial_.first = real("CharacterUnitFirstLineIndent");
    initial_.before = real("SpaceBefore");
    initial_.after = real("SpaceAfter");
    initial_.rule = GetProp(format_, "LineSpacingRule").toInt();
    initial_.spacing = real("LineSpacing");
    initial_.keepNext = GetProp(format_, "KeepWithNext").toInt() != 0;
    initial_.keepLines = GetProp(format_, "KeepTogether").toInt() != 0;
    initial_.pageBreak = GetProp(format_, "PageBreakBefore").toInt() != 0;
    // Alignment indexes 0 to 4 follow the combo's order, and any other stored value shows as 两端对齐
    // (3). initial_.alignment keeps the raw value, so accepting then writes 3 even if the box was
    // not touched.
    alignment_->setCurrentIndex(initial_.alignment >= 0 && initial_.alignment <= 4 ? initial_.alignment : 3);
    left_->setValue(initial_.left);
    right_->setValue(initial_.right);
    first_->setValue(initial_.first);
    before_->setValue(initial_.before);
    after_->setValue(initial_.after);
    // A stored rule outside 0 to 5 shows as 单倍行距. As with alignment, accepting then writes rule 0.
    rule_->setCurrentIndex(initial_.rule >= 0 && initial_.rule <= 5 ? initial_.rule : 0);
    spacing_->setValue(initial_.spacing);
    keepNext_->setChecked(initial_.keepNext);
    keepLines_->setChecked(initial_.keepLines);
    pageBreak_->setChecked(initial_.pageBreak);
    // Read back what the boxes show, so a value they round counts as unchanged.
    initial_.left = left_->value();
    initial_.right = right_->value();
    initial_.first = first_->value();
    initial_.before = before_->value();
    initial_.after = after_->value();
    initial_.spacing = spacing_->value();

    auto* indents = new QGroupBox("缩进", this);
    auto* fi = new QFormLayout(indents);
    fi->addRow("左侧：", left_);
    fi->addRow("右侧：", right_);
    fi->addRow("首行：", first_);
    auto* spacing = new QGroupBox("间距", this);
    auto* fs = new QFormLayout(spacing);
    fs->addRow("段前：", before_);
    fs->addRow("段后：", after_);
    fs->addRow("行距：", rule_);
    fs->addRow("设置值：", spacing_);
    auto* top = new QFormLayout;
    top->addRow("对齐方式：", alignment_);
    auto* pagination = new QHBoxLayout;
    for (QCheckBox* c : {keepNext_, keepLines_, pageBreak_}) pagination->addWidget(c);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(indents);
    layout->addWidget(spacing);
    layout->addLayout(pagination);
    layout->addWidget(okCancel(this));
    // The value box is enabled only for 最小值, 固定值 and 多倍行距 (indexes 3 to 5).
    auto ruleChanged = [this](int rule) { spacing_->setEnabled(rule >= 3); };
    connect(rule_, &QComboBox::currentIndexChanged, this, ruleChanged);
    // Called once directly, so the enabled state matches the loaded rule before any change signal
    // fires.
    ruleChanged(rule_->currentIndex());
}

void StyleParagraphDialog::accept() {
    auto setInt = [this](const char* name, int v) { SetProp(format_, name, wp::Variant(std::int32_t(v))); };
    auto setReal = [this](const char* name, double v) { SetProp(format_, name, wp::Variant(v)); };
    if (alignment_->currentIndex() != initial_.alignment) setInt("Alignment", alignment_->currentIndex());
    if (left_->value() != initial_.left) setReal("CharacterUnitLeftIndent", left_->value());
    if (right_->value() != initial_.right) setReal("CharacterUnitRightIndent", right_->value());
    if (first_->value() != initial_.first) setReal("CharacterUnitFirstLineIndent", first_->value());
    if (before_->value() != initial_.before) setReal("SpaceBefore", before_->value());
    if (after_->value() != initial_.after) setReal("SpaceAfter", after_->value());
    // Switching to a measured or multiple rule writes the current value even if it was not edited.
    // Switching to rules 0 to 2 writes only the rule.
    const bool ruleChanged = rule_->currentIndex() != initial_.rule;
    if (ruleChanged) setInt("LineSpacingRule", rule_->currentIndex());
    // A measured rule takes the value in points; a multiple as lines of 12 points.
    if (rule_->currentIndex() >= 3 && (ruleChanged || spacing_->value() != initial_.spacing))
        setReal("LineSpacing", spacing_->value());
    // The pagination switches are written as -1 for on and 0 for off, unlike the font effects,
    // which use 1 for on.
    if (keepNext_->isChecked() != initial_.keepNext) setInt("KeepWithNext", keepNext_->isChecked() ? -1 : 0);
    if (keepLines_->isChecked() != initial_.keepLines) setInt("KeepTogether", keepLines_->isChecked() ? -1 : 0);
    if (pageBreak_->isChecked() != initial_.pageBreak) setInt("PageBreakBefore", pageBreak_->isChecked() ? -1 : 0);
    QDialog::accept();
}

// ---------------------------------------------------------------- page setup

PageSetupDialog::PageSetupDialog(const word::PageSetup& s, QWidget* parent) : QDialog(parent) {
    setObjectName("PageSetupDialog");
    setWindowTitle("页面设置");
    paper_ = new QComboBox(this);
    paper_->setObjectName("paper");
    for (const Paper& p : kPapers) paper_->addItem(QString::fromUtf8(p.name));
    paper_->addItem("自定义");
    orientation_ = new QComboBox(this);
    orientation_->setObjectName("orientation");
    orientation_->addItems({"纵向", "横向"});
    // Every centimetre box steps by 0.1 and shows two decimals. The paper boxes allow up to 55.87
    // cm and the margin boxes up to 20 cm.
    auto cm = [this](const char* name, double max) {
        QDoubleSpinBox* b = spin(this, 0, max, 0.1, 2, " 厘米");
        b->setObjectName(name);
        return b;
    };
    width_ = cm("width", 55.87);
    height_ = cm("height", 55.87);
    // Width and height have a minimum of 1 cm, so a smaller page size cannot be entered.
    width_->setMinimum(1);
    height_->setMinimum(1);
    top_ = cm("top", 20);
    bottom_ = cm("bottom", 20);
    left_ = cm("left", 20);
    right_ = cm("right", 20);
    header_ = cm("header", 20);
    footer_ = cm("footer", 20);
    gutter_ = cm("gutter", 20);

    // updating_ blocks sizeEdited while the boxes are filled, and sizeEdited then runs once to
    // pick the paper and orientation from the loaded size. The orientation set from s.landscape()
    // is overwritten by what w > h gives. The valueChanged connections are made only later in this
    // constructor.
    updating_ = true;
    auto set = [](QDoubleSpinBox* b, int twips) { b->setValue(twips / kTwipsPerCm); };
    set(width_, s.width);
    set(height_, s.height);
    set(top_, s.top);
    set(bottom_, s.bottom);
    set(left_, s.left);
    set(right_, s.right);
    set(header_, s.header);
    set(footer_, s.footer);
    set(gutter_, s.gutter);
    orientation_->setCurrentIndex(s.landscape() ? 1 : 0);
    updating_ = false;
    sizeEdited();

    auto* paperBox = new QGroupBox("纸张", this);
    auto* fp = new QFormLayout(paperBox);
    fp->addRow("纸张大小：", paper_);
    fp->addRow("方向：", orientation_);
    fp->addRow("宽度：", width_);
    fp->addRow("高度：", height_);
    auto* margins = new QGroupBox("页边距", this);
    auto* fm = new QFormLayout(margins);
    fm->addRow("上：", top_);
    fm->addRow("下：", bottom_);
    fm->addRow("左：", left_);
    fm->addRow("右：", right_);
    fm->addRow("装订线：", gutter_);
    fm->addRow("页眉距边界：", header_);
    fm->addRow("页脚距边界：", footer_);
    auto* row = new QHBoxLayout;
    row->addWidget(paperBox);
    row->addWidget(margins);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(okCancel(this));

    // activated fires only on a choice the person makes, not on setCurrentIndex. So when
    // sizeEdited picks an entry, it does not call back into paperChosen or orientationChosen.
    connect(paper_, &QComboBox::activated, this, &PageSetupDialog::paperChosen);
    connect(orientation_, &QComboBox::activated, this, &PageSetupDialog::orientationChosen);
    for (QDoubleSpinBox* b : {width_, height_})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] { sizeEdited(); });
}

// Choosing 自定义 (one past kPapers) changes nothing. A known paper fills the boxes in the current
// orientation; for A4 in 横向 that is 16838 and 11906 twips, shown as 29.70 x 21.00 cm. updating_
// stops sizeEdited from re-choosing the entry just picked.
void PageSetupDialog::paperChosen(int index) {
    if (index < 0 || index >= int(std::size(kPapers))) return;
    const Paper& p = kPapers[index];
    const bool landscape = orientation_->currentIndex() == 1;
    updating_ = true;
    width_->setValue((landscape ? p.height : p.width) / kTwipsPerCm);
    height_->setValue((landscape ? p.width : p.height) / kTwipsPerCm);
    updating_ = false;
}

// Swaps width and height only when they disagree with the chosen orientation. For 21 x 29.7 cm and
// 横向, index == 1 is true and w > h is false, so the boxes become 29.7 x 21.
void PageSetupDialog::orientationChosen(int index) {
    const double w = width_->value(), h = height_->value();
    if ((index == 1) == (w > h)) return;
    updating_ = true;
    width_->setValue(h);
    height_->setValue(w);
    updating_ = false;
}

// Converts the boxes back to twips and looks for a paper within 12 twips in either orientation.
// With no match, found stays one past the list, which is the 自定义 entry. For example, B5's 10319
// twips shows as 18.20 cm and reads back as 10318, which is inside the tolerance.
void PageSetupDialog::sizeEdited() {
    if (updating_) return;
    const int w = int(std::lround(width_->value() * kTwipsPerCm)), h = int(std::lround(height_->value() * kTwipsPerCm));
    int found = int(std::size(kPapers));
    for (int i = 0; i < int(std::size(kPapers)); ++i) {
        const Paper& p = kPapers[i];
        // Two hundredths of a centimetre either way: the boxes round.
        auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
        if ((near(w, p.width) && near(h, p.height)) || (near(w, p.height) && near(h, p.width))) found = i;
    }
    paper_->setCurrentIndex(found);
    // Orientation is derived from the sizes each time; equal sides count as 纵向.
    orientation_->setCurrentIndex(w > h ? 1 : 0);
}

word::PageSetup PageSetupDialog::setup() const {
    auto tw = [](const QDoubleSpinBox* b) { return int(std::lround(b->value() * kTwipsPerCm)); };
    word::PageSetup s;
    // A known paper keeps its exact size; the boxes hold it only to 0.01 cm.
    const int paper = paper_->currentIndex();
    // Landscape swaps the portrait pair, so A4 in 横向 gives 16838 x 11906. Every margin always goes
    // through its centimetre box and lround.
    if (paper >= 0 && paper < int(std::size(kPapers))) {
        const bool landscape = orientation_->currentIndex() == 1;
        s.width = landscape ? kPapers[paper].height : kPapers[paper].width;
        s.height = landscape ? kPapers[paper].width : kPapers[paper].height;
    } else {
        s.width = tw(width_);
        s.height = tw(height_);
    }
    s.top = tw(top_);
    s.bottom = tw(bottom_);
    s.left = tw(left_);
    s.right = tw(right_);
    s.header = tw(header_);
    s.footer = tw(footer_);
    s.gutter = tw(gutter_);
    return s;
}

// ---------------------------------------------------------------- page numbers

namespace {
// Each pair is the label shown and the format name stored as item data. format() returns the data,
// so only these names, or an unknown one loaded at open, come back.
const std::vector<std::pair<const char*, const char*>> kPageNumberFormats = {
    {"1, 2, 3, …", "decimal"},       {"-1-, -2-, -3-, …", "numberInDash"}, {"a, b, c, …", "lowerLetter"},
    {"A, B, C, …", "upperLetter"},   {"i, ii, iii, …", "lowerRoman"},      {"I, II, III, …", "upperRoman"},
    {"一, 二, 三, …", "chineseCounting"}};
}

PageNumberDialog::PageNumberDialog(const word::PageNumberFormat& f, QWidget* parent) : QDialog(parent) {
    setObjectName("PageNumberDialog");
    setWindowTitle("页码格式");
    format_ = new QComboBox(this);
    format_->setObjectName("format");
    for (const auto& [label, value] : kPageNumberFormats) format_->addItem(QString::fromUtf8(label), QString(value));
    // A format name missing from the list is added with itself as the label, so opening and
    // accepting without a change returns the same name.
    int i = format_->findData(QString::fromStdString(f.format));
    if (i < 0) {
        format_->addItem(QString::fromStdString(f.format), QString::fromStdString(f.format));
        i = format_->count() - 1;
    }
    format_->setCurrentIndex(i);
    continues_ = new QCheckBox("续前节", this);
    continues_->setObjectName("continues");
    start_ = new QSpinBox(this);
    start_->setObjectName("start");
    start_->setRange(1, 9999);
    // A start of 0 or below means numbering continues from the previous section. The box then
    // shows 1 and is disabled, and 续前节 is ticked.
    start_->setValue(f.start > 0 ? f.start : 1);
    continues_->setChecked(f.start <= 0);
    start_->setEnabled(f.start > 0);
    connect(continues_, &QCheckBox::toggled, start_, [this](bool on) { start_->setEnabled(!on); });

    auto* form = new QFormLayout;
    form->addRow("编号格式：", format_);
    form->addRow("页码编排：", continues_);
    form->addRow("起始页码：", start_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

word::PageNumberFormat PageNumberDialog::format() const {
    word::PageNumberFormat f;
    f.format = format_->currentData().toString().toStdString();
    // When 续前节 is ticked, start is 0 whatever the box holds, the same encoding the constructor
    // reads.
    f.start = continues_->isChecked() ? 0 : start_->value();
    return f;
}

} // namespace bb::shell

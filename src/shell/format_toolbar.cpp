/*
 * The formatting tool bar turns its widgets' actions into LibreOffice dispatch commands (".uno:"
 * names with compact JSON arguments) and hands them to the send_ callback. State messages come
 * back through applyState, which sets the buttons, font, size and style widgets. While it does so,
 * applying_ is raised, and sendCommand drops any command raised in that time, so widget signals
 * fired by those updates are not echoed back. The style list is filled by setStyles, for which
 * stylesOfTemplate reads a template's paragraph styles. Find/replace, table and picture open this
 * bar's own dialogs instead of sending their commands directly.
 */
#include "shell/format_toolbar.h"

#include "platform/wordproc/package.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>

#include <algorithm>
#include <map>

namespace bb::shell {

namespace {

// Chinese font sizes as Word names them, in points.
const std::vector<std::pair<QString, double>>& sizeNames() {
    // Sizes run from largest to smallest, and each point value occurs once, so name to points and
    // points to name both have a single answer.
    static const std::vector<std::pair<QString, double>> names = {
        {"初号", 42}, {"小初", 36}, {"一号", 26}, {"小一", 24}, {"二号", 22}, {"小二", 18}, {"三号", 16},
        {"小三", 15}, {"四号", 14}, {"小四", 12}, {"五号", 10.5}, {"小五", 9}, {"六号", 7.5}, {"小六", 6.5},
        {"七号", 5.5}, {"八号", 5}};
    return names;
}

// Shows a size by its Chinese name on an exact match, else as a number: 12 gives "小四", 11 gives
// "11". The exact comparison works for the halves because 10.5, 7.5, 6.5 and 5.5 are exact
// doubles.
QString sizeText(double points) {
    for (auto& [name, pt] : sizeNames())
        if (pt == points) return name;
    return QString::number(points);
}

// LibreOffice's JSON for one argument.
QJsonObject arg(const char* type, const QJsonValue& value) { return QJsonObject{{"type", type}, {"value", value}}; }
// Compact JSON is the form sendCommand passes on as its argument text.
std::string json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// Word's names of the built-in paragraph styles: what LibreOffice calls them
// once the document is loaded, and the Chinese name shown.
struct BuiltIn {
    const char* office;
    const char* chinese;
};
// Keyed by the exact w:name value found in styles.xml, so a name differing only in case is not
// found and is listed under its own name.
const std::map<std::string, BuiltIn>& builtIns() {
    static const std::map<std::string, BuiltIn> names = {
        {"Normal", {"Standard", "正文"}},        {"Body Text", {"Text body", "正文文本"}},
        {"Title", {"Title", "标题"}},           {"Subtitle", {"Subtitle", "副标题"}},
        {"Plain Text", {"Preformatted Text", "纯文本"}}, {"header", {"Header", "页眉"}},
        {"footer", {"Footer", "页脚"}},          {"List Paragraph", {"List Paragraph", "列表段落"}},
        {"caption", {"Caption", "题注"}},        {"Table Text", {"Table Text", "表格文字"}}};
    return names;
}

} // namespace

FormatToolBar::FormatToolBar(QWidget* parent) : QToolBar("格式", parent) {
    setObjectName("formatbar");
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);

    styles_ = new QComboBox(this);
    styles_->setObjectName("styleList");
    styles_->setMinimumWidth(110);
    styles_->setToolTip("样式");
    addWidget(styles_);
    // activated fires only on a user's choice, not on setCurrentIndex from applyState. The item
    // data holds the name LibreOffice uses, and an item without data sends nothing.
    connect(styles_, &QComboBox::activated, this, [this](int i) {
        const QString name = styles_->itemData(i).toString();
        if (name.isEmpty()) return;
        sendCommand(".uno:StyleApply", json({{"Style", arg("string", name)},
                                             {"FamilyName", arg("string", "ParagraphStyles")}}));
    });

    font_ = new QFontComboBox(this);
    font_->setObjectName("fontName");
    font_->setToolTip("字体");
    font_->setMaximumWidth(150);
    addWidget(font_);
    // currentFontChanged also fires when applyState calls setCurrentFont, hence the early return
    // while applying_.
    connect(font_, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (applying_) return;
        sendCommand(".uno:CharFontName", json({{"CharFontName.FamilyName", arg("string", f.family())}}));
    });

    size_ = new QComboBox(this);
    size_->setObjectName("fontSize");
    size_->setEditable(true);
    size_->setToolTip("字号");
    size_->setMinimumContentsLength(4);
    for (auto& [name, pt] : sizeNames()) size_->addItem(name);
    for (int pt : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) size_->addItem(QString::number(pt));
    addWidget(size_);
    // A chosen or typed text is read as a size name first, then as a number: "小四" gives 12, "11"
    // gives 11. Text that is neither gives 0, which is ignored, as is any value above 1638.
    connect(size_, &QComboBox::textActivated, this, [this](const QString& text) {
        double pt = pointsOfSizeName(text);
        if (pt <= 0) pt = text.toDouble();
        if (pt <= 0 || pt > 1638) return;
        sendCommand(".uno:FontHeight", json({{"FontHeight.Height", arg("float", pt)}}));
    });
    addSeparator();

    // Checkable actions take on/off state from applyState. The others are only enabled or
    // disabled.
    addCommand("加粗", ".uno:Bold", true)->setShortcut(QKeySequence("Ctrl+B"));
    addCommand("倾斜", ".uno:Italic", true)->setShortcut(QKeySequence("Ctrl+I"));
    addCommand("下划线", ".uno:Underline", true)->setShortcut(QKeySequence("Ctrl+U"));
    addSeparator();
    addCommand("左对齐", ".uno:LeftPara", true);
    addCommand("居中", ".uno:CenterPara", true);
    addCommand("右对齐", ".uno:RightPara", true);
    addCommand("两端对齐", ".uno:JustifyPara", true);
    addSeparator();
    addCommand("编号", ".uno:DefaultNumbering", true);
    addCommand("项目符号", ".uno:DefaultBullet", true);
    addCommand("减少缩进", ".uno:DecrementIndent", false);
    addCommand("增加缩进", ".uno:IncrementIndent", false);
    addSeparator();
    addCommand("撤销", ".uno:Undo", false)->setShortcut(QKeySequence("Ctrl+Z"));
    addCommand("恢复", ".uno:Redo", false)->setShortcut(QKeySequence("Ctrl+Y"));
    addSeparator();
    // These would open LibreOffice's dialogs: ours ask instead.
    QAction* find = addCommand("查找替换", ".uno:SearchDialog", false);
    find->setShortcut(QKeySequence("Ctrl+H"));
    // addCommand connected triggered to sendCommand. Dropping every receiver removes that, so only
    // the dialog runs, while the action stays in actions_ under its command name, and applyState
    // can still disable it.
    disconnect(find, &QAction::triggered, nullptr, nullptr);
    connect(find, &QAction::triggered, this, &FormatToolBar::askFindReplace);
    QAction* table = addCommand("插入表格", ".uno:InsertTable", false);
    disconnect(table, &QAction::triggered, nullptr, nullptr);
    connect(table, &QAction::triggered, this, &FormatToolBar::askTable);
    QAction* picture = addCommand("图片", ".uno:InsertGraphic", false);
    disconnect(picture, &QAction::triggered, nullptr, nullptr);
    connect(picture, &QAction::triggered, this, &FormatToolBar::askPicture);
    addCommand("分页符", ".uno:InsertPagebreak", false)->setShortcut(QKeySequence("Ctrl+Return"));
    // Each shortcut then fires only while the tool bar or one of its children has focus.
    for (QAction* a : actions()) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

// The command becomes the object name and the key in actions_, which is how applyState finds the
// action for a state message.
QAction* FormatToolBar::addCommand(const QString& text, const std::string& command, bool checkable) {
    QAction* a = addAction(text);
    a->setObjectName(QString::fromStdString(command));
    a->setCheckable(checkable);
    connect(a, &QAction::triggered, this, [this, command] { sendCommand(command); });
    actions_.insert(command, a);
    return a;
}

// With no send_ attached, every command is dropped without notice.
void FormatToolBar::sendCommand(const std::string& command, const std::string& jsonArgs) {
    if (applying_ || !send_) return;
    send_(command, jsonArgs);
}

// Each item shows the Chinese or template name and keeps the LibreOffice name as its data. The
// selection is reset by the clear.
void FormatToolBar::setStyles(const std::vector<std::pair<std::string, std::string>>& styles) {
    styles_->clear();
    for (auto& [name, shown] : styles) styles_->addItem(QString::fromStdString(shown), QString::fromStdString(name));
}

// Reads the template's paragraph styles and returns pairs of LibreOffice name and shown name,
// ordered 正文, 正文文本, the headings, then all others in file order. If reading fails partway, the
// styles gathered before the failure are still returned.
std::vector<std::pair<std::string, std::string>> FormatToolBar::stylesOfTemplate(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> first, headings, rest;
    try {
        wp::Package pkg = wp::Package::openFile(path);
        for (auto s : pkg.xml("word/styles.xml").select_nodes("//w:style[@w:type='paragraph']")) {
            const std::string name = s.node().child("w:name").attribute("w:val").as_string();
            if (name.empty()) continue;
            // rfind at 0 is a prefix test; "heading " has 8 characters, so "heading 2" gives
            // ("Heading 2", "标题 2") and "toc 1" gives ("Contents 1", "目录 1").
            if (name.rfind("heading ", 0) == 0) {
                const std::string level = name.substr(8);
                headings.push_back({"Heading " + level, "标题 " + level});
            } else if (name.rfind("toc ", 0) == 0) {
                rest.push_back({"Contents " + name.substr(4), "目录 " + name.substr(4)});
            } else if (auto it = builtIns().find(name); it != builtIns().end()) {
                // Only Normal and Body Text go to the front list. Other built-ins join the rest
                // under their mapped names, and unknown styles keep their own name on both sides.
                auto& list = name == "Normal" || name == "Body Text" ? first : rest;
                list.push_back({it->second.office, it->second.chinese});
            } else {
                rest.push_back({name, name});
            }
        }
    } catch (const std::exception&) {
        // A template that cannot be read offers no styles.
    }
    // 正文 (Word's Normal) first, then 正文文本.
    std::stable_partition(first.begin(), first.end(), [](auto& s) { return s.first == "Standard"; });
    first.insert(first.end(), headings.begin(), headings.end());
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// 0 for any text that is not a size name, which the caller reads as "try it as a number".
double FormatToolBar::pointsOfSizeName(const QString& name) {
    for (auto& [n, pt] : sizeNames())
        if (n == name) return pt;
    return 0;
}

// Takes either JSON with commandName and state, or "command=value" text: ".uno:Bold=true" checks
// Bold and ".uno:Bold=disabled" disables it. Text with no '=' is ignored. JSON booleans become
// "true" or "false" so both forms compare alike.
void FormatToolBar::applyState(const std::string& stateText) {
    QString command, value;
    const QString text = QString::fromStdString(stateText);
    if (text.startsWith('{')) {
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        command = o.value("commandName").toString();
        const QJsonValue v = o.value("state");
        value = v.isBool() ? (v.toBool() ? "true" : "false") : v.toVariant().toString();
    } else {
        const int eq = text.indexOf('=');
        if (eq < 0) return;
        command = text.left(eq);
        value = text.mid(eq + 1);
    }
    // Every widget update below runs under applying_. A command with no matching action or widget
    // changes nothing.
    applying_ = true;
    const std::string key = command.toStdString();
    if (QAction* a = actions_.value(key, nullptr)) {
        if (value == "disabled") {
            a->setEnabled(false);
        } else {
            a->setEnabled(true);
            if (a->isCheckable()) a->setChecked(value == "true");
        }
    } else if (key == ".uno:CharFontName") {
        if (!value.isEmpty()) {
            font_->setCurrentFont(QFont(value));
            // The name the document uses (宋体, Times New Roman), not the face it maps to here.
            font_->setEditText(value);
        }
    } else if (key == ".uno:FontHeight") {
        const double pt = value.toDouble();
        // "12" shows "小四", and 0 or text that is not a number clears the field.
        size_->setCurrentText(pt > 0 ? sizeText(pt) : QString());
    } else if (key == ".uno:StyleApply") {
        // Matches by LibreOffice name first, then by shown text. With no match the selection is
        // cleared, so no earlier style stays shown.
        int i = styles_->findData(value);
        if (i < 0) i = styles_->findText(value);
        if (i >= 0) styles_->setCurrentIndex(i);
        else styles_->setCurrentIndex(-1);
    }
    applying_ = false;
}

// Searches forward from the document's current position, so repeated clicks step through the
// matches.
void FormatToolBar::findNext(const QString& text) {
    sendCommand(".uno:ExecuteSearch", json({{"SearchItem.SearchString", arg("string", text)},
                                            {"SearchItem.Backward", arg("boolean", false)},
                                            {"SearchItem.Command", arg("long", 0)}}));
}

// Differs from findNext by the replacement string and the Command value, and sets no direction.
void FormatToolBar::replaceAll(const QString& text, const QString& replacement) {
    sendCommand(".uno:ExecuteSearch", json({{"SearchItem.SearchString", arg("string", text)},
                                            {"SearchItem.ReplaceString", arg("string", replacement)},
                                            {"SearchItem.Command", arg("long", 3)}}));
}

// Rows and columns are sent as short values, well within the ranges askTable allows.
void FormatToolBar::insertTable(int rows, int columns) {
    sendCommand(".uno:InsertTable", json({{"Rows", arg("short", rows)}, {"Columns", arg("short", columns)}}));
}

void FormatToolBar::insertPicture(const QString& file) {
    sendCommand(".uno:InsertGraphic",
                json({{"FileName", arg("string", QUrl::fromLocalFile(file).toString())}}));
}

// The modal dialog stays open across any number of finds and replacements. An empty search field
// makes both buttons do nothing, and "关闭" rejects it.
void FormatToolBar::askFindReplace() {
    QDialog dialog(this);
    dialog.setObjectName("FindReplaceDialog");
    dialog.setWindowTitle("查找和替换");
    auto* form = new QFormLayout(&dialog);
    auto* what = new QLineEdit(&dialog);
    auto* with = new QLineEdit(&dialog);
    form->addRow("查找内容：", what);
    form->addRow("替换为：", with);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* next = buttons->addButton("查找下一处", QDialogButtonBox::ActionRole);
    QPushButton* all = buttons->addButton("全部替换", QDialogButtonBox::ActionRole);
    buttons->addButton("关闭", QDialogButtonBox::RejectRole);
    connect(next, &QPushButton::clicked, &dialog, [this, what] {
        if (!what->text().isEmpty()) findNext(what->text());
    });
    connect(all, &QPushButton::clicked, &dialog, [this, what, with] {
        if (!what->text().isEmpty()) replaceAll(what->text(), with->text());
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    dialog.exec();
}

// Defaults to 2 columns by 2 rows, with 1–63 columns and 1–999 rows. Cancel inserts nothing, and
// the form's column-first order is swapped back for insertTable.
void FormatToolBar::askTable() {
    QDialog dialog(this);
    dialog.setObjectName("InsertTableDialog");
    dialog.setWindowTitle("插入表格");
    auto* form = new QFormLayout(&dialog);
    auto* columns = new QSpinBox(&dialog);
    columns->setRange(1, 63);
    columns->setValue(2);
    auto* rows = new QSpinBox(&dialog);
    rows->setRange(1, 999);
    rows->setValue(2);
    form->addRow("列数：", columns);
    form->addRow("行数：", rows);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton("确定", QDialogButtonBox::AcceptRole);
    buttons->addButton("取消", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() == QDialog::Accepted) insertTable(rows->value(), columns->value());
}

// A cancelled file dialog returns an empty name, so nothing is inserted.
void FormatToolBar::askPicture() {
    const QString file = QFileDialog::getOpenFileName(this, "插入图片", QString(),
                                                      "图片 (*.png *.jpg *.jpeg *.bmp *.gif *.emf *.wmf)");
    if (!file.isEmpty()) insertPicture(file);
}

} // namespace bb::shell

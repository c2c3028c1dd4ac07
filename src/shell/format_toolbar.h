// The formatting tool bar of editing mode: paragraph styles of the style set
// (by their Chinese names), font family and size, bold, italic, underline,
// alignment, numbering and bullets, indent, undo and redo, find and replace,
// insert table, picture and page break. Each control sends a command of the
// word processor (".uno:Bold", with its arguments as LibreOffice's JSON) to
// the document view; the checks, lists and enabled states follow the view's
// command-state events. Where LibreOffice would open a dialog of its own
// (find and replace, table, picture), the bar shows ours and sends the
// command with the answers, so no dialog of the word processor ever waits
// unseen.
#pragma once

#include <QHash>
#include <QToolBar>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QFontComboBox;

namespace bb::shell {

class FormatToolBar : public QToolBar {
    Q_OBJECT
public:
    // Sends one command with its JSON arguments (may be empty) to the view.
    using Sender = std::function<void(const std::string& command, const std::string& json)>;

    explicit FormatToolBar(QWidget* parent = nullptr);

    void setSender(Sender sender) { send_ = std::move(sender); }
    // The paragraph styles offered: (style name as the document knows it, name shown).
    void setStyles(const std::vector<std::pair<std::string, std::string>>& styles);
    // The paragraph styles of a style set's template, with the Chinese names
    // of the built-in ones; headings in order, then the rest.
    static std::vector<std::pair<std::string, std::string>> stylesOfTemplate(const std::string& path);

    // A command-state event of the view: ".uno:Bold=true" or LibreOffice's
    // JSON ({"commandName": ".uno:Undo", "state": "disabled"}).
    void applyState(const std::string& state);

    // The action of a command (".uno:Bold"), none for those the bar lacks.
    QAction* action(const std::string& command) const { return actions_.value(command, nullptr); }
    QComboBox* styleList() const { return styles_; }
    QFontComboBox* fontFamily() const { return font_; }
    QComboBox* fontSize() const { return size_; }

    // Font sizes by their Chinese names ("五号" = 10.5 pt); 0 for other text.
    static double pointsOfSizeName(const QString& name);

    // Our dialogs' answers turned into commands (the dialogs call these).
    void findNext(const QString& text);
    void replaceAll(const QString& text, const QString& replacement);
    void insertTable(int rows, int columns);
    void insertPicture(const QString& file);

private:
    QAction* addCommand(const QString& text, const std::string& command, bool checkable);
    void sendCommand(const std::string& command, const std::string& json = {});
    void askFindReplace();
    void askTable();
    void askPicture();

    Sender send_;
    QHash<std::string, QAction*> actions_;
    QComboBox* styles_ = nullptr;
    QFontComboBox* font_ = nullptr;
    QComboBox* size_ = nullptr;
    bool applying_ = false;  // a state being shown must not send commands back
};

} // namespace bb::shell

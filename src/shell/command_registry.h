// Every command of the main window as one named action: its caption, its
// shortcut, what it does and the rule that says when it is offered. Menus,
// context menus and buttons are built from the same actions, so a command is
// defined once. A rule is evaluated when a menu opens; a guarded command also
// checks its rule when a shortcut fires it.
#pragma once

#include "shell/menu_rules.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QMenu;
class QWidget;

namespace bb::shell {

class CommandRegistry : public QObject {
    Q_OBJECT
public:
    explicit CommandRegistry(QObject* parent = nullptr);

    struct Spec {
        QString id;                 // "library.cut"
        QString text;               // "剪切"
        std::function<void()> run;
        QKeySequence shortcut = {};
        std::function<CommandState()> rule = {}; // none: always offered
        bool guarded = false;        // a shortcut acts only while the rule offers it
    };
    QAction* add(Spec spec);
    QAction* action(const QString& id) const;
    bool has(const QString& id) const { return commands_.contains(id); }
    CommandState state(const QString& id) const;
    // Runs the command as its menu entry or shortcut would.
    void trigger(const QString& id);

    // Shortcuts of these commands act while `widget` (or a child) has the focus.
    void attachShortcuts(QWidget* widget, const QStringList& ids);
    // Fills a menu with the commands the rules offer now ("-" = separator).
    void fillMenu(QMenu* menu, const QStringList& ids);
    // A button that runs the command, with a caption of its own.
    void bindButton(QAbstractButton* button, const QString& id);

private:
    struct Command {
        QAction* action = nullptr;
        std::function<void()> run;
        std::function<CommandState()> rule;
        bool guarded = false;
    };
    QHash<QString, Command> commands_;
};

} // namespace bb::shell

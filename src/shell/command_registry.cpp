/*
 * Keeps each command as a QAction owned by the registry and keyed by its id, together with its run
 * function, its rule and its guard flag. Every way of firing a command (the action's triggered
 * signal, a bound button or a direct call) goes through trigger, which looks the id up again, so a
 * guarded command checks its rule at that moment. fillMenu evaluates the rules while it builds a
 * menu and disables some entries, then enables them all again when the menu hides, so the shared
 * actions' shortcuts still fire.
 */
#include "shell/command_registry.h"

#include <QAbstractButton>
#include <QMenu>
#include <QWidget>

namespace bb::shell {

CommandRegistry::CommandRegistry(QObject* parent) : QObject(parent) {}

QAction* CommandRegistry::add(Spec spec) {
    auto* action = new QAction(spec.text, this);
    action->setObjectName(spec.id);
    if (!spec.shortcut.isEmpty()) {
        action->setShortcut(spec.shortcut);
        // With this context the shortcut fires only while a widget given the action by
        // attachShortcuts, or one of its children, has the focus.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    const QString id = spec.id;
    // The id is copied out before the lambda captures it, because spec is moved from on the next
    // line.
    connect(action, &QAction::triggered, this, [this, id] { trigger(id); });
    commands_.insert(id, Command{action, std::move(spec.run), std::move(spec.rule), spec.guarded});
    return action;
}

QAction* CommandRegistry::action(const QString& id) const {
    auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : it->action;
}

CommandState CommandRegistry::state(const QString& id) const {
    auto it = commands_.find(id);
    // An unknown id is neither visible nor enabled; a command without a rule gets a
    // default-constructed CommandState.
    if (it == commands_.end()) return {false, false};
    return it->rule ? it->rule() : CommandState{};
}

void CommandRegistry::trigger(const QString& id) {
    auto it = commands_.find(id);
    if (it == commands_.end() || !it->run) return;
    if (it->guarded && !state(id).acts()) return;
    // The copy keeps the function alive if the command inserts into commands_, which can rehash
    // the table and invalidate it.
    auto run = it->run; // the command may change the registry's entries
    run();
}

void CommandRegistry::attachShortcuts(QWidget* widget, const QStringList& ids) {
    for (const QString& id : ids)
        if (QAction* a = action(id); a && !a->shortcut().isEmpty()) widget->addAction(a);
}

void CommandRegistry::fillMenu(QMenu* menu, const QStringList& ids) {
    menu->clear();
    bool pendingSeparator = false;
    for (const QString& id : ids) {
        if (id == "-") {
            // A separator is only remembered when the menu already has entries, and it is added
            // just before the next visible entry. For ids {"-","a","-","-","b","-"} the menu
            // becomes a, separator, b.
            pendingSeparator = !menu->actions().isEmpty();
            continue;
        }
        QAction* a = action(id);
        if (!a) continue;
        const CommandState s = state(id);
        if (!s.visible) continue;
        if (pendingSeparator) menu->addSeparator();
        pendingSeparator = false;
        a->setEnabled(s.enabled);
        menu->addAction(a);
    }
    // Shortcuts must keep working after the menu closed with an entry disabled.
    connect(menu, &QMenu::aboutToHide, this, [this, ids] {
        for (const QString& id : ids)
            if (QAction* a = action(id)) a->setEnabled(true);
    }, Qt::SingleShotConnection);
}

void CommandRegistry::bindButton(QAbstractButton* button, const QString& id) {
    connect(button, &QAbstractButton::clicked, this, [this, id] { trigger(id); });
}

} // namespace bb::shell

/*
 * Builds the main window's menu bar, toolbars and keyboard shortcuts from tables, and leads a menu
 * click, a tool click or a key press to the command stored under the menu item's name. Item states
 * follow a menu rule supplied by the owner, which runs when a top menu is about to show and again
 * before a shortcut is carried out. Commands listed as pending stay disabled and are not run. The
 * name-keyed maps filled while building are what the later look-ups, dispatch and enabling helpers
 * share.
 */
#include "mainwindow/MainMenus.h"

#include "platform/ErrorReporter.h"
#include "shared/ToolWindowCommands.h"

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QToolBar>
#include <utility>

MainMenus::MainMenus(QMainWindow& window, QMdiArea& area, const QList<Entry>& entries, const QList<Bar>& bars,
                     MenuRule rule)
    : QObject(&window), m_window(window), m_area(area), m_rule(std::move(rule)) {
    // The order matters: the toolbars copy the enabled state of items already in m_items, and the
    // shortcuts are made from the m_itemKeys that buildMenus fills.
    buildMenus(entries);
    buildToolbars(bars);
    buildShortcuts();
}

// The list is fetched once, at the first call, and kept for the rest of the run; a later change in
// what is unavailable would not be seen here.
const QStringList& MainMenus::pendingCommands() {
    static const QStringList all = ToolWindowCommands::unavailable();
    return all;
}

// ---- building ---------------------------------------------------------------------------------

void MainMenus::buildMenus(const QList<Entry>& entries) {
    // parents[d] is the menu that takes entries of depth d, so a parent must come before its
    // children in the table. A top menu sets parents[1]; a submenu at depth 1 sets parents[2], and
    // the depth 2 items after it land there. Slot 0 stays unused because depth 0 goes to the menu
    // bar, and a submenu may not sit deeper than depth 1.
    QMenu* parents[3] = {};
    for (const Entry& e : entries) {
        QAction* action = nullptr;
        if (e.depth == 0) {
            QMenu* m = m_window.menuBar()->addMenu(e.caption);
            m->setObjectName(e.name);
            action = m->menuAction();
            parents[1] = m;
            m_menus.insert(e.name, m);
            m_topMenus << m;
            // The rule is hooked to top menus alone, so it has to settle the items of their
            // submenus at the same time.
            connect(m, &QMenu::aboutToShow, this, [this, m] { applyMenuRule(m); });
        } else if (e.separator) {
            action = parents[e.depth]->addSeparator();
        } else if (e.submenu) {
            QMenu* m = parents[e.depth]->addMenu(e.caption);
            m->setObjectName(e.name);
            action = m->menuAction();
            parents[e.depth + 1] = m;
            m_menus.insert(e.name, m);
        } else {
            action = parents[e.depth]->addAction(e.caption);
            if (!e.keys.isEmpty()) {
                // The key is written into the item's text (the menu shows it after the tab) and
                // registered once, by the frame (buildShortcuts). A second registration on the
                // item made the key ambiguous once a menu had been used, and then it did nothing.
                action->setText(action->text() + u'\t' + e.keys.toString(QKeySequence::NativeText));
                m_itemKeys.insert(e.name, e.keys);
            }
            if (e.checkable)
                action->setCheckable(true);
            action->setChecked(e.checked);
            connect(action, &QAction::triggered, this,
                    [this, action](bool checked) { runMenuCommand(action, checked); });
        }
        // An entry without a name, such as a plain separator, enters none of the maps below and
        // cannot be found or enabled by name later.
        if (e.name.isEmpty())
            continue;
        action->setObjectName(e.name);
        action->setVisible(e.visible);
        action->setEnabled(e.enabled && !isPendingCommand(e.name));
        m_items.insert(e.name, action);
        if (e.command)
            m_commands.insert(e.name, e.command);
        m_menuOrder << e.name;
    }
    // Connected after the rule's own connection, so for a top-level menu the rule has already run
    // when the window list is rebuilt.
    if (QMenu* windowMenu = m_menus.value(QStringLiteral("mnuWindow")))
        connect(windowMenu, &QMenu::aboutToShow, this, &MainMenus::updateWindowMenu);
}

void MainMenus::buildToolbars(const QList<Bar>& bars) {
    for (const Bar& b : bars) {
        QToolBar* bar = m_window.addToolBar(b.caption);
        bar->setObjectName(b.name);
        m_bars.insert(b.name, bar);
        for (const Tool& t : b.tools) {
            // An empty key in the table stands for a separator.
            if (t.key.isEmpty()) {
                bar->addSeparator();
                continue;
            }
            QAction* tool = bar->addAction(t.icon, t.caption);
            tool->setObjectName(QStringLiteral("tool") + t.key);
            tool->setToolTip(t.tip);
            tool->setCheckable(t.checkable);
            // A tool starts as its menu item is: one whose item nothing ever enables (Undo,
            // Redo) must not look as if it did something.
            const QAction* item = m_items.value(t.command);
            // A tool whose command names no menu item starts enabled unless that command is
            // pending. This is a starting state only: later changes to the item do not reach the
            // tool, which is switched through setToolEnabled.
            tool->setEnabled((!item || item->isEnabled()) && !isPendingCommand(t.command));
            m_tools.insert(t.key, tool);
            m_toolCommands.insert(t.key, t.command);
            connect(tool, &QAction::triggered, this, [this, tool, key = t.key](bool checked) {
                // The pressed look is the program's to set (module selection), not the click's.
                if (tool->isCheckable())
                    tool->setChecked(!checked);
                // Called after the check mark is put back, so a state the command sets is not
                // overwritten.
                abMDIForm_ToolClick(key);
            });
        }
    }
}

// The shortcut carries the key sequence, not the item; dispatchShortcut finds the item when the
// key is pressed and judges its state at that moment.
void MainMenus::buildShortcuts() {
    for (auto it = m_itemKeys.cbegin(); it != m_itemKeys.cend(); ++it) {
        auto* shortcut = new QShortcut(it.value(), &m_window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, keys = it.value()] { dispatchShortcut(keys); });
        m_shortcuts << shortcut;
    }
}

// ---- look-ups ---------------------------------------------------------------------------------

QAction* MainMenus::menuItem(const QString& name) const {
    return m_items.value(name);
}

// The keys are read from this map because the QAction itself has no shortcut set; an item without
// keys gives an empty sequence.
QKeySequence MainMenus::menuItemShortcut(const QString& name) const {
    return m_itemKeys.value(name);
}

QMenu* MainMenus::menu(const QString& name) const {
    return m_menus.value(name);
}

QAction* MainMenus::tool(const QString& key) const {
    return m_tools.value(key);
}

QToolBar* MainMenus::bar(const QString& name) const {
    return m_bars.value(name);
}

QString MainMenus::toolCommand(const QString& key) const {
    return m_toolCommands.value(key);
}

// ---- dispatch ---------------------------------------------------------------------------------

void MainMenus::runMenuCommand(QAction* item, bool checked) {
    // A check mark is the program's state (module, open window, visible bar); the click itself
    // must not flip it, the command sets it.
    if (item->isCheckable())
        item->setChecked(!checked);
    const QString name = item->objectName();
    if (isPendingCommand(name))
        return;
    // An item without a command does nothing. Errors are reported under the item's name, for
    // example frmMain.mnuFileOpen_Click for mnuFileOpen.
    if (const std::function<void()> command = m_commands.value(name))
        ErrorReporter::guarded(QStringLiteral("frmMain.%1_Click").arg(name), command);
}

// Runs the command of the matching menu item without asking the menu rule or the item's own state;
// apart from pending commands, what holds a click back is the tool's own enabled state.
void MainMenus::abMDIForm_ToolClick(const QString& toolName) {
    if (!m_toolCommands.contains(toolName))
        return;
    const QString command = toolCommand(toolName);
    if (isPendingCommand(command))
        return;
    if (const std::function<void()> run = m_commands.value(command))
        ErrorReporter::guarded(QStringLiteral("frmMain.abMDIForm_ToolClick"), run);
}

// Searches each top menu and its submenus with an explicit stack; null when the item is in none of
// them, which applyMenuRule accepts.
QMenu* MainMenus::topMenuOf(QAction* item) const {
    for (QMenu* top : m_topMenus) {
        QList<QMenu*> stack{top};
        while (!stack.isEmpty()) {
            QMenu* m = stack.takeLast();
            const QList<QAction*> actions = m->actions();
            for (QAction* a : actions) {
                if (a == item)
                    return top;
                if (a->menu())
                    stack << a->menu();
            }
        }
    }
    return nullptr;
}

bool MainMenus::isReachable(QAction* item) const {
    if (!item->isVisible() || !item->isEnabled())
        return false;
    // Walk up through the submenus to the menu bar: every level must be shown and enabled.
    QAction* current = item;
    // An item in a submenu needs three passes: the first climbs to the submenu's action, the
    // second to the top menu's, and the third finds no owning menu and looks in the menu bar. The
    // limit of four ends the walk in any case.
    for (int guard = 0; guard < 4; ++guard) {
        QMenu* owner = nullptr;
        for (QMenu* m : std::as_const(m_menus)) {
            if (m->actions().contains(current)) {
                owner = m;
                break;
            }
        }
        if (!owner)
            return m_window.menuBar()->actions().contains(current);
        QAction* above = owner->menuAction();
        // A menu hidden through setMenusVisible therefore also silences the keys of the items
        // inside it.
        if (!above->isVisible() || !above->isEnabled())
            return false;
        current = above;
    }
    return false;
}

void MainMenus::applyMenuRule(QMenu* topMenu) {
    if (topMenu && m_rule)
        m_rule(topMenu->objectName());
}

// Returns true when the item was triggered, and false when no item has these keys or the item
// cannot be reached. The trigger ends in runMenuCommand, as a click does.
bool MainMenus::dispatchShortcut(const QKeySequence& keys) {
    QAction* item = nullptr;
    for (auto it = m_itemKeys.cbegin(); it != m_itemKeys.cend(); ++it) {
        if (it.value() == keys) {
            item = menuItem(it.key());
            break;
        }
    }
    if (!item)
        return false;
    // A key press opens no menu, so the states may date from the last time one was shown. The rule
    // must run before isReachable reads them.
    applyMenuRule(topMenuOf(item));
    if (!isReachable(item))
        return false;
    item->trigger();
    return true;
}

// ---- enabling helpers -------------------------------------------------------------------------

void MainMenus::setItemEnabled(const QString& name, bool enabled) {
    if (QAction* item = menuItem(name)) {
        // The property keeps what was asked for, even where a pending command holds the item
        // disabled: enabling such an item leaves the property true and isEnabled false.
        item->setProperty(kEnabledByRule, enabled);
        item->setEnabled(enabled && !isPendingCommand(name));
    }
}

void MainMenus::setToolEnabled(const QString& key, bool enabled) {
    if (QAction* t = tool(key)) {
        t->setProperty(kEnabledByRule, enabled);
        // Whether a tool is pending is decided by its command's name, not by its key.
        t->setEnabled(enabled && !isPendingCommand(toolCommand(key)));
    }
}

// Setting the mark from code emits no triggered signal, so the tool's command does not run.
void MainMenus::setToolChecked(const QString& key, bool checked) {
    if (QAction* t = tool(key))
        t->setChecked(checked);
}

bool MainMenus::itemChecked(const QString& name) const {
    QAction* item = menuItem(name);
    return item && item->isChecked();
}

// Shows or hides several menus with one new layout of a non-native bar. With five menus changed,
// the event filter swallows the notices as they come and keeps the last action named; a single
// notice for it follows. If no notice came, none is sent.
void MainMenus::setMenusVisible(const QStringList& names, bool visible) {
    QMenuBar* bar = m_window.menuBar();
    // A native bar mirrors only the item each notice names, so it is told of every change.
    const bool hold = !bar->isNativeMenuBar();
    if (hold) {
        m_holdBarChanges = true;
        m_heldBarChange = nullptr;
        bar->installEventFilter(this);
    }
    for (const QString& name : names) {
        if (QAction* item = menuItem(name))
            item->setVisible(visible);
    }
    if (!hold)
        return;
    // The filter and the flag must be gone before the notice is sent below, or eventFilter would
    // swallow that one as well.
    bar->removeEventFilter(this);
    m_holdBarChanges = false;
    if (QAction* changed = std::exchange(m_heldBarChange, nullptr)) {
        // One notice makes the bar lay out every menu again, each as it now is.
        QActionEvent notice(QEvent::ActionChanged, changed);
        QCoreApplication::sendEvent(bar, &notice);
    }
}

bool MainMenus::eventFilter(QObject* watched, QEvent* event) {
    if (m_holdBarChanges && event->type() == QEvent::ActionChanged && watched == m_window.menuBar()) {
        m_heldBarChange = static_cast<QActionEvent*>(event)->action();
        // Returning true keeps the event from the bar; other events pass through untouched.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- the Window menu's list -------------------------------------------------------------------

void MainMenus::updateWindowMenu() {
    // Not tested for null: buildMenus connects this method only when the table holds mnuWindow.
    QMenu* windowMenu = menu(QStringLiteral("mnuWindow"));
    for (QAction* a : std::as_const(m_windowListActions)) {
        // removeAction takes the action out of the menu but does not delete it; without
        // deleteLater old entries would pile up at each opening.
        windowMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> windows = m_area.subWindowList();
    if (windows.isEmpty())
        return;
    m_windowListActions << windowMenu->addSeparator();
    int number = 1;
    for (QMdiSubWindow* w : windows) {
        // The number becomes the access key: the first window reads "&1 Title", while the tenth
        // reads "&10 Title" and shares the key 1. The title is filled in last, so a percent sign
        // in it is not taken for a placeholder.
        QAction* a = windowMenu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == m_area.activeSubWindow());
        // The entries stay until the menu is next shown, and a window may be destroyed before
        // that; the guarded pointer is then null and the entry does nothing.
        QPointer<QMdiSubWindow> target = w;
        QMdiArea* area = &m_area;
        connect(a, &QAction::triggered, this, [area, target] {
            if (target)
                area->setActiveSubWindow(target);
        });
        m_windowListActions << a;
    }
}

#pragma once

#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMainWindow;
class QMdiArea;
class QMenu;
class QShortcut;
class QToolBar;

/// The main window's menu bar, its two toolbars `barStandard` and `barModules` and the keys of its
/// items, built from the window's tables; the look-ups and the enabling the window's rules use.
///
/// Commands. Every menu item is a QAction whose objectName is its control name ("mnuFileNew") and
/// whose command the window hands in with its line. A toolbar tool is a separate QAction found by
/// its key ("New") and runs the command of the menu item it names (abMDIForm_ToolClick). A command
/// whose procedure has not been built yet is listed in pendingCommands(): its item and tool stay
/// disabled whatever the rules say.
///
/// Shortcuts. The menus' enabling rules run when a menu drops down; a shortcut runs the rule of
/// its item's menu first and then fires only when the item and every menu above it are visible
/// and enabled, so a key never reaches a command the menu would not offer.
class MainMenus : public QObject {
    Q_OBJECT
public:
    /// One line of the menu bar, in menu order: depth 0 is a menu of the bar, 1 an item of that
    /// menu, 2 an item of the submenu above it.
    struct Entry {
        int depth = 0;
        /// The control name; empty for an unnamed separator.
        QString name;
        QString caption;
        /// The item's key; empty for none.
        QKeySequence keys;
        bool separator = false;
        bool submenu = false;
        bool visible = true;
        bool enabled = true;
        bool checkable = false;
        bool checked = false;
        /// The item's procedure; empty for menus and separators.
        std::function<void()> command;
    };
    /// One tool of a toolbar; an empty key is a separator.
    struct Tool {
        QString key;
        QString caption;
        QString tip;
        /// The menu item whose command the tool runs.
        QString command;
        QIcon icon;
        bool checkable = false;
    };
    struct Bar {
        QString name;
        QString caption;
        QList<Tool> tools;
    };
    /// Runs the enabling rule of a menu of the bar, by the menu's control name.
    using MenuRule = std::function<void(const QString& menu)>;

    /// Builds the menus, the bars and the keys into `window`; the Window menu lists the child
    /// windows of `area`.
    MainMenus(QMainWindow& window, QMdiArea& area, const QList<Entry>& entries, const QList<Bar>& bars,
              MenuRule rule);

    /// A menu item or a submenu's item by control name ("mnuToolsOnline", "mnuToolsUpload");
    /// a top-level menu's own action by its name ("mnuTools"). Null for an unknown name.
    QAction* menuItem(const QString& name) const;
    /// The key of a menu item ("Ctrl+N" for "mnuFileNew"), shown after a tab in its text; empty
    /// for an item without one.
    QKeySequence menuItemShortcut(const QString& name) const;
    /// A menu or submenu by control name ("mnuFile", "mnuToolsIndexer"); null for unknown.
    QMenu* menu(const QString& name) const;
    /// The control names of every menu, item and named separator, in menu order.
    QStringList menuItemNames() const { return m_menuOrder; }
    /// A toolbar tool by key ("New", "TestRun"); null for unknown.
    QAction* tool(const QString& key) const;
    /// "barStandard" or "barModules"; null for unknown.
    QToolBar* bar(const QString& name) const;
    /// The menu command a tool runs ("mnuToolsDownloadNew" for "Download"); empty for unknown.
    QString toolCommand(const QString& key) const;

    /// Commands whose procedure is not built yet; their items and tools stay disabled.
    static const QStringList& pendingCommands();
    static bool isPendingCommand(const QString& name) { return pendingCommands().contains(name); }
    /// Property of a menu item or tool: the state its enabling rule last gave it, which a pending
    /// command's disabled item still records.
    static constexpr const char* kEnabledByRule = "enabledByRule";

    /// Runs a shortcut the way a key press does (owning menu's rule, then the item if reachable).
    /// Returns true when a command ran.
    bool dispatchShortcut(const QKeySequence& keys);
    /// A toolbar tool was clicked: runs the command of the tool's key, as if its menu item had
    /// been chosen; an unknown key does nothing.
    void abMDIForm_ToolClick(const QString& toolName);

    // Enabling with the pending commands held back.
    void setItemEnabled(const QString& name, bool enabled);
    void setToolEnabled(const QString& key, bool enabled);
    void setToolChecked(const QString& key, bool checked);
    bool itemChecked(const QString& name) const;
    /// Shows or hides menus of the bar by control name. The bar lays itself out once for all of
    /// them: it would otherwise measure every caption again for each menu shown or hidden.
    void setMenusVisible(const QStringList& names, bool visible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Runs the enabling rule of the menu of the bar `topMenu`; nothing for null.
    void applyMenuRule(QMenu* topMenu);
    /// The menu of the bar that holds `item`, through its submenus; null for none.
    QMenu* topMenuOf(QAction* item) const;
    /// `item` and every menu above it are shown and enabled.
    bool isReachable(QAction* item) const;
    void buildMenus(const QList<Entry>& entries);
    void buildToolbars(const QList<Bar>& bars);
    void buildShortcuts();
    void runMenuCommand(QAction* item, bool checked);
    /// The Window menu lists the area's child windows after its own items, the active one checked.
    void updateWindowMenu();

    QMainWindow& m_window;
    QMdiArea& m_area;
    MenuRule m_rule;
    QHash<QString, QAction*> m_items;
    QHash<QString, std::function<void()>> m_commands;
    QHash<QString, QMenu*> m_menus;
    QList<QMenu*> m_topMenus;
    QHash<QString, QAction*> m_tools;
    QHash<QString, QString> m_toolCommands;
    QHash<QString, QToolBar*> m_bars;
    QStringList m_menuOrder;
    QList<QShortcut*> m_shortcuts;
    QHash<QString, QKeySequence> m_itemKeys;
    QList<QAction*> m_windowListActions;
    /// While setMenusVisible runs: the bar's change notices are held, the last one kept.
    bool m_holdBarChanges = false;
    QAction* m_heldBarChange = nullptr;
};

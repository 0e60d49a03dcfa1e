/*
 * Checks the main window's menus, toolbars, status bar and child-window commands by building a
 * real frmMain and reading its actions back, which needs a running QApplication. Two static tables
 * hold the expected menu entries and tool buttons in order, and one test for each walks its table
 * against what menus() returns; other tests keep small tables of their own. The behaviour tests
 * trigger an action, call a click method or dispatch a shortcut, then read the module state, check
 * marks, visibility or window geometry. ScriptedMessages records message boxes and UtilityFixture
 * records opened URLs, so refusals and help pages are checked without a user. Each test constructs
 * its own window, so window state does not pass from one to the next, but the icon theme names are
 * process-wide and have to be put back.
 */
#include "mainwindow/MainMenus.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/MainWindowSettings.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/OnlineController.h"
#include "mainwindow/frmMain.h"
#include "platform/Pictures.h"
#include "project/MainModule.h"
#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// One expected menu entry as it stands right after the window is built. Strings are plain Latin-1
// literals and are converted to QString where they are compared.
struct ItemCase {
    const char* name;
    const char* caption; // nullptr for a separator
    // Parsed into a QKeySequence before comparing, so "Shift+F6" has to match as a key
    // combination, not as text.
    const char* shortcut;
    // The menu that directly holds the entry, not its top-level ancestor: mnuToolsIndexerHoming
    // names mnuToolsIndexer, not mnuTools. It is nullptr for a menu that sits on the bar itself.
    const char* parent;
    // The action's own visibility flag, which can be read although the window has not been shown.
    bool visible;
};

// Every menu, item and named separator of the menu bar, in menu order, with the menu it sits in.
// clang-format off
const ItemCase kItems[] = {
    {"mnuFile", "&File", "", nullptr, true},
    {"mnuFileNew", "&New Project...", "Ctrl+N", "mnuFile", true},
    {"mnuFileOpen", "&Open Project...", "Ctrl+O", "mnuFile", true},
    {"mnuFileSave", "&Save Project", "Ctrl+S", "mnuFile", true},
    {"mnuFileSaveAs", "Save Project &As...", "", "mnuFile", true},
    {"mnuFileRevert", "&Revert", "", "mnuFile", false},
    {"mnuFilePageSetup", "Page Set&up...", "", "mnuFile", false},
    {"mnuFilePrint", "&Print...", "Ctrl+P", "mnuFile", true},
    {"mnuFileMRU1", "&1", "", "mnuFile", false},
    {"mnuFileMRU2", "&2", "", "mnuFile", false},
    {"mnuFileMRU3", "&3", "", "mnuFile", false},
    {"mnuFileMRU4", "&4", "", "mnuFile", false},
    {"mnuFileMRU5", "&5", "", "mnuFile", false},
    {"mnuFileBar5", nullptr, "", "mnuFile", false},
    {"mnuFileExit", "E&xit", "", "mnuFile", true},
    {"mnuEdit", "&Edit", "", nullptr, true},
    {"mnuEditUndo", "&Undo", "Ctrl+Z", "mnuEdit", false},
    {"mnuEditRedo", "&Redo", "Ctrl+Y", "mnuEdit", false},
    {"mnuEditBar0", nullptr, "", "mnuEdit", false},
    {"mnuEditCut", "Cu&t", "Ctrl+X", "mnuEdit", true},
    {"mnuEditCopy", "&Copy", "Ctrl+C", "mnuEdit", true},
    {"mnuEditPaste", "&Paste", "Ctrl+V", "mnuEdit", true},
    {"mnuView", "&View", "", nullptr, true},
    {"mnuViewToolbar", "&Toolbar", "", "mnuView", true},
    {"mnuViewToolbarStandard", "&Standard", "", "mnuViewToolbar", true},
    {"mnuViewToolbarModule", "&Module", "", "mnuViewToolbar", true},
    {"mnuViewStatusBar", "&Status Bar", "", "mnuView", true},
    {"mnuModule", "&Module", "", nullptr, true},
    {"mnuModuleTestRun", "&Test Run", "", "mnuModule", true},
    {"mnuModuleIndexer", "&Indexer Setup", "", "mnuModule", true},
    {"mnuModuleTuning", "&Gain Setup && Tuning", "", "mnuModule", true},
    {"mnuModuleMonitoring", "&Monitoring && Troubleshooting", "", "mnuModule", true},
    {"mnuModuleEditor", "Parameter &Editor", "", "mnuModule", true},
    {"mnuTools", "&Tools", "", nullptr, true},
    {"mnuToolsServoJog", "Servo &Jog", "", "mnuTools", true},
    {"mnuToolsIndexer", "&Indexer Setup", "", "mnuTools", true},
    {"mnuToolsIndexerMechanicalSystem", "Mechanical &System", "", "mnuToolsIndexer", true},
    {"mnuToolsIndexerInterface", "I&nterface", "", "mnuToolsIndexer", true},
    {"mnuToolsIndexerFlexibleIO", "&Flexible I/O", "", "mnuToolsIndexer", true},
    {"mnuToolsIndexerOverTravel", "&Over Travel", "", "mnuToolsIndexer", true},
    {"mnuToolsIndexerHoming", "&Homing", "", "mnuToolsIndexer", true},
    {"mnuToolsIndexerPosition", "&Index", "", "mnuToolsIndexer", true},
    {"mnuToolsIndexerJog", "&Jog", "", "mnuToolsIndexer", true},
    {"mnuToolsIndexerZone", "&Zone", "", "mnuToolsIndexer", true},
    {"mnuToolsTuning", "&Gain Tuning", "", "mnuTools", true},
    {"mnuToolsInertiaRatio", "Inertia Rati&o Setting", "", "mnuTools", true},
    {"mnuToolsMonitoring", "&Monitoring", "", "mnuTools", true},
    {"mnuToolsTerminal", "&Terminal", "", "mnuTools", true},
    {"mnuToolsProductInformation", "&Product Information", "", "mnuTools", true},
    {"mnuToolsEditor", "Parameter &Editor", "", "mnuTools", true},
    {"mnuToolsCommunicationsSettings", "Communications &Settings", "", "mnuTools", true},
    {"mnuToolsOnline", "O&nline", "F6", "mnuTools", true},
    {"mnuToolsOffline", "O&ffline", "Shift+F6", "mnuTools", true},
    {"mnuToolsDownload", "&Download", "", "mnuTools", true},
    {"mnuToolsDownloadAll", "Download &All", "", "mnuToolsDownload", true},
    {"mnuToolsDownloadNew", "Download &New", "", "mnuToolsDownload", true},
    {"mnuToolsUpload", "&Upload", "", "mnuTools", true},
    {"mnuToolsUploadAll", "&Upload All", "", "mnuToolsUpload", true},
    {"mnuToolsUploadParameterAll", "All &Parameters", "", "mnuToolsUpload", true},
    {"mnuToolsUploadParameterTuning", "&Gain Tuning Parameters", "", "mnuToolsUpload", true},
    {"mnuToolsUploadParameterMechanicalSystem", "Mechanical &System Parameters", "", "mnuToolsUpload", true},
    {"mnuToolsUploadParameterInterface", "I&nterface Parameters", "", "mnuToolsUpload", true},
    {"mnuToolsUploadParameterFlexibleIO", "&Flexible I/O Parameters", "", "mnuToolsUpload", true},
    {"mnuToolsUploadParameterOverTravel", "&Over Travel Parameters", "", "mnuToolsUpload", true},
    {"mnuToolsUploadParameterHoming", "&Homing Parameters", "", "mnuToolsUpload", true},
    {"mnuToolsUploadTableAll", "All &Tables", "", "mnuToolsUpload", true},
    {"mnuToolsUploadTableIndex", "&Index Table", "", "mnuToolsUpload", true},
    {"mnuToolsUploadTableJog", "&Jog Table", "", "mnuToolsUpload", true},
    {"mnuToolsUploadTableZone", "&Zone Table", "", "mnuToolsUpload", true},
    {"mnuToolsResetFactoryDefaults", "&Reset to Factory Defaults", "", "mnuTools", true},
    {"mnuToolsResetDefaultsAll", "&All Defaults", "", "mnuToolsResetFactoryDefaults", true},
    {"mnuToolsResetParametersAll", "All &Parameters", "", "mnuToolsResetFactoryDefaults", true},
    {"mnuToolsResetTablesAll", "All &Tables", "", "mnuToolsResetFactoryDefaults", true},
    {"mnuToolsResetTableIndex", "&Index Table", "", "mnuToolsResetFactoryDefaults", true},
    {"mnuToolsResetTableJog", "&Jog Table", "", "mnuToolsResetFactoryDefaults", true},
    {"mnuToolsResetTableZone", "&Zone Table", "", "mnuToolsResetFactoryDefaults", true},
    {"mnuToolsHomePosition", "&Home Position", "", "mnuTools", true},
    {"mnuWindow", "&Window", "", nullptr, true},
    {"mnuWindowCascade", "&Cascade", "", "mnuWindow", true},
    {"mnuWindowTileHorizontal", "Tile &Horizontally", "", "mnuWindow", true},
    {"mnuWindowTileVertical", "Tile &Vertically", "", "mnuWindow", true},
    {"mnuHelp", "&Help", "", nullptr, true},
    {"mnuHelpContents", "&Contents", "F1", "mnuHelp", true},
    {"mnuHelpSearchForHelpOn", "&Search For Help On...", "", "mnuHelp", true},
    {"mnuHelpAbout", "&About...", "", "mnuHelp", true},
};

// One expected place on a toolbar. A null key marks a separator; its caption and tip are then null
// too and must not be read.
struct ToolCase {
    const char* bar;
    const char* key;
    const char* caption;
    const char* tip;
};

// The order of rows within one bar is the expected order of its actions, separators included.
// Places are counted per bar, so "Print" is place 4 of barStandard while "Upload" starts again at
// place 0 of barModules.
const ToolCase kTools[] = {
    {"barStandard", "New", "New Project", "New Project"},
    {"barStandard", "Open", "Open Project", "Open Project"},
    {"barStandard", "Save", "Save Project", "Save Project"},
    {"barStandard", nullptr, nullptr, nullptr},
    {"barStandard", "Print", "Print", "Print"},
    {"barStandard", nullptr, nullptr, nullptr},
    {"barStandard", "Cut", "Cut", "Cut"},
    {"barStandard", "Copy", "Copy", "Copy"},
    {"barStandard", "Paste", "Paste", "Paste"},
    {"barStandard", nullptr, nullptr, nullptr},
    {"barStandard", "Undo", "Undo", "Undo"},
    {"barStandard", "Redo", "Redo", "Redo"},
    {"barModules", "Upload", "Upload All", "Upload Parameters from Servo"},
    {"barModules", "Download", "Download New", "Download Parameters to Servo"},
    {"barModules", nullptr, nullptr, nullptr},
    {"barModules", "TestRun", "Test Run", "Test Run"},
    {"barModules", "Indexer", "Indexer Setup", "Indexer Setup"},
    {"barModules", "Tuning", "Gain Settings and Tuning", "Gain Settings and Tuning"},
    {"barModules", "Monitoring", "Monitoring and Troubleshooting", "Monitoring and Troubleshooting"},
    {"barModules", "Editor", "Direct Parameter Editor", "Direct Parameter Editor"},
};
// clang-format on

/// The menu an action sits in, found from the action's side.
QString parentMenuName(frmMain& w, QAction* action) {
    // Asks every named entry for a menu and returns the first one whose direct actions include the
    // given one. Since only direct actions count, an item of a submenu yields the submenu's name
    // and not the menu above it.
    const QStringList names = w.menus().menuItemNames();
    for (const QString& name : names) {
        QMenu* m = w.menus().menu(name);
        // Names of plain items and separators have no menu to search, so the null check has to
        // come before the action list is read.
        if (m && m->actions().contains(action))
            return name;
    }
    // An action found in no menu gives a null string, which differs from any parent named in the
    // table and so fails the caller's comparison.
    return {};
}

} // namespace

// Walks the item table once, checking each row by itself, and collects the names on the way so
// that the complete list can be compared at the end.
TEST(FrameMenus, EveryItemHasItsCaptionShortcutPlaceAndVisibility) {
    frmMain w;
    QStringList expectedOrder;
    for (const ItemCase& c : kItems) {
        // Adds the row's name to any failure below, since the same assertions run for all the
        // rows.
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        expectedOrder << name;
        QAction* item = w.menus().menuItem(name);
        // Stops the test when the entry is missing, because the lines below dereference it.
        ASSERT_NE(item, nullptr);
        if (c.caption) {
            // The menu shows an item's key after a tab in its text.
            EXPECT_EQ(item->text().section(u'\t', 0, 0), QString::fromLatin1(c.caption));
        } else {
            // Named separators such as mnuFileBar5 have rows here because they can be looked up by
            // name. Unnamed ones cannot, and are checked by the layout tests instead.
            EXPECT_TRUE(item->isSeparator());
        }
        // The key is asked of the menus object rather than read from the caption, whose part after
        // the tab was cut off above.
        EXPECT_EQ(w.menus().menuItemShortcut(name), QKeySequence(QString::fromLatin1(c.shortcut)));
        EXPECT_EQ(item->isVisible(), c.visible);
        // A row with a parent is searched for from the action's side, which proves the real
        // nesting. A row without one must be among the bar's own actions.
        if (c.parent)
            EXPECT_EQ(parentMenuName(w, item), QString::fromLatin1(c.parent));
        else
            EXPECT_TRUE(w.menuBar()->actions().contains(item));
    }
    // Catches what the row checks cannot: an entry that exists in the menus but has no row, or
    // entries registered in another order than the table's.
    EXPECT_EQ(w.menus().menuItemNames(), expectedOrder);
    // The hidden Undo and Redo items are also disabled; nothing shows or enables them.
    EXPECT_FALSE(w.menus().menuItem(QStringLiteral("mnuEditUndo"))->isEnabled());
    // Disabled is checked apart from hidden because the two flags are separate on an action:
    // showing the item again would not by itself enable it.
    EXPECT_FALSE(w.menus().menuItem(QStringLiteral("mnuEditRedo"))->isEnabled());
    // View items start checked.
    for (const char* name : {"mnuViewToolbarStandard", "mnuViewToolbarModule", "mnuViewStatusBar"})
        EXPECT_TRUE(w.menus().menuItem(QString::fromLatin1(name))->isChecked()) << name;
}

// Reads the order from the actions that Qt really holds, so unnamed separators, which the name
// list cannot show, are covered as well.
TEST(FrameMenus, MenusAndSeparatorsComeInTheirOrder) {
    frmMain w;
    QStringList top;
    for (QAction* a : w.menuBar()->actions())
        top << a->objectName();
    EXPECT_EQ(
        top, (QStringList{"mnuFile", "mnuEdit", "mnuView", "mnuModule", "mnuTools", "mnuWindow", "mnuHelp"}));

    // Each menu's sequence, separators as "-".
    const auto layout = [&w](const char* menuName) {
        // Only a separator without an object name becomes "-". A named one keeps its name, which
        // is why mnuFileBar5 appears in the File sequence below.
        QStringList out;
        for (QAction* a : w.menus().menu(QString::fromLatin1(menuName))->actions())
            out << (a->isSeparator() && a->objectName().isEmpty() ? QStringLiteral("-") : a->objectName());
        return out;
    };
    EXPECT_EQ(layout("mnuFile"),
              (QStringList{"mnuFileNew", "mnuFileOpen", "-", "mnuFileSave", "mnuFileSaveAs", "mnuFileRevert",
                           "-", "mnuFilePageSetup", "mnuFilePrint", "-", "mnuFileMRU1", "mnuFileMRU2",
                           "mnuFileMRU3", "mnuFileMRU4", "mnuFileMRU5", "mnuFileBar5", "mnuFileExit"}));
    EXPECT_EQ(layout("mnuToolsIndexer"),
              (QStringList{"mnuToolsIndexerMechanicalSystem", "-", "mnuToolsIndexerInterface",
                           "mnuToolsIndexerFlexibleIO", "mnuToolsIndexerOverTravel", "mnuToolsIndexerHoming",
                           "-", "mnuToolsIndexerPosition", "mnuToolsIndexerJog", "mnuToolsIndexerZone"}));
    // Eight entries, mnuToolsServoJog to mnuToolsEditor, fill places 0 to 7, so the separator is
    // at 8 and the communications settings follow at 9.
    EXPECT_EQ(layout("mnuTools").mid(8, 2), (QStringList{"-", "mnuToolsCommunicationsSettings"}));
    EXPECT_EQ(layout("mnuToolsUpload").mid(0, 3),
              (QStringList{"mnuToolsUploadAll", "-", "mnuToolsUploadParameterAll"}));
    // "Upload All", a separator and the seven parameter items take places 0 to 8, so place 9 is
    // the separator in front of the table items.
    EXPECT_EQ(layout("mnuToolsUpload").at(9), QStringLiteral("-"));
    EXPECT_EQ(layout("mnuToolsResetFactoryDefaults"),
              (QStringList{"mnuToolsResetDefaultsAll", "-", "mnuToolsResetParametersAll", "-",
                           "mnuToolsResetTablesAll", "mnuToolsResetTableIndex", "mnuToolsResetTableJog",
                           "mnuToolsResetTableZone"}));
    EXPECT_EQ(layout("mnuHelp"),
              (QStringList{"mnuHelpContents", "mnuHelpSearchForHelpOn", "-", "mnuHelpAbout"}));
}

// The Tools menu and its Indexer Setup and Upload submenus place the items of the child kinds
// between their own; each line is one action as built: its name ("-" for an unnamed separator),
// whether it carries a check mark and whether it starts enabled.
TEST(FrameMenus, TheToolsMenuAndItsKindSubmenusAreBuiltItemByItem) {
    struct Line {
        const char* name;
        bool checkable;
        bool enabled;
    };
    // The expected state is derived from the program's own list of pending commands: Home Position
    // must start disabled while it counts as pending and enabled otherwise. The table below
    // therefore holds in both cases.
    const bool homePosition = !MainMenus::isPendingCommand(QStringLiteral("mnuToolsHomePosition"));
    // clang-format off
    const struct {
        const char* menu;
        QList<Line> lines;
    } menus[] = {
        {"mnuTools", {
            {"mnuToolsServoJog", true, true},
            {"mnuToolsIndexer", false, true},
            {"mnuToolsTuning", true, true},
            {"mnuToolsInertiaRatio", true, true},
            {"mnuToolsMonitoring", true, true},
            {"mnuToolsTerminal", true, true},
            {"mnuToolsProductInformation", true, true},
            {"mnuToolsEditor", true, true},
            {"-", false, true},
            {"mnuToolsCommunicationsSettings", true, true},
            {"mnuToolsOnline", false, true},
            {"mnuToolsOffline", false, true},
            {"mnuToolsDownload", false, true},
            {"mnuToolsUpload", false, true},
            {"mnuToolsResetFactoryDefaults", false, true},
            {"mnuToolsHomePosition", true, homePosition}}},
        {"mnuToolsIndexer", {
            {"mnuToolsIndexerMechanicalSystem", true, true},
            {"-", false, true},
            {"mnuToolsIndexerInterface", true, true},
            {"mnuToolsIndexerFlexibleIO", true, true},
            {"mnuToolsIndexerOverTravel", true, true},
            {"mnuToolsIndexerHoming", true, true},
            {"-", false, true},
            {"mnuToolsIndexerPosition", true, true},
            {"mnuToolsIndexerJog", true, true},
            {"mnuToolsIndexerZone", true, true}}},
        {"mnuToolsUpload", {
            {"mnuToolsUploadAll", false, true},
            {"-", false, true},
            {"mnuToolsUploadParameterAll", false, true},
            {"mnuToolsUploadParameterTuning", false, true},
            {"mnuToolsUploadParameterMechanicalSystem", false, true},
            {"mnuToolsUploadParameterInterface", false, true},
            {"mnuToolsUploadParameterFlexibleIO", false, true},
            {"mnuToolsUploadParameterOverTravel", false, true},
            {"mnuToolsUploadParameterHoming", false, true},
            {"-", false, true},
            {"mnuToolsUploadTableAll", false, true},
            {"mnuToolsUploadTableIndex", false, true},
            {"mnuToolsUploadTableJog", false, true},
            {"mnuToolsUploadTableZone", false, true}}},
    };
    // clang-format on
    frmMain w;
    // Compares actions by place and not by name, so a swapped pair fails at both places, with the
    // menu and the expected name in the trace.
    for (const auto& m : menus) {
        SCOPED_TRACE(m.menu);
        const QList<QAction*> actions = w.menus().menu(QString::fromLatin1(m.menu))->actions();
        // The sizes must agree before the loop, because the same index is used for both lists. For
        // mnuTools that is 16 actions, the separator included.
        ASSERT_EQ(actions.size(), m.lines.size());
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const Line& line = m.lines[i];
            QAction* a = actions[i];
            SCOPED_TRACE(line.name);
            // For a separator row the object name must be empty. That keeps named separators from
            // passing as "-".
            const bool separator = qstrcmp(line.name, "-") == 0;
            EXPECT_EQ(a->isSeparator(), separator);
            EXPECT_EQ(a->objectName(), separator ? QString() : QString::fromLatin1(line.name));
            EXPECT_EQ(a->isCheckable(), line.checkable);
            // Being checkable only means an item can carry a mark; right after building, none of
            // these items may have one, since no tool window is open yet.
            EXPECT_FALSE(a->isChecked());
            EXPECT_EQ(a->isEnabled(), line.enabled);
            EXPECT_TRUE(a->isVisible());
        }
    }
}

// Goes through the tool table with a running place for each bar, then compares the final counts so
// that surplus actions on a bar are noticed too.
TEST(FrameToolbars, EveryToolHasItsKeyCaptionTipAndPlace) {
    frmMain w;
    // Actions of each bar, keyed by bar name. The first loop creates one empty entry per distinct
    // name through operator[], and the next loop fills it in through the iterator.
    QHash<QString, QList<QAction*>> seen;
    for (const ToolCase& c : kTools)
        seen[QString::fromLatin1(c.bar)];
    for (auto it = seen.begin(); it != seen.end(); ++it) {
        QToolBar* bar = w.menus().bar(it.key());
        // Ends the test if a bar is missing, since its action list is read next.
        ASSERT_NE(bar, nullptr) << it.key().toStdString();
        it.value() = bar->actions();
    }
    EXPECT_EQ(w.menus().bar(QStringLiteral("barStandard"))->windowTitle(), QStringLiteral("Standard"));
    EXPECT_EQ(w.menus().bar(QStringLiteral("barModules"))->windowTitle(), QStringLiteral("Modules"));

    // Next expected place on each bar. A name not met before starts at 0, because
    // QHash::operator[] inserts a default value.
    QHash<QString, int> position;
    for (const ToolCase& c : kTools) {
        const QString barName = QString::fromLatin1(c.bar);
        // Separator rows use up a place as well: New, Open, Save and the separator take 0 to 3,
        // which leaves 4 for Print.
        const int index = position[barName]++;
        const QList<QAction*>& actions = seen[barName];
        // Guards the index below when a bar holds fewer actions than the table has rows for it.
        ASSERT_LT(index, actions.size()) << c.bar;
        QAction* a = actions[index];
        // A separator has no key, caption, tip or icon to compare, so the row ends here.
        if (!c.key) {
            EXPECT_TRUE(a->isSeparator()) << c.bar << " position " << index;
            continue;
        }
        SCOPED_TRACE(c.key);
        // Looking the tool up by key must give the very same action object as the one at this
        // place on the bar, not merely one with the same text.
        EXPECT_EQ(a, w.menus().tool(QString::fromLatin1(c.key)));
        EXPECT_EQ(a->text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(a->toolTip(), QString::fromLatin1(c.tip));
        EXPECT_FALSE(a->icon().isNull());
        // Tools are actions of their own, never the menu item's.
        EXPECT_NE(a, w.menus().menuItem(w.menus().toolCommand(QString::fromLatin1(c.key))));
    }
    // The loop above only proves that every row has its action. Equal counts, 12 on barStandard
    // and 8 on barModules, prove that the bars hold nothing more.
    for (auto it = seen.begin(); it != seen.end(); ++it)
        EXPECT_EQ(position[it.key()], it.value().size()) << it.key().toStdString();
    // The window is not shown in this test, so isVisible() would be false in any case.
    // isVisibleTo() asks whether the bar would appear once the window does.
    EXPECT_TRUE(w.menus().bar(QStringLiteral("barStandard"))->isVisibleTo(&w));
    EXPECT_TRUE(w.menus().bar(QStringLiteral("barModules"))->isVisibleTo(&w));
}

// Works on machines with and without an icon theme: the first loop accepts either source of a
// picture, and the second removes the theme to force the program's own pictures.
TEST(FrameToolbars, ToolPicturesComeFromTheIconThemeByStandardNameElseFromTheProgram) {
    frmMain w;
    const struct {
        const char* key;
        const char* themeName;
    } cases[] = {{"New", "document-new"},
                 {"Open", "document-open"},
                 {"Save", "document-save"},
                 {"Print", "document-print"},
                 {"Cut", "edit-cut"},
                 {"Copy", "edit-copy"},
                 {"Paste", "edit-paste"},
                 {"Undo", "edit-undo"},
                 {"Redo", "edit-redo"},
                 {"Upload", "go-up"},
                 {"Download", "go-down"},
                 {"TestRun", "media-playback-start"},
                 {"Indexer", "format-justify-fill"},
                 {"Tuning", "preferences-system"},
                 {"Monitoring", "utilities-system-monitor"},
                 {"Editor", "accessories-text-editor"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const QIcon icon = w.menus().tool(QString::fromLatin1(c.key))->icon();
        const QString name = QString::fromLatin1(c.themeName);
        // The outcome depends on the desktop's theme. If it has the name, the tool's icon must
        // carry that name; otherwise the program must have a built-in picture for it.
        if (QIcon::hasThemeIcon(name)) {
            EXPECT_EQ(icon.name(), name);
        } else {
            EXPECT_FALSE(Pictures::builtIn(name).isNull());
        }
        // Holds for both sources: an icon object can exist and still have nothing to draw, so a
        // pixmap is requested.
        EXPECT_FALSE(icon.pixmap(24).isNull());
    }
    // Without any theme every picture is the program's own.
    const QString theme = QIcon::themeName();
    // Both names are static settings of QIcon shared by the whole process, so they are saved here
    // and put back below. Otherwise later tests would run without a theme.
    const QString fallback = QIcon::fallbackThemeName();
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    // The fallback has to be replaced too, because Qt looks there when the main theme lacks an
    // icon.
    QIcon::setFallbackThemeName(QStringLiteral("no-such-theme"));
    // Asks Pictures again instead of reading the tools, whose icons were set when the window was
    // built under the earlier theme. The check is an EXPECT, which does not leave the test, so the
    // theme names are restored even after a failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_FALSE(Pictures::themed(QString::fromLatin1(c.themeName)).pixmap(24).isNull());
    }
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallback);
}

// Compares cache keys, which are equal only for icons that share their data. This relies on
// programIcon() handing out copies of one icon; loading a new one at each call would give
// different keys for the same picture.
TEST(FrameLooks, EveryWindowShowsTheProgramsIcon) {
    frmMain w;
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), Pictures::programIcon().cacheKey());
    EXPECT_EQ(w.windowIcon().cacheKey(), Pictures::programIcon().cacheKey());
    // No icon is set on the child, the subwindow or the dialog, so what they report has to be
    // inherited. The subwindow takes over the child widget and deletes it with itself.
    auto* child = new QWidget;
    QMdiSubWindow* sub = w.mdiArea()->addSubWindow(child);
    EXPECT_EQ(sub->windowIcon().cacheKey(), Pictures::programIcon().cacheKey());
    QDialog dialog(&w);
    EXPECT_EQ(dialog.windowIcon().cacheKey(), Pictures::programIcon().cacheKey());
}

// Checks the table from tool key to menu command first, then follows module tools through to the
// selected module, the check marks and the status bar.
TEST(FrameToolbars, ToolClickRunsTheMenuCommandOfItsKey) {
    frmMain w;
    ScriptedMessages script;
    struct {
        const char* key;
        const char* command;
    } const cases[] = {{"New", "mnuFileNew"},
                       {"Open", "mnuFileOpen"},
                       {"Save", "mnuFileSave"},
                       {"Print", "mnuFilePrint"},
                       {"Cut", "mnuEditCut"},
                       {"Copy", "mnuEditCopy"},
                       {"Paste", "mnuEditPaste"},
                       {"Undo", "mnuEditUndo"},
                       {"Redo", "mnuEditRedo"},
                       {"Download", "mnuToolsDownloadNew"},
                       {"Upload", "mnuToolsUploadAll"},
                       {"TestRun", "mnuModuleTestRun"},
                       {"Indexer", "mnuModuleIndexer"},
                       {"Tuning", "mnuModuleTuning"},
                       {"Monitoring", "mnuModuleMonitoring"},
                       {"Editor", "mnuModuleEditor"}};
    // The keys are not always the command's own name: "Upload" runs Upload All, "Download" runs
    // Download New, and the module tools run the mnuModule commands, not their namesakes in the
    // Tools menu.
    for (const auto& c : cases)
        EXPECT_EQ(w.menus().toolCommand(QString::fromLatin1(c.key)), QString::fromLatin1(c.command)) << c.key;

    // A module tool selects its module exactly as the menu item does.
    w.menus().abMDIForm_ToolClick(QStringLiteral("Tuning"));
    // One click has to reach four places together: the selected module, the menu item's mark, the
    // tool's mark and the status bar panel.
    EXPECT_EQ(w.state().SelectedModule(), GainSetupTuning);
    EXPECT_TRUE(w.menus().menuItem(QStringLiteral("mnuModuleTuning"))->isChecked());
    EXPECT_TRUE(w.menus().tool(QStringLiteral("Tuning"))->isChecked());
    EXPECT_EQ(w.sbStatusBar()->panelText(3), QStringLiteral("Gain Setting/Tuning"));

    // Clicking the tool through its action: the press does not toggle the look by itself.
    w.menus().tool(QStringLiteral("Editor"))->trigger();
    // Selecting another module must also release the tool of the earlier one, so at most one of
    // these two stays pressed.
    EXPECT_EQ(w.state().SelectedModule(), ParameterEditor);
    EXPECT_TRUE(w.menus().tool(QStringLiteral("Editor"))->isChecked());
    EXPECT_FALSE(w.menus().tool(QStringLiteral("Tuning"))->isChecked());
    w.menus().tool(QStringLiteral("Editor"))->trigger(); // the selected module again: stays pressed
    // Triggering a checkable action flips its mark by itself, so a second press would release the
    // tool unless the command sets the mark again from the selected module.
    EXPECT_TRUE(w.menus().tool(QStringLiteral("Editor"))->isChecked());

    // Case matters and unknown keys do nothing.
    w.menus().abMDIForm_ToolClick(QStringLiteral("indexer"));
    w.menus().abMDIForm_ToolClick(QStringLiteral("Nonsense"));
    // The module chosen before the two bad keys is still selected, so neither "indexer" nor
    // "Nonsense" was matched to a command.
    EXPECT_EQ(w.state().SelectedModule(), ParameterEditor);
    EXPECT_TRUE(script.boxes().isEmpty());
}

// Cut, Copy and Paste follow the active child window, so with none at all they start disabled
// instead of offering commands that nothing would carry out.
TEST(FrameToolbars, CutCopyAndPasteStartDisabledWithNoChildWindow) {
    // Nothing is called on the window before the check, so the disabled state has to come from its
    // construction.
    frmMain w;
    for (const char* key : {"Cut", "Copy", "Paste"})
        EXPECT_FALSE(w.menus().tool(QString::fromLatin1(key))->isEnabled()) << key;
}

// Closing and opening a project hides and shows four menus at once; the bar then places every
// menu as it now is: a shown menu has its place, a hidden one none, and laying the bar out once
// more moves nothing.
TEST(FrameMenus, TheBarPlacesEachMenuAsItIsAfterTheProjectMenusAreShownOrHidden) {
    frmMain w;
    w.show();
    // Positions are only meaningful once the bar has been laid out on a visible window, so the
    // test waits for that and stops if the window never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QMenuBar* bar = w.menuBar();
    // Takes a snapshot of the rectangles in bar order. Index i belongs to actions().at(i), which
    // the comparison below relies on.
    const auto places = [bar] {
        QList<QRect> out;
        for (QAction* a : bar->actions())
            out << bar->actionGeometry(a);
        return out;
    };
    // Hides and shows twice, so both directions are tried, and the second round starts from a
    // layout that has already been changed.
    for (bool shown : {false, true, false, true}) {
        SCOPED_TRACE(shown);
        w.modules().DisplayFullMenuBar(shown);
        for (const char* name : {"mnuEdit", "mnuModule", "mnuTools", "mnuWindow"})
            EXPECT_EQ(w.menus().menuItem(QString::fromLatin1(name))->isVisible(), shown) << name;
        const QList<QRect> placed = places();
        // Compares each menu with its own visibility rather than with "shown", so the menus
        // outside the group of four are covered too. A hidden one must give an invalid rectangle.
        for (qsizetype i = 0; i < placed.size(); ++i)
            EXPECT_EQ(placed.at(i).isValid(), bar->actions().at(i)->isVisible())
                << bar->actions().at(i)->objectName().toStdString();
        // Tells the bar that its first action changed, which makes it lay itself out again.
        // sendEvent() delivers at once and does not take ownership, so the event can live on the
        // stack and the places can be read on the next line.
        QActionEvent again(QEvent::ActionChanged, bar->actions().constFirst());
        QCoreApplication::sendEvent(bar, &again);
        EXPECT_EQ(places(), placed);
    }
}

// Runs the calls that show, hide and enable other menu entries and then checks that none of them
// has brought Undo or Redo back.
TEST(FrameToolbars, UndoAndRedoToolsStayDisabledAsTheirHiddenItems) {
    frmMain w;
    w.modules().DisplayFullMenuBar(false);
    w.modules().DisplayFullModuleToolBar(false);
    w.EnableInitialMenuOptions(true);
    w.mnuEdit_Click();
    EXPECT_FALSE(w.menus().tool(QStringLiteral("Undo"))->isEnabled());
    EXPECT_FALSE(w.menus().tool(QStringLiteral("Redo"))->isEnabled());
    EXPECT_FALSE(w.menus().menuItem(QStringLiteral("mnuEditUndo"))->isVisible());
    EXPECT_FALSE(w.menus().menuItem(QStringLiteral("mnuEditRedo"))->isVisible());
    // Their shortcuts reach nothing: the items are hidden.
    EXPECT_FALSE(w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+Z"))));
    // A false result means that no command was run for the key, although the items still list
    // Ctrl+Z and Ctrl+Y as their shortcuts.
    EXPECT_FALSE(w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+Y"))));
}

// Hides everything in one window, writes the settings, and then checks that a second window still
// starts with the bars shown. The inner block destroys the first window before the second is
// built.
TEST(FrameView, ViewCommandsToggleBarsAndStatusBarAndANewWindowShowsThemAgain) {
    {
        frmMain w;
        // Needed for the checks below: isVisible() is false for a bar in a window that is not
        // shown, whatever the menu item says.
        w.show();
        struct {
            const char* item;
            QWidget* object;
        } const cases[] = {{"mnuViewToolbarStandard", w.menus().bar(QStringLiteral("barStandard"))},
                           {"mnuViewToolbarModule", w.menus().bar(QStringLiteral("barModules"))},
                           {"mnuViewStatusBar", w.sbStatusBar()}};
        for (const auto& c : cases) {
            QAction* item = w.menus().menuItem(QString::fromLatin1(c.item));
            item->trigger(); // through the menu item, as the user chooses it
            EXPECT_FALSE(item->isChecked()) << c.item;
            EXPECT_FALSE(c.object->isVisible()) << c.item;
            item->trigger();
            EXPECT_TRUE(item->isChecked()) << c.item;
            EXPECT_TRUE(c.object->isVisible()) << c.item;
            // An odd number of triggers leaves each bar hidden, so the settings are written below
            // from a window with all three hidden. With an even number the second half of the test
            // would prove nothing.
            item->trigger();
        }
        EXPECT_FALSE(w.sbStatusBar()->isVisible());
        EXPECT_TRUE(w.settings().WriteToRegistryActiveBarSettings());
    }
    // Built after the settings were written with all bars hidden, so bars that show here prove
    // that the hidden state is not carried over, and the check mark must agree.
    frmMain next;
    next.show();
    EXPECT_TRUE(next.menus().bar(QStringLiteral("barStandard"))->isVisible());
    EXPECT_TRUE(next.menus().bar(QStringLiteral("barModules"))->isVisible());
    EXPECT_TRUE(next.sbStatusBar()->isVisible());
    EXPECT_TRUE(next.menus().menuItem(QStringLiteral("mnuViewStatusBar"))->isChecked());
}

TEST(FrameWindowMenu, ArrangesAndListsTheChildWindows) {
    frmMain w;
    // A fixed size gives the arrangement room and keeps it independent of the window's default
    // size.
    w.resize(800, 600);
    w.show();
    QList<QMdiSubWindow*> children;
    for (const char* title : {"Index Table", "Jog Table"}) {
        auto* child = new QWidget;
        child->setWindowTitle(QString::fromLatin1(title));
        // addSubWindow() wraps the widget in a subwindow that owns it. The wrapper is kept in the
        // list because it is what the arranging commands move.
        children << w.mdiArea()->addSubWindow(child);
        children.last()->show();
    }
    // Tiling vertically puts the windows side by side, so the tops agree and the first window ends
    // before the second begins.
    w.mnuWindowTileVertical_Click();
    EXPECT_EQ(children[0]->geometry().top(), children[1]->geometry().top());
    // The strict comparison also holds for windows that touch, because QRect::right() is left +
    // width - 1: a window 400 wide at 0 ends at 399, and its neighbour starts at 400.
    EXPECT_LT(children[0]->geometry().right(), children[1]->geometry().left());
    // Tiling horizontally stacks the windows, so the lefts agree and the vertical edges are
    // compared instead.
    w.mnuWindowTileHorizontal_Click();
    EXPECT_EQ(children[0]->geometry().left(), children[1]->geometry().left());
    EXPECT_LT(children[0]->geometry().bottom(), children[1]->geometry().top());
    w.mnuWindowCascade_Click();
    EXPECT_NE(children[0]->geometry().topLeft(), children[1]->geometry().topLeft());

    // The Window menu lists the open child windows below its three items.
    emit w.menus().menu(QStringLiteral("mnuWindow"))->aboutToShow();
    QStringList listed;
    for (QAction* a : w.menus().menu(QStringLiteral("mnuWindow"))->actions()) {
        // The fixed items have object names and the listed windows have none, which tells them
        // apart. Separators can be unnamed as well and are left out.
        if (a->objectName().isEmpty() && !a->isSeparator())
            listed << a->text();
    }
    // Entries are numbered from 1 in the order the windows were added, with the digit as the
    // access key.
    EXPECT_EQ(listed, (QStringList{"&1 Index Table", "&2 Jog Table"}));
}

// Tries each of the two blocking windows alone, so that either one is enough to refuse the
// command.
TEST(FrameCommands, ProductInformationIsRefusedWhileMonitoringOrTerminalIsOpen) {
    frmMain w;
    for (ChildKind open : {ChildKind::Monitoring, ChildKind::Terminal}) {
        // Made anew in each round, so the count of boxes starts at zero and must be exactly one.
        ScriptedMessages script;
        script.answer(vb::vbOK);
        // Only the flag is set; no child window is created. The command has to decide from this
        // state.
        w.state().setOpened(open, true);
        w.mnuToolsProductInformation_Click();
        // Must hold before boxes()[0] is read. The text is then compared exactly, including the
        // carriage return that separates its two lines.
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_EQ(script.boxes()[0].text,
                  QStringLiteral(
                      "Product Information can only be viewed when\rMonitoring and Terminal Emulator are "
                      "closed."));
        EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Quindalore"));
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
        EXPECT_FALSE(w.state().Opened(ToolWindowFlag::ProductInfo));
        // Cleared so that the second round is refused because of Terminal alone and not because
        // Monitoring still counts as open.
        w.state().setOpened(open, false);
    }
}

// Opens the real modal window and lets a timer look at the state from inside its event loop, then
// checks that a second request is ignored.
TEST(FrameCommands, CommunicationsSettingsShowsItsWindowModallyOnceAtATime) {
    frmMain w;
    ScriptedMessages script;
    script.acceptAll();
    w.StartPelta2();
    QAction* item = w.menus().menuItem(QStringLiteral("mnuToolsCommunicationsSettings"));

    // While shown: the flag and the check mark are set; closing clears both.
    int shown = 0;
    bool checkedWhileShown = false;
    bool flagWhileShown = false;
    // The click below does not return until the window is closed, so only something running in the
    // window's own event loop can observe and close it. Declared after the variables its handler
    // captures by reference, the timer is destroyed before them.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Ticks that come before the window is up find no modal widget and do nothing, so the 10
        // ms interval needs no tuning to the window's start.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++shown;
            // The mark and the flag are copied before close(), because closing resets both.
            checkedWhileShown = item->isChecked();
            flagWhileShown = w.state().Opened(ToolWindowFlag::CommunicationsSettings);
            modal->close();
        }
    });
    closer.start();
    w.online().mnuToolsCommunicationsSettings_Click();
    // Exactly one tick found a modal window, so it came up once and the first close() ended it.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(checkedWhileShown);
    EXPECT_TRUE(flagWhileShown);
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(w.state().Opened(ToolWindowFlag::CommunicationsSettings));

    // Already shown: the command does nothing (no second window would come up to be closed).
    w.state().setOpened(ToolWindowFlag::CommunicationsSettings, true);
    // The timer is still running, so if this call did open a window, it would be closed and
    // counted, and "shown" would become 2 instead of blocking the test.
    w.online().mnuToolsCommunicationsSettings_Click();
    QApplication::processEvents();
    EXPECT_EQ(shown, 1);
}

// Reaches the two help pages by different routes, the first through its shortcut and the second
// through its menu item.
TEST(FrameCommands, HelpContentsAndSearchOpenTheirPages) {
    UtilityFixture::install();
    frmMain w;
    ScriptedMessages script;
    w.EnableInitialMenuOptions(true);
    ASSERT_TRUE(w.menus().dispatchShortcut(QKeySequence(Qt::Key_F1)));
    w.menus().menuItem(QStringLiteral("mnuHelpSearchForHelpOn"))->trigger();
    const QList<QUrl>& opened = UtilityFixture::openedUrls();
    // Exactly two addresses in the order of the commands; the check also guards the two index
    // accesses below.
    ASSERT_EQ(opened.size(), 2);
    // Only the end of the path is compared, so the result does not depend on the folder the help
    // files are in.
    EXPECT_TRUE(opened[0].path().endsWith(QStringLiteral("help/index.html")))
        << opened[0].toString().toStdString();
    EXPECT_TRUE(opened[1].path().endsWith(QStringLiteral("help/search.html")))
        << opened[1].toString().toStdString();
    EXPECT_TRUE(script.boxes().isEmpty());
}

#include "mainwindow/frmMain.h"
#include "project/MainModule.h"
#include "shared/ToolWindowCommands.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

/// The names among `names` that are no command of the window: unknown, a menu, or a separator.
/// A name held back by mistake would leave the real command enabled over an empty procedure.
QStringList notCommands(const frmMain& w, const QStringList& names) {
    QStringList out;
    for (const QString& name : names) {
        const QAction* item = w.menus().menuItem(name);
        if (!item || item->menu() || item->isSeparator())
            out << name;
    }
    return out;
}

} // namespace

TEST(PendingCommands, EveryHeldBackNameIsACommandOfTheWindow) {
    frmMain w;
    EXPECT_EQ(notCommands(w, MainMenus::pendingCommands()).join(u' ').toStdString(), "");
    EXPECT_EQ(notCommands(w, ToolWindowCommands::unavailable()).join(u' ').toStdString(), "");
    // Every tool runs a command of the menus, so holding back that command holds back the tool.
    for (const char* barName : {"barStandard", "barModules"}) {
        const QToolBar* bar = w.menus().bar(QLatin1String(barName));
        ASSERT_NE(bar, nullptr);
        for (const QAction* tool : bar->actions()) {
            if (tool->isSeparator())
                continue;
            const QString key = tool->objectName().mid(4); // "toolNew" -> "New"
            SCOPED_TRACE(key.toStdString());
            EXPECT_EQ(notCommands(w, {w.menus().toolCommand(key)}).join(u' ').toStdString(), "");
        }
    }
}

TEST(PendingCommands, AMisspeltMenuOrSeparatorNameIsCaught) {
    frmMain w;
    const QStringList wrong = {QStringLiteral("mnuToolsDownloadAl"), QStringLiteral("mnuToolsUpload"),
                               QStringLiteral("mnuTools"), QStringLiteral("mnuFileBar5"), QString()};
    EXPECT_EQ(notCommands(w, wrong + QStringList{QStringLiteral("mnuToolsDownloadAll")}), wrong);
}

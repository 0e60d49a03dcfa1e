// A value typed in user units against the fake module: each window that takes one shows, once the
// entry is accepted, what the module gets for it in whole device units, and Download New sends
// exactly that. At three decimals in seconds a speed unit is 60 device units and an acceleration
// unit 0.06, so rounding to the decimals alone would show a value the module never gets.

#include "e2e/ProgramFixture.h"
#include "groups/frmProperties.h"
#include "mainwindow/ModuleController.h"

#include <QApplication>
#include <QTimer>

namespace {

class UnitEntry : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Axis1")));
        goOnline();
        script.clear();
    }

    /// The row of `pn` in a grid whose column 1 holds the ids.
    static int rowOf(BlockMatrixGrid* grid, const QString& pn) {
        for (int row = 1; row <= grid->rows(); ++row)
            if (grid->cellText(row, 1) == pn)
                return row;
        return 0;
    }
    /// Types `text` for `pn` in the window of `command`, then OK; what the cell showed.
    QString typeIn(const char* command, const QString& pn, const QString& text) {
        QString shown;
        const auto type = [&](BlockMatrixGrid* grid, QPushButton* ok) {
            const int row = rowOf(grid, pn);
            EXPECT_GT(row, 0) << pn.toStdString();
            EXPECT_TRUE(grid->enterText(row, 3, text)) << pn.toStdString();
            shown = grid->cellText(row, 3);
            ok->click();
        };
        if (QLatin1String(command) == QLatin1String("mnuToolsIndexerHoming")) {
            w->modules().mnuModuleIndexer_Click();
            trigger(command);
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* frm = qobject_cast<frmProperties*>(widget); frm && frm->isVisible()) {
                    // The speeds and the distance take entries once a method that uses them is
                    // chosen; the window follows the method as its list closes.
                    const QString method = QStringLiteral("DEC and C-phase");
                    EXPECT_TRUE(
                        frm->vsFG()->enterText(rowOf(frm->vsFG(), QStringLiteral("Pn823")), 3, method));
                    frm->UpdateHomingGrid(method);
                    type(frm->vsFG(), frm->cmdOK());
                }
            return shown;
        }
        // The mechanical system window and the parameter editor are modal.
        QTimer::singleShot(0, [&] {
            if (auto* frm = windowOf<frmEditor>("frmEditor"))
                type(frm->vsFG(), frm->cmdOK());
            else if (auto* frm = windowOf<frmMechanicalSystem>("frmMechanicalSystem"))
                type(frm->vsFG(), frm->cmdOK());
            else
                ADD_FAILURE() << "no window for " << command;
        });
        if (QLatin1String(command) == QLatin1String("mnuToolsEditor"))
            w->modules().mnuModuleEditor_Click();
        else
            w->modules().mnuModuleIndexer_Click();
        trigger(command);
        return shown;
    }
};

TEST_F(UnitEntry, TheWindowShowsWhatTheModuleGets) {
    const struct {
        const char* command;
        const char* pn;
        const char* typed;
        const char* shown;
        const char* sent;
    } cases[] = {
        {"mnuToolsIndexerMechanicalSystem", "Pn81E", "12.3456", "12.350", "741"},
        {"mnuToolsEditor", "Pn81E", "20.0123", "20.017", "1201"},
        {"mnuToolsIndexerHoming", "Pn825", "12.3456", "12.350", "741"},
        {"mnuToolsIndexerHoming", "Pn826", "1.5", "1.500", "90"},
        // One device unit of acceleration is 16.667 user units.
        {"mnuToolsIndexerMechanicalSystem", "Pn81F", "5000.01", "5000.000", "300"},
        {"mnuToolsEditor", "Pn820", "9990", "9983.333", "599"},
        // A distance unit is a power of ten of the device's: only the decimals change.
        {"mnuToolsIndexerHoming", "Pn828", "2.5", "2.500", "2500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.pn);
        script.clear();
        script.acceptAll();
        EXPECT_EQ(typeIn(c.command, QLatin1String(c.pn), QLatin1String(c.typed)), QLatin1String(c.shown));
        EXPECT_EQ(w->state().CurrentProject()->Editor()->GetParameterValue(QLatin1String(c.pn)),
                  QLatin1String(c.shown));
        host.engine().clearLog();
        EXPECT_TRUE(download("mnuToolsDownloadNew").contains(QStringLiteral("Download New complete!")));
        const QString line = QStringLiteral("0PRM") + QLatin1String(c.pn).mid(2) + u'=';
        EXPECT_EQ(host.engine().receivedLines().filter(line), QStringList{line + QLatin1String(c.sent)});
    }
}

} // namespace

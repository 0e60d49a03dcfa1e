// The gain tuning window's Download against the fake module: what the user typed into the window
// is what the module gets, and a value the module did not get is never stored as downloaded.

#include "e2e/ProgramFixture.h"
#include "mainwindow/ModuleController.h"
#include "support/KindSignals.h"

#include "editor/frmTuning.h"
#include "platform/WindowList.h"
#include "shared/BlockMatrixGrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

class TuningDownload : public RunningProgram {
protected:
    /// "value|ControllerValue|Dirty" of the record of `pn` in the working copy.
    QString record(const QString& pn) const {
        Database db = Database::open(w->state().CurrentProject()->ProjectDatabasePath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("pn")) == pn)
                return rs.text(QStringLiteral("value")) + u'|' + rs.text(QStringLiteral("ControllerValue")) +
                       u'|' + rs.text(QStringLiteral("Dirty"));
        return QStringLiteral("<none>");
    }
    static frmTuning* window() {
        return qobject_cast<frmTuning*>(WindowList::findByType(QStringLiteral("frmTuning")));
    }
    static bool type(frmTuning& frm, const QString& pn, const QString& text) {
        for (int row = 1; row <= frm.vsFG()->rows(); ++row)
            if (frm.vsFG()->cellText(row, 1) == pn)
                return frm.vsFG()->enterText(row, frmTuning::ValueColumn, text);
        return false;
    }
};

// Edits typed into the window and not yet applied when Download is pressed: the module gets them,
// and OK afterwards stores them as in step. An edit typed while the download runs keeps its mark.
TEST_F(TuningDownload, SendsTheWindowsPendingEditsAndNeverStoresAnUnsentValueAsSent) {
    struct Case {
        const char* name;
        std::function<void(frmTuning&)> edit;
        /// Typed while the download runs, just before the first row goes out.
        std::function<void(frmTuning&)> duringDownload;
        QStringList sent;    ///< parameter writes the module receives
        QStringList records; ///< "pn=value|ControllerValue|Dirty" after OK
    };
    const Case cases[] = {
        {"a gain",
         [](frmTuning& frm) { ASSERT_TRUE(type(frm, "Pn101", "2500")); },
         {},
         {"0PRM101=2500"},
         {"Pn101=2500|2500|0"}},
        {"the notch filter and its frequency",
         [](frmTuning& frm) {
             frm.chkNotchFilter()->click();
             frm.txtNotchFilterFrequency()->setText(QStringLiteral("1500"));
             ASSERT_TRUE(frm.txtNotchFilterFrequency_Validate());
         },
         {},
         {"0PRM408=0001", "0PRM409=1500"},
         {"Pn408=0001|0001|0", "Pn409=1500|1500|0"}},
        {"a gain changed again while the download runs",
         [](frmTuning& frm) { ASSERT_TRUE(type(frm, "Pn101", "2500")); },
         [](frmTuning& frm) { ASSERT_TRUE(type(frm, "Pn101", "2600")); },
         {"0PRM101=2500"},
         {"Pn101=2600|2600|1"}},
    };
    script.acceptAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newProject(QString::fromLatin1(c.name).replace(u' ', u'_'));
        ASSERT_NE(w->state().CurrentProject(), nullptr);
        if (!w->state().IsOnline())
            goOnline();
        host.engine().clearLog();
        w->modules().mnuModuleTuning_Click();
        QMetaObject::Connection during;
        if (c.duringDownload)
            during = QObject::connect(KindSignals::of(w->state().CurrentProject(), ChildKind::Tuning),
                                      &KindSignals::downloading, w, [&c](qint16 row, qint16) {
                                          if (row == 1 && window())
                                              c.duringDownload(*window());
                                      });
        bool done = false;
        QTimer::singleShot(0, [&] {
            frmTuning* frm = window();
            ASSERT_NE(frm, nullptr);
            ASSERT_TRUE(frm->cmdDownload()->isEnabled());
            c.edit(*frm);
            frm->cmdDownload()->click(); // the question is answered OK, the report too
            frm->cmdOK()->click();
            done = true;
        });
        trigger("mnuToolsTuning");
        QObject::disconnect(during);
        ASSERT_TRUE(done);
        EXPECT_TRUE(script.texts().contains(QStringLiteral("Download Tuning Parameters complete!")))
            << script.texts().join(u'|').toStdString();

        QStringList written;
        for (const QString& line : host.engine().receivedLines())
            if (line.contains(QLatin1String("PRM")) && line.contains(QLatin1Char('=')))
                written << line;
        EXPECT_EQ(written, c.sent);
        for (const QString& expected : c.records) {
            const QString pn = expected.section(u'=', 0, 0);
            EXPECT_EQ(pn + u'=' + record(pn), expected);
        }
        script.clear();
        script.acceptAll();
    }
}

} // namespace

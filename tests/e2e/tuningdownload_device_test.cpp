// The gain tuning window's Download against the fake module: what the user typed into the window
// is what the module gets, and a value the module did not get is never stored as downloaded.

#include "e2e/ProgramFixture.h"
#include "mainwindow/ModuleController.h"
#include "support/KindSignals.h"

#include "editor/frmTuning.h"
#include "platform/WindowList.h"
#include "shared/BlockMatrixGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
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

// A level chosen while offline survives the window's closing: the next showing offers it again, and
// the downloads that send a level send that one, or none once the user drops it.
TEST_F(TuningDownload, ALevelChosenOfflineIsTheOneSentAfterTheWindowIsShownAgain) {
    const QString question =
        QStringLiteral("Rigidity setting will be changed to 7.\r(Note: Parameters 100, 101, "
                       "102, and 401 will be changed based on rigidity.)\rDo you wish to "
                       "change rigidity setting?");
    struct Case {
        const char* name;
        bool typeAGain;      ///< a gain typed at the second showing, so Download New has the group to send
        bool dropAtSecondOk; ///< Cancel at the second showing's rigidity question
        bool cancelSecond;   ///< the second showing left with Cancel instead of OK
        bool downloadNew;    ///< Download New instead of the window's Download
        QStringList levels;  ///< rigidity levels the module receives
    };
    const Case cases[] = {
        {"a level dropped at the second showing", false, true, false, false, {}},
        {"the window's Download", false, false, false, false, {"0STIFF7"}},
        {"the second showing cancelled", false, false, true, false, {"0STIFF7"}},
        {"Download New", true, false, false, true, {"0STIFF7"}},
    };
    QString deviceLevel = QStringLiteral("4"); // the module's own until a case sends one
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.clear();
        ASSERT_NO_FATAL_FAILURE(newOpenProject(QString::fromLatin1(c.name).replace(u' ', u'_')));
        if (w->state().IsOnline())
            trigger("mnuToolsOffline");
        w->modules().mnuModuleTuning_Click();

        // Offline: "High Rigidity [7/10]", OK (the rigidity question answered OK).
        bool shown = false;
        QTimer::singleShot(0, [&] {
            frmTuning* frm = window();
            ASSERT_NE(frm, nullptr);
            EXPECT_EQ(frm->cmbRigidity()->currentText(), QStringLiteral("Medium Rigidity [4/10]"));
            frm->cmbRigidity()->setCurrentIndex(6);
            emit frm->cmbRigidity()->activated(6);
            frm->cmdOK()->click();
            shown = true;
        });
        trigger("mnuToolsTuning");
        ASSERT_TRUE(shown);

        // Shown again, still offline: the chosen level, not the offline one.
        shown = false;
        QTimer::singleShot(0, [&] {
            frmTuning* frm = window();
            ASSERT_NE(frm, nullptr);
            EXPECT_EQ(frm->cmbRigidity()->currentText(), QStringLiteral("High Rigidity [7/10]"));
            EXPECT_EQ(frm->lblRigidity()->text(), QStringLiteral("Offline"));
            if (c.typeAGain) {
                EXPECT_TRUE(type(*frm, "Pn101", "2500"));
            }
            if (c.dropAtSecondOk)
                script.answer(vb::vbCancel).answer(vb::vbOK);
            if (c.cancelSecond)
                frm->cmdCancel()->click();
            else
                frm->cmdOK()->click();
            shown = true;
        });
        trigger("mnuToolsTuning");
        ASSERT_TRUE(shown);
        EXPECT_EQ(w->state().CurrentProject()->Tuning()->ChangedRigidity(), !c.dropAtSecondOk);

        goOnline();
        if (c.downloadNew) {
            trigger("mnuToolsDownloadNew");
        } else {
            shown = false;
            QTimer::singleShot(0, [&] {
                frmTuning* frm = window();
                ASSERT_NE(frm, nullptr);
                // The device's level beside the level still to be sent.
                EXPECT_EQ(frm->lblRigidity()->text(), deviceLevel);
                EXPECT_EQ(frm->cmbRigidity()->currentText(), c.dropAtSecondOk
                                                                 ? QStringLiteral("Medium Rigidity [4/10]")
                                                                 : QStringLiteral("High Rigidity [7/10]"));
                frm->cmdDownload()->click();
                frm->cmdOK()->click();
                shown = true;
            });
            trigger("mnuToolsTuning");
            ASSERT_TRUE(shown);
        }
        EXPECT_EQ(script.texts().contains(question), !c.levels.isEmpty())
            << script.texts().join(u'|').toStdString();
        QStringList levels;
        for (const QString& line : host.engine().receivedLines())
            if (line.startsWith(QLatin1String("0STIFF")) && line.size() > 6)
                levels << line;
        EXPECT_EQ(levels, c.levels);
        if (!levels.isEmpty())
            deviceLevel = levels.last().mid(6);
        EXPECT_FALSE(w->state().CurrentProject()->Tuning()->ChangedRigidity());
    }
}

} // namespace

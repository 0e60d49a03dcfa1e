#pragma once

// The whole program as a user meets it: the start-up sequence of the first instance with the fake
// QX410 on a pseudo-terminal as COM1, the program's own project children, every message box and
// file dialog answered by a script. Header only, like the device fixture.

#include "app/ProgramChildren.h"
#include "app/StartUp.h"
#include "device/Session.h"
#include "editor/frmEditor.h"
#include "fakedevice/FakeQx410Host.h"
#include "groups/frmProperties.h"
#include "indextable/frmPosition.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/frmMain.h"
#include "mechanical/MechanicalSystemWindow.h"
#include "mechanical/frmMechanicalSystem.h"
#include "platform/Database.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowList.h"
#include "platform/Yield.h"
#include "project/MainModule.h"
#include "project/Zadbase.h"
#include "project/clsPL2Project.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"
#include "shared/ProjectChildren.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"
#include "tables/frmJog.h"
#include "tables/frmZone.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '[' << texts.join(QStringLiteral(" | ")).toStdString() << ']';
}

/// The open window of type name `type`, as the window list knows it.
template <class Window> Window* windowOf(const char* type) {
    return qobject_cast<Window*>(WindowList::findByType(QString::fromLatin1(type)));
}

/// The shown window of a class, wherever it lives (document area or dialog).
template <class Window> Window* shownWindow() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

/// The shown parameter group window of caption `caption` ("Homing Routine Configuration").
inline frmProperties* propertiesWindow(const QString& caption) {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* window = qobject_cast<frmProperties*>(widget);
            window && window->isVisible() && window->caption() == caption)
            return window;
    return nullptr;
}

/// The row of `pn` in a grid whose column 1 holds the ids; 0 without one.
inline int gridRowOf(BlockMatrixGrid* grid, const QString& pn) {
    for (int row = 1; row <= grid->rows(); ++row)
        if (grid->cellText(row, 1) == pn)
            return row;
    return 0;
}

/// The Value of the row of `pn` in a parameter table; empty without one.
inline QString tableValue(const BlockMatrix& rows, const QString& pn) {
    for (int row = 1; row <= rows.Rows(); ++row)
        if (rows.cell(ParameterColumn::Pn, row) == pn)
            return rows.cell(ParameterColumn::Value, row);
    return QString();
}

class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override {
        Registry::removeKey(Registry::LocalMachine, Registry::programKey());
        Registry::removeKey(Registry::CurrentUser, Registry::programKey());
        // The module at the program's default rate, so the start-up finds it at once.
        host.engine().setBaud(9600);
        ASSERT_TRUE(host.start()) << host.errorString().toStdString();
        host.installAsPort(1);
        UtilityFixture::install();
        FileCommands::setProgramFolder(TestEnvironment::programDir());
        setZadbase(&library);
        // The children and windows the process entry installs before the start-up.
        ProgramChildren::install();
        previousFolder = QDir::currentPath();
        script.acceptAll();
        script.choosePath(QString()); // the Open dialog the start-up offers: Cancel
        ASSERT_TRUE(StartUp::StartNewInstance(QByteArray(), session, window));
        ASSERT_EQ(window->state().CurrentProject(), nullptr);
        w = window.get();
        script.clear();
        script.acceptAll(false);
    }
    void TearDown() override {
        Yield::setHook({});
        if (window) {
            script.acceptAll();
            if (w->state().IsOnline())
                w->menus().menuItem(QStringLiteral("mnuToolsOffline"))->trigger();
            if (w->state().CurrentProject())
                w->state().CurrentProject()->setNeedsSaving(false);
            window->close();
        }
        window.reset();
        MechanicalSystemWindowMaker::set({});
        PositionWindows::setMaker({});
        ZoneWindows::setMaker({});
        JogWindows::setMaker({});
        setZadbase(nullptr);
        fMainForm = nullptr;
        MessageLayer::setParentWindow(nullptr);
        FileCommands::setProgramFolder(QString());
        Registry::setMachineDefaultsFile(QString());
        QDir::setCurrent(previousFolder);
    }

    /// File > New under `name` in the test's folder, the way the dialog answers.
    QString newProject(const QString& name) {
        const QString path = dir.filePath(name);
        script.choosePath(path);
        w->menus().menuItem(QStringLiteral("mnuFileNew"))->trigger();
        return path;
    }
    /// File > New under `name`, every box accepted; the project is open.
    void newOpenProject(const QString& name) {
        script.acceptAll();
        newProject(name);
        ASSERT_NE(w->state().CurrentProject(), nullptr);
    }
    void trigger(const char* item) {
        QAction* action = w->menus().menuItem(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(action->isEnabled()) << item;
        action->trigger();
    }
    /// The boxes shown since the last look; every later box is answered with OK or Yes.
    QStringList shownSinceLastLook() {
        const QStringList texts = script.texts();
        script.clear();
        script.acceptAll();
        return texts;
    }
    /// The template's Pn800 would turn the module's echo off at its restart after a download: the
    /// module takes it without that effect.
    void keepEchoThroughRestart() {
        host.engine().injectFault(QStringLiteral("PRM800=*"),
                                  {FakeQx410Engine::Fault::RawReply, QStringLiteral("0OK")});
    }
    /// `command` on the menu, the question answered OK and every later box with OK; the texts shown.
    QStringList download(const char* command) {
        script.clear();
        script.answer(vb::vbOK);
        script.acceptAll();
        trigger(command);
        return script.texts();
    }
    /// Types `text` into the Value cell of editor row `row` and presses OK; the editor is modal, so
    /// the typing runs from the event loop once it shows. Whether the cell took the text.
    bool editInEditor(int row, const QString& text) {
        bool edited = false;
        QTimer::singleShot(0, [&] {
            auto* frm = windowOf<frmEditor>("frmEditor");
            EXPECT_NE(frm, nullptr);
            if (!frm)
                return;
            edited = frm->vsFG()->enterText(row, 3, text);
            frm->cmdOK()->click();
        });
        trigger("mnuToolsEditor");
        return edited;
    }
    /// Tools > Online; the module's log starts afresh.
    void goOnline() {
        trigger("mnuToolsOnline");
        ASSERT_TRUE(w->state().IsOnline());
        host.engine().clearLog();
    }
    /// File > New under `name`, every box accepted; online, with every table filled, and the
    /// module's echo kept through the restart of the download to come.
    void newOnlineProject(const QString& name) {
        script.clear();
        script.acceptAll();
        newProject(name);
        ASSERT_NE(w->state().CurrentProject(), nullptr);
        if (!w->state().IsOnline())
            goOnline();
        ASSERT_NO_FATAL_FAILURE(fillTables(*w->state().CurrentProject()));
        keepEchoThroughRestart();
    }
    /// Download New from the menu on a fresh module log, every box accepted: it ends complete (a
    /// line may follow that names table rows the module may still hold though the project holds
    /// them empty).
    void expectDownloadNewCompletes() {
        host.engine().clearLog();
        script.clear();
        script.acceptAll();
        trigger("mnuToolsDownloadNew");
        const QString complete = QStringLiteral("Download New complete!");
        const QStringList texts = script.texts();
        EXPECT_TRUE(texts.contains(complete) || !texts
                                                     .filter(QRegularExpression(QStringLiteral(
                                                         "^Download New complete!\\rThe controller may "
                                                         "still hold [^\\r]*$")))
                                                     .isEmpty())
            << texts.join(u'|').toStdString();
    }
    /// Triggers `command`; a parameter window that an upload opens modally when it ends is closed
    /// as it shows.
    void triggerClosingParameterWindows(const char* command) {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal &&
                QStringList{"frmEditor", "frmTuning", "frmMechanicalSystem"}.contains(modal->objectName()))
                modal->close();
        });
        poll.start();
        trigger(command);
    }
    /// The mechanical system window of the indexer module, which is modal: `steps` run in it from
    /// the event loop once it shows.
    void inMechanicalSystem(const std::function<void(frmMechanicalSystem&)>& steps) {
        w->modules().mnuModuleIndexer_Click();
        QTimer::singleShot(0, [&] {
            auto* frm = shownWindow<frmMechanicalSystem>();
            ASSERT_NE(frm, nullptr);
            steps(*frm);
        });
        trigger("mnuToolsIndexerMechanicalSystem");
    }
    /// The row of `pn` in the parameter editor's table; 0 without one.
    int editorRowOf(const QString& pn) const {
        const BlockMatrix table = w->state().CurrentProject()->Editor()->GetBlockMatrix();
        for (int row = 1; row <= table.Rows(); ++row)
            if (table.cell(ParameterColumn::Pn, row) == pn)
                return row;
        return 0;
    }
    /// The shown value of `pn` in the table of `item` and in the parameter editor, "|"-joined.
    QString shownWithEditor(const ProjectItem& item, const QString& pn) const {
        return tableValue(item.GetBlockMatrix(), pn) + u'|' +
               w->state().CurrentProject()->Editor()->GetParameterValue(pn);
    }
    /// A field of the working copy's record of `pn`; "<none>" without the record.
    QString storedParameter(const QString& pn, const char* field = "value") const {
        Database db = Database::open(w->state().CurrentProject()->ProjectDatabasePath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("pn")) == pn)
                return rs.text(QLatin1String(field));
        return QStringLiteral("<none>");
    }
    /// The writes of the parameters `pns` ("81B") among the lines the module received, in order.
    QStringList parameterWrites(std::initializer_list<const char*> pns) {
        QStringList writes;
        for (const QString& line : host.engine().receivedLines())
            for (const char* pn : pns)
                if (line.startsWith(QStringLiteral("0PRM") + QLatin1String(pn) + u'='))
                    writes << line;
        return writes;
    }

    /// Index steps 1 to `rows` get a value each and are marked, the way the window's cells would.
    static void fillIndexSteps(BlockMatrix& steps, int rows) {
        for (int row = 1; row <= rows; ++row) {
            const QStringList step = {QStringLiteral("S%1").arg(row),
                                      QStringLiteral("A+%1.000").arg(row),
                                      QStringLiteral("10.000"),
                                      QStringLiteral("-"),
                                      QStringLiteral("1.000"),
                                      QStringLiteral("NNNNN"),
                                      QStringLiteral("IT%1").arg(row),
                                      QStringLiteral("1"),
                                      QStringLiteral("END")};
            for (int i = 0; i < step.size(); ++i)
                steps.setCell(IndexColumn::Label + i, row, step.at(i));
            steps.setCell(IndexColumn::Dirty, row, QStringLiteral("1"));
        }
    }

    /// Every index step, jog speed and zone gets a value, the way the windows' cells would.
    static void fillTables(clsPL2Project& project) {
        BlockMatrix& steps = *project.Position()->LoadFromProject();
        fillIndexSteps(steps, steps.Rows());
        ASSERT_TRUE(project.Position()->SaveToDB());
        BlockMatrix& jog = *project.Jog()->LoadFromProject();
        for (int row = 1; row <= jog.Rows(); ++row) {
            jog.setCell(JogColumn::Speed, row, QStringLiteral("%1.000").arg(row * 10));
            jog.setCell(JogColumn::Dirty, row, QStringLiteral("1"));
        }
        ASSERT_TRUE(project.Jog()->SaveToDB());
        BlockMatrix& zone = *project.Zone()->LoadFromProject();
        for (int row = 1; row <= zone.Rows(); ++row) {
            zone.setCell(ZoneColumn::Lower, row, QStringLiteral("%1.000").arg(row));
            zone.setCell(ZoneColumn::Upper, row, QStringLiteral("%1.500").arg(row));
            zone.setCell(ZoneColumn::Dirty, row, QStringLiteral("1"));
        }
        ASSERT_TRUE(project.Zone()->SaveToDB());
    }

    static QByteArray digest(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    /// The download flags of one table of the working copy, by row, as stored.
    QStringList storedFlags(const QString& table) const {
        QStringList flags;
        Database db = Database::open(w->state().CurrentProject()->ProjectDatabasePath());
        Recordset rs = db.OpenRecordset(table, QStringLiteral("ID"));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            flags << rs.text(QStringLiteral("Dirty"));
        return flags;
    }

    FakeQx410Host host;
    QTemporaryDir dir;
    Zadbase library{TestEnvironment::programDir() + QStringLiteral("/VexInfo.mdb")};
    ScriptedMessages script;
    Session session;
    std::unique_ptr<frmMain> window;
    frmMain* w = nullptr;
    QString previousFolder;
};

#pragma once

// The program's index table window over a fresh copy of the project template: a project whose
// index table gets the real window, resolution 3, distances in mm and times in seconds (distance
// factor 1000, speed factor 60), and a main-window state without a frame, so the window shows on
// its own. Message boxes are scripted; modal dialogs are driven with onModal().

#include "indextable/clsPL2Position.h"
#include "indextable/frmPosition.h"
#include "mainwindow/MainWindowState.h"
#include "platform/Database.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "project/ProjectChildFactory.h"
#include "project/clsPL2Project.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"
#include "support/WorkingCopy.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace PositionWindowFixture {

inline std::string s(const QString& text) {
    return text.toStdString();
}

/// Runs `act` on the next modal dialog once it shows (a dialog of another type fails the test),
/// and rejects it afterwards if `act` left it open. Returns the watcher; stop it when no dialog
/// must come.
template <class D> QPointer<QTimer> onModal(std::function<void(D&)> act, bool* seen = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        auto* dialog = qobject_cast<D*>(modal);
        EXPECT_NE(dialog, nullptr) << "unexpected modal window " << modal->objectName().toStdString();
        if (seen)
            *seen = true;
        if (dialog)
            act(*dialog);
        if (modal->isVisible())
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
    });
    timer->start();
    return timer;
}

class PositionWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        UtilityFixture::install();
        WindowList::clear();
        ASSERT_TRUE(dir.isValid());
        databasePath = dir.filePath(QStringLiteral("axis.tmp"));
        ASSERT_TRUE(WorkingCopy::fromTemplate(databasePath));
        ProjectChildFactory factory;
        factory.set(ChildKind::Position, [](clsPL2Project& p) {
            return std::make_unique<clsPL2Position>(p, frmPosition::maker());
        });
        project = std::make_shared<clsPL2Project>(state.session(), factory, QStringLiteral("unused"));
        project->setResolution(3);
        project->setTimeUnits(QStringLiteral("seconds"));
        project->setDistanceUnits(QStringLiteral("mm"));
        project->setSpeedUnits(QStringLiteral("mm/sec"));
        project->GetConversionFactors();
        ASSERT_TRUE(state.setCurrentProject(project));
        table = static_cast<clsPL2Position*>(project->Position());
        table->setDatabasePath(databasePath);
        ASSERT_TRUE(table->ReadFromDB());
        frm = dynamic_cast<frmPosition*>(table->window());
        ASSERT_NE(frm, nullptr);
        ASSERT_TRUE(table->Show_Position());
        grid = frm->vsFG();
    }

    void TearDown() override {
        if (frm)
            frm->Unload();
    }

    QString cell(int gridColumn, int row) const { return table->GetBlockMatrix().value(gridColumn + 1, row); }
    /// Writes a step straight into the table (as stored), Label to Next, and redraws.
    void putStep(int row, const QStringList& cells) {
        for (int i = 0; i < cells.size(); ++i)
            table->LoadFromProject()->setCell(IndexColumn::Label + i, row, cells.at(i));
        frm->RefreshGrid();
    }
    /// The record of device step `index`, field by field.
    QString stored(int index, const char* field) const {
        return WorkingCopy::stored(databasePath, "tblPosition", "Index", index, field);
    }
    /// The window's flags and the row's download mark, for comparing before and after.
    QString flags(int row) const {
        return QStringLiteral("dirty=%1 notCommitted=%2 apply=%3 mark=%4")
            .arg(frm->IsDirty())
            .arg(frm->NotCommitted())
            .arg(frm->cmdApply()->isEnabled())
            .arg(cell(IndexRowRules::Dirty, row));
    }

    QTemporaryDir dir;
    QString databasePath;
    ScriptedMessages messages;
    MainWindowState state;
    std::shared_ptr<clsPL2Project> project;
    clsPL2Position* table = nullptr;
    frmPosition* frm = nullptr;
    BlockMatrixGrid* grid = nullptr;
};

} // namespace PositionWindowFixture

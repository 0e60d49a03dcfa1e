#pragma once

#include "indextable/PositionWindow.h"
#include "indextable/clsPL2Position.h"
#include "mainwindow/MainWindowState.h"
#include "platform/Database.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "shared/Columns.h"
#include "support/ScriptedMessages.h"
#include "support/TableWindowDouble.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"
#include "support/WorkingCopy.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

/// The index table's editor window as its owner sees it: flags to set, and a log of the calls.
class PositionWindowDouble : public TableWindowDouble<PositionWindow> {
public:
    bool Show() override {
        calls << QStringLiteral("Show");
        return showResult;
    }
    int ActiveRow() const override { return activeRow; }
    void CopyRowContentsIntoBuffer(int row) override { calls << QStringLiteral("Copy %1").arg(row); }
    void CutRowContentsIntoBuffer(int row) override { calls << QStringLiteral("Cut %1").arg(row); }
    void PasteRowContentsFromBuffer(int row) override { calls << QStringLiteral("Paste %1").arg(row); }

    bool showResult = true;
    int activeRow = 1;
};

/// A project whose only child is the real index table with a window double, over a fresh copy of
/// the project template; resolution 3, times in seconds (distance factor 1000, speed factor 60).
/// Message boxes are scripted. The test's fixture provides the main-window state.
class PositionProject {
protected:
    virtual ~PositionProject() = default;
    /// The session of the fixture's main-window state.
    virtual Session& stateSession() = 0;

    void openProject() {
        UtilityFixture::install();
        ASSERT_TRUE(dir.isValid());
        databasePath = dir.filePath(QStringLiteral("axis.tmp"));
        QFile::remove(databasePath);
        project.reset();
        ASSERT_TRUE(WorkingCopy::fromTemplate(databasePath));
        ProjectChildFactory factory;
        factory.set(ChildKind::Position, [this](clsPL2Project& p) {
            return std::make_unique<clsPL2Position>(p, [this](clsPL2Position&) {
                auto w = std::make_unique<PositionWindowDouble>();
                window = w.get();
                return w;
            });
        });
        project = std::make_unique<clsPL2Project>(stateSession(), factory, QStringLiteral("unused"));
        setResolution(3);
        table = static_cast<clsPL2Position*>(project->Position());
        // The table makes its window on first use; the tests hold it from the start.
        table->window();
        table->setDatabasePath(databasePath);
    }

    void setResolution(qint16 digits, const char* time = "seconds") {
        project->setResolution(digits);
        project->setTimeUnits(QLatin1String(time));
        project->GetConversionFactors();
    }

    QString cell(int column, int row) const { return table->GetBlockMatrix().cell(column, row); }
    void setCell(int column, int row, const QString& text) {
        table->LoadFromProject()->setCell(column, row, text);
    }

    /// Fills row `row` with a complete step; `cells` are Label, Position, Speed, RDST, RSPD, POut,
    /// Event, Loop, Next.
    void setStep(int row, const QStringList& cells, const char* dirty = "1") {
        for (int i = 0; i < cells.size(); ++i)
            setCell(IndexColumn::Label + i, row, cells.at(i));
        setCell(IndexColumn::Dirty, row, QLatin1String(dirty));
    }

    /// The record of device step `index` (0..127), field by field; a field holding no value reads
    /// as "<null>".
    QString stored(int index, const char* field) const {
        return WorkingCopy::stored(databasePath, "tblPosition", "Index", index, field);
    }

    /// Writes fields of the record of device step `index` directly.
    void store(int index, const QList<std::pair<const char*, QVariant>>& fields) {
        WorkingCopy::store(databasePath, "tblPosition", "Index", index, fields);
    }

    QTemporaryDir dir;
    QString databasePath;
    ScriptedMessages messages;
    std::unique_ptr<clsPL2Project> project;
    clsPL2Position* table = nullptr;
    PositionWindowDouble* window = nullptr;
};

/// The index table of a project, with a main-window state of its own (no device).
class PositionTest : public ::testing::Test, protected PositionProject {
protected:
    void SetUp() override { openProject(); }

    MainWindowState state;
    Session& stateSession() override { return state.session(); }
};

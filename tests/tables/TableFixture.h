#pragma once

#include "device/Session.h"
#include "platform/Database.h"
#include "project/clsPL2Project.h"
#include "shared/Columns.h"
#include "support/TableWindowDouble.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"
#include "support/WorkingCopy.h"
#include "tables/clsPL2Jog.h"
#include "tables/clsPL2Zone.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

/// A zone or jog table's editor window as its owner sees it: flags to set, and a log of the calls.
class CellWindowDouble : public TableWindowDouble<CellTableWindow> {
public:
    bool Show() override {
        calls << QStringLiteral("Show");
        if (showThrows)
            throw std::runtime_error("cannot load");
        return true;
    }
    int ActiveRow() const override { return activeRow; }
    int ActiveCol() const override { return activeCol; }
    void CopyCellContentsIntoBuffer(int r, int c) override {
        calls << QStringLiteral("Copy %1,%2").arg(r).arg(c);
    }
    void CutCellContentsIntoBuffer(int r, int c) override {
        calls << QStringLiteral("Cut %1,%2").arg(r).arg(c);
    }
    void PasteCellContentsFromBuffer(int r, int c) override {
        calls << QStringLiteral("Paste %1,%2").arg(r).arg(c);
    }

    bool showThrows = false;
    int activeRow = 1;
    int activeCol = 1;
};

/// An open project whose only children are the real zone and jog tables with window doubles, over
/// a fresh copy of the project template; resolution 3, times in seconds (distance factor 1000,
/// speed factor 60), belonging to `session`.
class TableProject {
public:
    explicit TableProject(Session& session) {
        UtilityFixture::install();
        EXPECT_TRUE(dir.isValid());
        databasePath = dir.filePath(QStringLiteral("axis.tmp"));
        EXPECT_TRUE(WorkingCopy::fromTemplate(databasePath));
        ProjectChildFactory factory;
        factory.set(ChildKind::Zone, [this](clsPL2Project& p) {
            return std::make_unique<clsPL2Zone>(p, [this](clsPL2Zone&) {
                auto w = std::make_unique<CellWindowDouble>();
                zoneWindow = w.get();
                return w;
            });
        });
        factory.set(ChildKind::Jog, [this](clsPL2Project& p) {
            return std::make_unique<clsPL2Jog>(p, [this](clsPL2Jog&) {
                auto w = std::make_unique<CellWindowDouble>();
                jogWindow = w.get();
                return w;
            });
        });
        project = std::make_unique<clsPL2Project>(session, factory, QStringLiteral("unused"));
        setResolution(3);
        zone = static_cast<clsPL2Zone*>(project->Zone());
        jog = static_cast<clsPL2Jog*>(project->Jog());
        // The tables make their windows on first use; the tests hold them from the start.
        zone->window();
        jog->window();
        zone->setDatabasePath(databasePath);
        jog->setDatabasePath(databasePath);
    }

    void setResolution(qint16 digits, const char* time = "seconds") {
        project->setResolution(digits);
        project->setTimeUnits(QLatin1String(time));
        project->GetConversionFactors();
    }

    /// A field of the record of device row `deviceRow` of `table` ("tblZone", "tblJog"); a field
    /// holding no value reads as "<null>".
    QString stored(const char* table, int deviceRow, const char* field) const {
        return WorkingCopy::stored(databasePath, table, "ID", deviceRow + 1, field);
    }

    /// Writes fields of the record of device row `deviceRow` directly.
    void store(const char* table, int deviceRow, const QList<std::pair<const char*, QVariant>>& fields) {
        WorkingCopy::store(databasePath, table, "ID", deviceRow + 1, fields);
    }

    /// Stores a complete zone (user texts and counts) with its mark.
    void storeZone(int deviceRow, const char* lower, const char* upper, const char* lowerCounts,
                   const char* upperCounts, const char* dirty) {
        store("tblZone", deviceRow,
              {{"LowerLimit", QLatin1String(lower)},
               {"UpperLimit", QLatin1String(upper)},
               {"ControllerLowerLimit", QLatin1String(lowerCounts)},
               {"ControllerUpperLimit", QLatin1String(upperCounts)},
               {"Dirty", QLatin1String(dirty)}});
    }

    QString zoneCell(int column, int row) const { return zone->GetBlockMatrix().cell(column, row); }
    void setZoneCell(int column, int row, const QString& text) {
        zone->LoadFromProject()->setCell(column, row, text);
    }
    QString jogCell(int column, int row) const { return jog->GetBlockMatrix().cell(column, row); }
    void setJogCell(int column, int row, const QString& text) {
        jog->LoadFromProject()->setCell(column, row, text);
    }

    QTemporaryDir dir;
    QString databasePath;
    std::unique_ptr<clsPL2Project> project;
    clsPL2Zone* zone = nullptr;
    clsPL2Jog* jog = nullptr;
    CellWindowDouble* zoneWindow = nullptr;
    CellWindowDouble* jogWindow = nullptr;
};

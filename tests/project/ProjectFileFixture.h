#pragma once

// A folder with a servo parameter database and a project file "Axis1.qdx" in "Work", and a main
// window state that names the definition tables: the ground of the project file tests.

#include "project/ProjectDoubles.h"

#include "mainwindow/MainWindowState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct ProjectFileFixture {
    QTemporaryDir dir;
    MainWindowState state;
    CallLog log;
    QString za = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
    QString work = dir.filePath(QStringLiteral("Work"));
    QString file = work + QStringLiteral("/Axis1.qdx");
    QString workingCopy = work + QStringLiteral("/Axis1.tmp");
    QByteArray original = projectFileBytes("project file, first version");

    ProjectFileFixture() {
        QDir().mkpath(work);
        writeFile(za, "definitions");
        writeFile(file, original);
        state.setParametersTable(QStringLiteral("RKTM_QX410_Param"));
        state.setNibbleTable(QStringLiteral("RKTM_QX410_Nibble"));
    }

    std::unique_ptr<clsPL2Project> make() {
        return std::make_unique<clsPL2Project>(state.session(), doublesFactory(log), za);
    }

    /// A project opened on Axis1.qdx; the log starts empty after the open.
    std::unique_ptr<clsPL2Project> open() {
        auto p = make();
        p->setWorkingDirectory(work);
        QString error;
        EXPECT_TRUE(p->OpenProject(file, QStringLiteral("Axis1.qdx"), error)) << error.toStdString();
        log.calls.clear();
        return p;
    }
};

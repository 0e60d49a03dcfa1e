#pragma once

// A folder with a servo parameter database and a project file "Axis1.qdx" in "Work", and a main
// window state that names the definition tables: the ground of the project file tests.

#include "project/ProjectDoubles.h"

#include "mainwindow/MainWindowState.h"
#include "project/ProjectFile.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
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

/// A part of a test run in a process of its own (support/PartProcess.h): the program opens a
/// project and saves it, and is killed half way through writing the new content over the project
/// file, as a kill or a power loss cuts a save off. `args`: the parameter database, the project
/// file, a folder for the working copy, a file holding the new content, and "in place" when the
/// file's folder is to take no new file, so that the save writes the file in place. Returns what
/// went otherwise when it is not killed.
inline QByteArray saveKilledHalfWay(const QStringList& args) {
    const QString file = args.value(1);
    if (args.value(4) == QStringLiteral("in place"))
        ProjectFile::setFolderCheck([file](const QString& folder) {
            return !ProjectFile::samePath(folder, ProjectFile::directory(file));
        });
    MainWindowState state;
    state.setParametersTable(QStringLiteral("RKTM_QX410_Param"));
    state.setNibbleTable(QStringLiteral("RKTM_QX410_Nibble"));
    CallLog log;
    clsPL2Project p(state.session(), doublesFactory(log), args.value(0));
    p.setWorkingDirectory(args.value(2));
    ScriptedMessages messages;
    messages.acceptAll();
    QString error;
    if (!p.OpenProject(file, ProjectFile::fileTitle(file), error))
        return "not opened: " + error.toUtf8();
    const QByteArray edited = readAll(args.value(3));
    writeFile(p.ProjectDatabasePath(), edited);
    p.setNeedsSaving(true);
    ProjectFile::setProgressHook([&](qint64 copied, qint64 total) {
        if (total == edited.size() && copied * 2 >= total && copied < total)
            ::raise(SIGKILL);
    });
    p.Save();
    return "saved to its end";
}

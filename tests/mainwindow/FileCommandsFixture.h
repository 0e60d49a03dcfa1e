#pragma once

// The main window after start-up, with projects made of test doubles, a program folder holding the
// project template, and two project files in "Work": the start of the tests of the File commands.

#include "../project/ProjectDoubles.h"
#include "device/Session.h"

#include "mainwindow/FileCommands.h"
#include "mainwindow/frmMain.h"
#include "platform/Registry.h"
#include "project/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FileCommandsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Registry::removeKey(Registry::CurrentUser, Registry::programKey());
        QDir().mkpath(work);
        writeFile(dir.filePath(QStringLiteral("Quindalore.qdw")), projectFileBytes("project template"));
        writeFile(za, "definitions");
        writeFile(axis1, projectFileBytes("axis one"));
        writeFile(axis2, projectFileBytes("axis two"));
        FileCommands::setProgramFolder(dir.path());
        FileCommands::setProjectMaker([this](Session& session) {
            return std::make_shared<clsPL2Project>(session, doublesFactory(log), za);
        });
        w.state().setParametersTable(QStringLiteral("RKTM_QX410_Param"));
        w.state().setNibbleTable(QStringLiteral("RKTM_QX410_Nibble"));
        w.MDIForm_Load();
        w.EnableInitialMenuOptions(true);
        previousFolder = QDir::currentPath();
    }
    void TearDown() override {
        FileCommands::setProjectMaker({});
        FileCommands::setProgramFolder(QString());
        ProjectFile::setFolderCheck({});
        // An open makes the project's folder the current one, which goes with the test's files.
        QDir::setCurrent(previousFolder);
    }

    QTemporaryDir dir;
    CallLog log;
    QString za = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
    QString work = dir.filePath(QStringLiteral("Work"));
    QString axis1 = work + QStringLiteral("/Axis1.qdx");
    QString axis2 = work + QStringLiteral("/Axis2.qdx");
    QString previousFolder;
    frmMain w;
};

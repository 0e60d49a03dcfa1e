#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/WorkingCopy.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {
QDir g_home;
}

QString TestEnvironment::programDir() {
    return QStringLiteral(QUINDALORE_TEST_PROGRAM_DIR);
}
QString TestEnvironment::sourceDir() {
    return QStringLiteral(QUINDALORE_TEST_SOURCE_DIR);
}
QString TestEnvironment::configDir() {
    return g_home.filePath(QStringLiteral("config"));
}
QString TestEnvironment::dataDir() {
    return g_home.filePath(QStringLiteral("data"));
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A part of a test run in a process of its own, as the test's user, shares the test's folders;
    // killed half way, it leaves nothing of its own behind.
    std::optional<QTemporaryDir> home;
    if (qEnvironmentVariableIsSet("QUINDALORE_TEST_HOME")) {
        g_home.setPath(qEnvironmentVariable("QUINDALORE_TEST_HOME"));
    } else {
        home.emplace();
        g_home.setPath(home->path());
    }
    qputenv("XDG_CONFIG_HOME", TestEnvironment::configDir().toLocal8Bit());
    qputenv("XDG_DATA_HOME", TestEnvironment::dataDir().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", g_home.path().toLocal8Bit());
    // Before any connection is opened, so that each can meet a full table (WorkingCopy::FullTable).
    WorkingCopy::installDiskFull();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quindalore"));
    QApplication::setOrganizationName(QStringLiteral("BORVENA Electric Corp."));
    ::testing::InitGoogleTest(&argc, argv);
    ScriptedMessages::installGuard();
    return RUN_ALL_TESTS();
}

#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <gtest/gtest.h>

/// Makes the utility library usable in a test: registers the build's libUtility.so
/// (TestEnvironment::programDir()) into the test's private configuration, points the machine
/// defaults at the build's MachineDefaults.ini, and replaces the desktop so that help pages and the
/// home page are recorded instead of opened in a real browser.
///
///     TEST(MyWindow, HelpOpensItsTopic) {
///         UtilityFixture::install();
///         ... click Help ...
///         EXPECT_TRUE(UtilityFixture::openedUrls().last().path().endsWith("topic7.html"));
///     }
namespace UtilityFixture {
/// Registers (once per process, again after an unregistration) and fails the test when the library
/// cannot be registered. Clears the recorded addresses.
void install();
/// Path of the library the tests register.
QString libraryPath();
/// Addresses the library asked the desktop to open since install().
const QList<QUrl>& openedUrls();
/// Whether the fake desktop reports a browser (default true) and accepts addresses (default true).
void setBrowserAvailable(bool available);
void setOpenAccepted(bool accepted);
} // namespace UtilityFixture

/// A test fixture that calls UtilityFixture::install() before each test.
class UtilityTest : public ::testing::Test {
protected:
    void SetUp() override { UtilityFixture::install(); }
};

#pragma once

// The program running on an X server of the test's own (XInput::runOnOwnXServer()), with a window
// manager and without, for the tests that type and click as the X server delivers input.

#include "e2e/ProgramFixture.h"

#include "support/XInput.h"

#include <string>

/// In the test's own process nothing is made: the test only starts the server and runs itself
/// again on it. On the server the program runs, and `prepare()` opens what the test needs.
class ProgramOnXServer : public RunningProgram, public ::testing::WithParamInterface<XInput::Manager> {
protected:
    void SetUp() override {
        if (!XInput::onXServer())
            return;
        RunningProgram::SetUp();
        if (HasFatalFailure())
            return;
        prepare();
    }
    void TearDown() override {
        if (XInput::onXServer())
            RunningProgram::TearDown();
    }
    /// What the test needs open on the server before it starts (a project, online).
    virtual void prepare() = 0;
};

/// "WithoutWindowManager" or "WithOpenbox", as the test's name.
inline std::string managerName(const ::testing::TestParamInfo<XInput::Manager>& info) {
    return XInput::nameOf(info.param);
}

/// The first lines of a test of ProgramOnXServer: in the test's own process, runs the test on its X
/// server and ends (skips, saying so, only where Xvfb or openbox is not installed); on the server,
/// makes `input` (a server without input for the test skips there, which fails the test).
#define ON_OWN_X_SERVER(input)                                                                               \
    if (!XInput::onXServer()) {                                                                              \
        if (const auto why = XInput::runOnOwnXServer(GetParam()))                                            \
            GTEST_SKIP() << *why;                                                                            \
        return;                                                                                              \
    }                                                                                                        \
    XInput input;                                                                                            \
    if (!input.whyNot().isEmpty())                                                                           \
    GTEST_SKIP() << input.whyNot().toStdString()

/// Each test of `suite` with the window manager and without.
#define INSTANTIATE_ON_OWN_X_SERVER(suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        OnAnXServer, suite, ::testing::Values(XInput::Manager::None, XInput::Manager::Openbox), managerName)

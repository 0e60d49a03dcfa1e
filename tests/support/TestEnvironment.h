#pragma once

#include <QString>

/// Facts of the test run: where the build put the program folder, and the private configuration
/// and data folders every test process gets (XDG_CONFIG_HOME / XDG_DATA_HOME point there, so no
/// test touches the user's own settings).
namespace TestEnvironment {
QString programDir();
QString sourceDir();
QString configDir();
QString dataDir();
} // namespace TestEnvironment

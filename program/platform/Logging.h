#pragma once

#include <QLoggingCategory>

// One category per layer, all off below warnings unless enabled with QT_LOGGING_RULES,
// e.g. QT_LOGGING_RULES="quindalore.serial.debug=true" for a trace of a lossy link.
Q_DECLARE_LOGGING_CATEGORY(lcSerial)
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
Q_DECLARE_LOGGING_CATEGORY(lcTransfer)
Q_DECLARE_LOGGING_CATEGORY(lcRegistry)
Q_DECLARE_LOGGING_CATEGORY(lcUtility)
Q_DECLARE_LOGGING_CATEGORY(lcMessages)
Q_DECLARE_LOGGING_CATEGORY(lcApp)

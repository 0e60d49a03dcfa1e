/*
 * Defines each category once for the linker, tying the variable used in logging calls to the
 * dotted name that rules match.
 */
#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcSerial, "quindalore.serial", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDatabase, "quindalore.database", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTransfer, "quindalore.transfer", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRegistry, "quindalore.registry", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUtility, "quindalore.utility", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMessages, "quindalore.messages", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "quindalore.app", QtWarningMsg)

#pragma once

#include "platform/ErrorReporter.h"

#include <QString>
#include <exception>
#include <limits>

/// Small pieces the transfer commands of the main window share (downloads, uploads, resets).
namespace TransferFrame {

/// A 16-bit step count sum; leaving the range is the overflow error of the command.
inline qint16 add16(qint16 sum, qint32 value) {
    const qint32 total = qint32(sum) + value;
    if (total < std::numeric_limits<qint16>::min() || total > std::numeric_limits<qint16>::max())
        throw RuntimeError(6, QStringLiteral("frmMain"), QStringLiteral("Overflow"));
    return static_cast<qint16>(total);
}

/// The description a command's failure message shows on its second line.
inline QString errorDescription(const std::exception& e) {
    if (const auto* runtime = dynamic_cast<const RuntimeError*>(&e))
        return runtime->description();
    return QString::fromLocal8Bit(e.what());
}

} // namespace TransferFrame

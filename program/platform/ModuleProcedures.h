#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

/// The start-up module's procedures that need nothing of the program: the baud-rate option table,
/// path and caption texts, a coarse time comparison and a pause. project/MainModule.h adds the
/// ones that need the session, the window list or the project.
namespace MainModule {

/// Compares minutes and seconds only (one wrap of the hour): true when the second time is at least
/// iSeconds minutes after the first. Start-up relies on the minute scale.
bool ElapsedNSeconds(const std::array<QDateTime, 2>& dTime, std::int16_t iSeconds);

/// Waits nSecond seconds while window messages keep being processed (an event loop paced by a
/// timer, not a busy wait); clicks and timers of other windows run during the pause.
void PauseInSec(float nSecond);

/// Baud-rate option table: 0 9600, 1 19200, 2 38400; any other index 0.
std::int32_t GetBaudRate(std::int32_t eIndex);
/// 9600 0, 19200 1, 38400 2; any other rate 0.
std::int32_t GetBaudRateIndex(std::int32_t lngBaudRate);

/// The part of a path after the last separator ("/" or "\"); a bare name whole; "" for "".
QString GetFileTitle(const QString& strFileName);
/// The part of a path before the last separator; a bare name whole; "" for "".
QString GetFileDirectory(const QString& strFileName);

/// Cuts a caption at its first "(" and trims blanks: "Speed (mm/sec)" becomes "Speed".
void TrimCurrentUnits(QString& strText);

} // namespace MainModule

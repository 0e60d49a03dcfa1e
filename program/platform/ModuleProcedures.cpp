/*
 * Stateless helpers that work only on their arguments, apart from the pause, which runs the event
 * loop of the calling thread. The two path functions split at the same separator, so title and
 * directory of one path fit together.
 */
#include "platform/ModuleProcedures.h"

#include "platform/ErrorReporter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <limits>

bool MainModule::ElapsedNSeconds(const std::array<QDateTime, 2>& dTime, std::int16_t iSeconds) {
    int minutes[2];
    int seconds[2];
    for (int k = 0; k < 2; ++k) {
        const QTime time = dTime[static_cast<size_t>(k)].time();
        minutes[k] = time.minute();
        seconds[k] = time.second();
    }
    // Only the minute of the hour is compared, so a smaller second minute counts as the next hour:
    // 59:30 to 01:10 becomes 3570 and 3670, 100 seconds apart.
    if (minutes[1] < minutes[0])
        minutes[1] += 60;
    const int limit = iSeconds * 60;
    // The limit must fit 16 bits: 546 gives 32760 and passes, 547 gives 32820 and raises error 6.
    if (limit > std::numeric_limits<std::int16_t>::max() || limit < std::numeric_limits<std::int16_t>::min())
        throw RuntimeError(6, QStringLiteral("MainModule.ElapsedNSeconds"), QStringLiteral("Overflow"));
    const int t0 = minutes[0] * 60 + seconds[0];
    const int t1 = minutes[1] * 60 + seconds[1];
    return t1 - t0 >= limit;
}

void MainModule::PauseInSec(float nSecond) {
    // A local event loop ended by a timer: window messages, timers and clicks keep running during
    // the pause and the processor stays idle.
    const int milliseconds = nSecond > 0 ? static_cast<int>(nSecond * 1000.0f + 0.5f) : 0;
    // Zero, negative and under half a millisecond end here, after one pass over the pending
    // events.
    if (milliseconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

std::int32_t MainModule::GetBaudRate(std::int32_t eIndex) {
    switch (eIndex) {
    case 0:
        return 9600;
    case 1:
        return 19200;
    case 2:
        return 38400;
    default:
        return 0;
    }
}

std::int32_t MainModule::GetBaudRateIndex(std::int32_t lngBaudRate) {
    switch (lngBaudRate) {
    case 19200:
        return 1;
    case 38400:
        return 2;
    // An unlisted rate shares index 0 with 9600, so 57600 converted there and back comes out as
    // 9600.
    default:
        return 0;
    }
}

namespace {
qsizetype lastSeparator(const QString& path) {
    // A missing separator counts as -1, so the larger position wins in mixed paths too, and -1
    // remains only when neither occurs.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}
} // namespace

QString MainModule::GetFileTitle(const QString& strFileName) {
    if (strFileName.isEmpty())
        return QString();
    const qsizetype at = lastSeparator(strFileName);
    return at < 0 ? strFileName : strFileName.mid(at + 1);
}

QString MainModule::GetFileDirectory(const QString& strFileName) {
    if (strFileName.isEmpty())
        return QString();
    const qsizetype at = lastSeparator(strFileName);
    return at < 0 ? strFileName : strFileName.left(at);
}

void MainModule::TrimCurrentUnits(QString& strText) {
    const qsizetype at = strText.indexOf(QLatin1Char('('));
    // Without a "(" the text stays untouched, outer blanks included.
    if (at >= 0)
        strText = strText.left(at).trimmed();
}

#pragma once

#include <QString>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

/// The fake module's pseudo-terminal opened as a bare program would: raw, non-blocking, at `speed`.
/// -1 when it cannot be opened.
inline int openRawPty(const QString& path, speed_t speed) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

#pragma once

// An X server for the benches and the tests that need the windows on a real screen.

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

/// An X server of one's own: Xvfb on the first free display from :81, stopped with the object.
///
/// Each waits for its server's own word that it takes clients (the display number and a line end
/// on -displayfd), however long a busy machine makes that. Test programs started at the same
/// moment (ctest -j) each look for a free display: the choice and the server's start are made one
/// program at a time, under a lock all of them take, so that two never start a server on the same
/// number (a server told -displayfd writes no lock file of its own that the other would see).
class OwnXServer {
public:
    OwnXServer() {
        const StartLock lock;
        m_whyNone = "no display from :81 to :99 was free";
        for (int number = 81; number < 100 && m_pid <= 0; ++number) {
            const std::string n = std::to_string(number);
            struct stat seen {};
            // A display in use (or left by a server that died) has its lock file or its socket.
            if (::stat(("/tmp/.X" + n + "-lock").c_str(), &seen) == 0 ||
                ::stat(("/tmp/.X11-unix/X" + n).c_str(), &seen) == 0)
                continue;
            if (!start(n)) {
                m_installed = false;
                m_whyNone = "Xvfb is not installed";
                return;
            }
        }
        if (m_pid > 0)
            m_whyNone.clear();
    }
    ~OwnXServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;
    /// ":n" once the server takes clients; empty when none could be started.
    std::string display() const { return m_display; }
    /// Why there is no server (Xvfb missing, or every display taken or refused); empty when there is.
    std::string whyNone() const { return m_whyNone; }
    /// False only when there is no Xvfb to start; a test may then go without a server, and says so.
    bool installed() const { return m_installed; }

private:
    /// Held while a display is chosen and its server starts; other test programs wait for it.
    class StartLock {
    public:
        StartLock()
            : m_fd(::open("/tmp/.quindalore-own-x-server.lock", O_RDONLY | O_CREAT | O_CLOEXEC, 0666)) {
            if (m_fd < 0)
                return;
            ::fchmod(m_fd, 0666); // any user's tests take the same lock
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
        ~StartLock() {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        StartLock(const StartLock&) = delete;
        StartLock& operator=(const StartLock&) = delete;

    private:
        int m_fd;
    };

    /// Starts Xvfb on display `n` and waits until it is ready; false when there is no Xvfb.
    bool start(const std::string& n) {
        int ready[2];
        if (::pipe(ready) != 0)
            return false;
        // Xvfb writes the display's number to this descriptor once it takes clients.
        const std::string display = ':' + n;
        const std::string fd = std::to_string(ready[1]);
        const char* args[] = {"Xvfb", display.c_str(), "-screen",    "0",        "1280x800x24", "-nolisten",
                              "tcp",  "-noreset",      "-displayfd", fd.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(args), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        if (failed != 0) {
            ::close(ready[0]);
            return false;
        }
        // The number and a line end come when the server is ready, however long that takes; end of
        // file when it gave up (display taken). The line end is read too: the server writes it
        // after the number, and ends when it finds no reader for it.
        std::string answer;
        for (;;) {
            char c = 0;
            const ssize_t got = ::read(ready[0], &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || c == '\n')
                break;
            answer += c;
        }
        const bool up = !answer.empty() && answer.find_first_not_of("0123456789") == std::string::npos;
        ::close(ready[0]);
        if (!up) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
            return true; // try the next display
        }
        m_pid = pid;
        m_display = display;
        return true;
    }

    pid_t m_pid = -1;
    std::string m_display;
    std::string m_whyNone;
    bool m_installed = true;
};

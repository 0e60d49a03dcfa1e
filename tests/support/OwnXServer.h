#pragma once

// An X server for the benches and the tests that need the windows on a real screen.

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

/// An X server of one's own: Xvfb on the first free display from :81, stopped with the object.
class OwnXServer {
public:
    OwnXServer() {
        m_whyNone = "no display from :81 to :99 was free";
        for (int number = 81; number < 100 && m_pid <= 0; ++number) {
            const std::string n = std::to_string(number);
            struct stat seen {};
            // A display in use (or left by a server that died) has its lock file or its socket.
            if (::stat(("/tmp/.X" + n + "-lock").c_str(), &seen) == 0 ||
                ::stat(("/tmp/.X11-unix/X" + n).c_str(), &seen) == 0)
                continue;
            if (!start(n)) {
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

private:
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
        // The number comes when the server is ready; end of file when it gave up (display taken).
        char answer[16] = {};
        pollfd p{ready[0], POLLIN, 0};
        const bool up = ::poll(&p, 1, 10000) == 1 && ::read(ready[0], answer, sizeof answer - 1) > 0;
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
};

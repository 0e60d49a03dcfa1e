#pragma once

// An X server for the benches and the tests that need the windows on a real screen.

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

/// An X server of one's own: Xvfb on a display it chooses itself, stopped with the object.
///
/// The server takes the first number whose socket in the abstract namespace no server holds; only
/// one can bind it, so test programs started at the same moment (ctest -j) never share a number
/// and need no lock of their own. It listens there only: a socket file in /tmp/.X11-unix may be
/// another server's (one in a container of its own sharing the folder, say), which a server
/// listening on that path would replace. A number that another server's lock or socket file still
/// claims is left to it: the server on it is kept running, so that the next one chooses another
/// number, until one is found that nothing claims; those passed over are then stopped.
///
/// Each waits for its server's own word that it takes clients (the display number and a line end
/// on -displayfd), however long a busy machine makes that.
class OwnXServer {
public:
    OwnXServer() {
        std::vector<pid_t> passedOver;
        while (m_pid <= 0) {
            std::string number;
            const pid_t pid = start(number);
            if (pid == 0) {
                m_installed = false;
                m_whyNone = "Xvfb is not installed";
                break;
            }
            if (pid < 0) {
                m_whyNone = "Xvfb ended without taking clients";
                break;
            }
            if (claimedByAnother(number)) {
                passedOver.push_back(pid);
                if (passedOver.size() < kMostPassedOver)
                    continue;
                m_whyNone = "every display Xvfb chose is claimed by another server's files in /tmp";
                break;
            }
            m_pid = pid;
            m_display = ':' + number;
        }
        for (const pid_t pid : passedOver)
            stop(pid);
    }
    ~OwnXServer() {
        if (m_pid > 0)
            stop(m_pid);
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;
    /// ":n" once the server takes clients; empty when none could be started.
    std::string display() const { return m_display; }
    /// Why there is no server (Xvfb missing, or no server could be had); empty when there is.
    std::string whyNone() const { return m_whyNone; }
    /// False only when there is no Xvfb to start; a test may then go without a server, and says so.
    bool installed() const { return m_installed; }

private:
    /// More numbers claimed by files than a machine has servers: something else is wrong.
    static constexpr std::size_t kMostPassedOver = 64;

    /// Whether a lock or socket file of display `number` is there, of a server running elsewhere or
    /// of one that died; the servers started here make neither.
    static bool claimedByAnother(const std::string& number) {
        struct stat seen {};
        return ::stat(("/tmp/.X" + number + "-lock").c_str(), &seen) == 0 ||
               ::stat(("/tmp/.X11-unix/X" + number).c_str(), &seen) == 0;
    }

    static void stop(pid_t pid) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }

    /// Starts Xvfb and waits until it takes clients: its process, with the display's number in
    /// `number`; 0 when there is no Xvfb; -1 when the server ended without taking clients.
    static pid_t start(std::string& number) {
        int ready[2];
        if (::pipe(ready) != 0)
            return -1;
        // Xvfb chooses the display and writes its number to this descriptor once it takes clients.
        const std::string fd = std::to_string(ready[1]);
        const char* args[] = {"Xvfb",      "-screen", "0",        "1280x800x24", "-nolisten", "tcp",
                              "-nolisten", "unix",    "-noreset", "-displayfd",  fd.c_str(),  nullptr};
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
            return 0;
        }
        // The number and a line end come when the server is ready, however long that takes; end of
        // file when it gave up. The line end is read too: the server writes it after the number,
        // and ends when it finds no reader for it.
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
        ::close(ready[0]);
        if (answer.empty() || answer.find_first_not_of("0123456789") != std::string::npos) {
            stop(pid);
            return -1;
        }
        number = answer;
        return pid;
    }

    pid_t m_pid = -1;
    std::string m_display;
    std::string m_whyNone;
    bool m_installed = true;
};

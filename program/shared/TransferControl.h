#pragma once

#include <utility>

/// The stop request and busy mark of the work that runs row by row (downloads, uploads, a
/// monitoring pass). The session holds the one instance; the row loop and the stop dialog get it
/// by reference.
class TransferControl {
public:
    /// Stop request of the running transfer; read once per row by every download and upload loop
    /// and never cleared by it: the command that started the transfer clears it.
    bool StopProcedure() const { return m_stopProcedure; }
    void setStopProcedure(bool stop) { m_stopProcedure = stop; }

    /// Set while a transfer or a monitoring pass runs. While it is set, opening, closing or
    /// replacing the project is refused and nothing the running work uses may be freed.
    bool Busy() const { return m_busyDepth > 0 || m_passDepth > 0; }
    /// Set while a transfer runs (a download, upload or reset, or a child's own row loop): the
    /// work that a second transfer or a modal window would hold.
    bool TransferRuns() const { return m_busyDepth > 0; }
    /// Set while a monitoring pass is on the stack and no transfer runs. The other windows'
    /// commands run nested in its yields; one that would replace the project waits for its end.
    bool OnlyPassRuns() const { return m_passDepth > 0 && m_busyDepth == 0; }

    /// Asks the running monitoring pass to end at its next item, so that a command waiting for
    /// it runs between passes; the pass takes the request (takePassEndRequest) when it ends.
    void requestPassEnd() { m_passEndRequested = m_passDepth > 0; }
    bool PassEndRequested() const { return m_passEndRequested; }
    bool takePassEndRequest() { return std::exchange(m_passEndRequested, false); }
    /// Direct control for tests and for work that spans several event handlers.
    void setBusy(bool busy) { m_busyDepth = busy ? 1 : 0; }

    /// Marks the work busy for the lifetime of the guard (nests).
    class BusyGuard {
    public:
        explicit BusyGuard(TransferControl& control) : m_control(&control) { ++m_control->m_busyDepth; }
        ~BusyGuard() { --m_control->m_busyDepth; }
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;

    private:
        TransferControl* m_control;
    };

    /// Marks a monitoring pass for the lifetime of the guard: busy, but not a transfer.
    class PassGuard {
    public:
        explicit PassGuard(TransferControl& control) : m_control(&control) { ++m_control->m_passDepth; }
        ~PassGuard() { --m_control->m_passDepth; }
        PassGuard(const PassGuard&) = delete;
        PassGuard& operator=(const PassGuard&) = delete;

    private:
        TransferControl* m_control;
    };

private:
    bool m_stopProcedure = false;
    bool m_passEndRequested = false;
    int m_busyDepth = 0;
    int m_passDepth = 0;
};

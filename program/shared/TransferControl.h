#pragma once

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
    bool Busy() const { return m_busyDepth > 0; }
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

private:
    bool m_stopProcedure = false;
    int m_busyDepth = 0;
};

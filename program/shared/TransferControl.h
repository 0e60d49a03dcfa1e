#pragma once

#include <QStringList>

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
    bool Busy() const { return m_busyDepth > 0; }
    /// Direct control for tests and for work that spans several event handlers.
    void setBusy(bool busy) { m_busyDepth = busy ? 1 : 0; }

    /// A download of several data sets in turn (Download All, Download New): what it sent before
    /// the data set now going, and what was to follow that one, in the words a download's stop
    /// box names them with ("Index Table (stored in the controller)", "the reset of the
    /// controller"). Both empty outside such a download.
    const QStringList& StepsDone() const { return m_stepsDone; }
    const QStringList& StepsToFollow() const { return m_stepsToFollow; }
    void setDownloadSteps(QStringList done, QStringList toFollow) {
        m_stepsDone = std::move(done);
        m_stepsToFollow = std::move(toFollow);
    }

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
    QStringList m_stepsDone;
    QStringList m_stepsToFollow;
    bool m_stopProcedure = false;
    int m_busyDepth = 0;
};

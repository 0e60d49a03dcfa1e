#include "shared/RowTransfer.h"

#include "platform/Database.h"
#include "platform/Logging.h"
#include "platform/Yield.h"
#include "shared/ProjectItem.h"
#include "shared/StoredValue.h"

RowTransfer::RowTransfer(ProjectItem& item, Direction direction, qint16 total)
    : m_item(item), m_direction(direction), m_total(total) {}

QString RowTransfer::statusText(Direction direction, Ending ending) {
    const QString verb = direction == Download ? QStringLiteral("Download") : QStringLiteral("Upload");
    switch (ending) {
    case Ending::Complete:
        return verb + QStringLiteral(" Complete");
    case Ending::Terminated:
        return verb + QStringLiteral(" Terminated");
    case Ending::Failed:
        return verb + QStringLiteral(" Failed");
    case Ending::NotRun:
    case Ending::EndedByHook:
        break;
    }
    return {};
}

bool RowTransfer::stopRequested() const {
    const TransferControl* control = m_item.transferControl();
    return control && control->StopProcedure();
}

void RowTransfer::announce(qint16 current) {
    if (m_direction == Download)
        m_item.raiseDownloading(current, m_total);
    else
        m_item.raiseUploading(current, m_total);
}

void RowTransfer::restoreTable() {
    if (m_restoreTable && m_saved)
        *m_restoreTable = *m_saved;
}

void RowTransfer::markInStep(int row) {
    const Sent sent = m_sent(row);
    if (sent.recordId != 0 && m_marks->clear(sent.recordId, sent.values) && m_inStep)
        m_inStep(row);
}

bool RowTransfer::end(Ending ending, int row) {
    // The marks of the accepted rows are in the file before anything is told of the ending.
    if (m_marks)
        m_marks->commit();
    m_ending = ending;
    m_stoppedAtRow = row;
    if (ending != Ending::Complete)
        restoreTable();
    qCInfo(lcTransfer) << statusText(m_direction, ending) << "at row" << row << "of" << m_total << "result"
                       << m_failure;
    m_item.raiseStatus(statusText(m_direction, ending));
    return ending == Ending::Complete;
}

bool RowTransfer::run(int rows, const Plan& plan, const Exchange& exchange) {
    // The yields run other commands nested inside the transfer; while it runs, none of them may
    // replace the project and so free the item whose rows are going through.
    std::optional<TransferControl::BusyGuard> busy;
    if (TransferControl* control = m_item.transferControl())
        busy.emplace(*control);
    m_ending = Ending::NotRun;
    m_stoppedAtRow = 0;
    m_failure = Result::Success;
    if (m_direction == Download)
        m_item.setDownloadRefusal({});
    m_count = 0;
    m_accepted = 0;
    m_lastAccepted = 0;
    if (m_restoreTable)
        m_saved = *m_restoreTable;

    for (int row = 1; row <= rows; ++row) {
        bool announced = false;
        if (m_rowNumbering == RowNumbering::BeforeStopTest) {
            announce(static_cast<qint16>(row));
            announced = true;
        }
        if (stopRequested())
            return end(Ending::Terminated, row);
        if (m_rowNumbering == RowNumbering::AfterStopTest) {
            announce(static_cast<qint16>(row));
            announced = true;
        }

        const Row r = plan(row);
        if (r.counted) {
            ++m_count;
            announce(m_count);
            announced = true;
        }
        if (announced && m_yieldAfterAnnounce)
            Yield::DoEvents();

        if (!r.sent) {
            if (r.yieldWhenPassed)
                Yield::DoEvents();
            continue;
        }
        ResultCode rc = Result::Success;
        try {
            rc = exchange(row);
        } catch (const StoredValue::Refused& refused) {
            // The download stopped before a value it must not send: it failed at this row, and
            // says so as every failed download does; the item then names the value and what was
            // sent before it.
            end(Ending::Failed, row);
            throw refusal(refused.fault());
        }
        if (rc != Result::Success) {
            m_failure = rc;
            if (m_direction == Download && Result::isDeviceError(rc) && m_rowName)
                m_item.setDownloadRefusal({m_rowName(row), rc});
            return end(Ending::Failed, row);
        }
        ++m_accepted;
        m_lastAccepted = row;
        if (m_marks)
            markInStep(row);
        Yield::DoEvents();
    }

    if (m_marks)
        m_marks->commit();
    const Finish finish = m_beforeComplete ? m_beforeComplete() : Finish::Complete;
    if (finish == Finish::Complete)
        return end(Ending::Complete, 0);
    // The hook has reported its own verdict (and restored what it meant to); no status word.
    m_ending = Ending::EndedByHook;
    return finish == Finish::SucceedWithoutStatus;
}

StoredValue::Refused RowTransfer::refusal(const StoredValueFault& fault) const {
    const char* label = ChildKinds::row(m_item.kind()).statusLabel;
    const QString item = label ? QString::fromLatin1(label).trimmed() : QStringLiteral("this data set");
    QStringList sent;
    if (m_accepted > 0) {
        sent << (m_rowName ? item + QStringLiteral(" up to ") + m_rowName(m_lastAccepted)
                           : item + QStringLiteral(" before ") + fault.row);
    }
    return StoredValue::Refused(fault, sent, {fault.row + QStringLiteral(" and the rest of ") + item});
}

// A second start's hand-over: the parsing of the bytes it sent and the main window's listener.

#include "mainwindow/HandOver.h"
#include "device/Session.h"
#include "mainwindow/FileController.h"
#include "mainwindow/TransferController.h"
#include "mainwindow/frmMain.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QTimer>
#include <utility>

namespace {
// How often a kept hand-over looks again whether the command that holds it back has returned.
constexpr int kHandOverRetryMs = 250;

QString trimmed(const QString& text, const QString& characters) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && characters.contains(text.at(first)))
        ++first;
    while (last > first && characters.contains(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

QString stripQuotes(const QString& text) {
    if (text.size() >= 2 && text.front() == QLatin1Char('"') && text.back() == QLatin1Char('"'))
        return text.mid(1, text.size() - 2);
    return text;
}
} // namespace

QString HandOver::Decode(const QByteArray& bytes) {
    return QString::fromLocal8Bit(bytes);
}

QString HandOver::ParseCommand(const QString& sCommand) {
    return stripQuotes(trimmed(sCommand, QStringLiteral(" ")));
}

bool HandOver::NamesNoFile(const QString& strFileName) {
    const QString blanks = QStringLiteral(" ") + QChar(u'\0');
    return trimmed(stripQuotes(trimmed(strFileName, blanks)), blanks).isEmpty();
}

// ---- the listener -------------------------------------------------------------------------------

HandOverListener::HandOverListener(frmMain& window, Session& session, FileController& files)
    : QObject(&window), m_window(window), m_session(session), m_files(files) {}

void HandOverListener::attach(SingleInstance* instance) {
    m_singleInstance = instance;
    if (!m_singleInstance)
        return;
    m_singleInstance->setVisibilityProbe([this] { return m_window.isVisible(); });
    connect(m_singleInstance, &SingleInstance::activateRequested, &m_window, &frmMain::RestoreAndActivate,
            Qt::UniqueConnection);
    connect(m_singleInstance, &SingleInstance::commandLineReceived, this, &HandOverListener::HandOverReceived,
            Qt::UniqueConnection);
    listen();
}

void HandOverListener::listen() {
    if (!m_singleInstance)
        return;
    if (!m_singleInstance->WeAreAlone()) {
        // Another start became the first instance while this window was closing; it now takes the
        // hand-overs and this one keeps running without them.
        qCWarning(lcApp) << "another instance took over; this window takes no hand-overs";
        return;
    }
    m_singleInstance->listen();
}

void HandOverListener::detach() {
    if (m_singleInstance) {
        m_singleInstance->stopListening();
        m_singleInstance->EndApp();
    }
}

void HandOverListener::HandOverReceived(const QByteArray& commandLine) {
    ErrorReporter::guarded(QStringLiteral("frmMain.ParseCommand"), [&] {
        const QString name = HandOver::ParseCommand(HandOver::Decode(commandLine));
        if (HandOver::NamesNoFile(name))
            return; // only the activation, which has come with it
        m_pendingHandOver = commandLine;
        m_handOverPending = true;
        // Opened from the event loop, never inside the command or transfer that is running now.
        QTimer::singleShot(0, this, &HandOverListener::processPendingHandOver);
    });
}

bool HandOverListener::handOverMustWait() const {
    return m_session.IsStartingUp() || m_session.Procedure() || m_session.Transfer().Busy() ||
           QApplication::activeModalWidget();
}

void HandOverListener::processPendingHandOver() {
    if (!m_handOverPending)
        return;
    // Monitoring runs pass after pass: a wait for the gap between two would last until the user
    // stops it. The pass ends at its next value and the open follows it, as File > Open does.
    if (!m_session.IsStartingUp() && !m_session.Procedure() && !QApplication::activeModalWidget() &&
        m_window.transfers().waitForMonitoringPass([this] { processPendingHandOver(); }))
        return;
    if (handOverMustWait()) {
        if (!m_handOverRetry) {
            m_handOverRetry = new QTimer(this);
            m_handOverRetry->setSingleShot(true);
            m_handOverRetry->setInterval(kHandOverRetryMs);
            connect(m_handOverRetry, &QTimer::timeout, this, &HandOverListener::processPendingHandOver);
        }
        m_handOverRetry->start();
        return;
    }
    m_handOverPending = false;
    const QString name = HandOver::ParseCommand(HandOver::Decode(std::exchange(m_pendingHandOver, {})));
    ErrorReporter::guarded(QStringLiteral("frmMain.ParseCommand"),
                           [&] { m_files.CommandLineOpenProject(name); });
}

void HandOverListener::StartUpFinished() {
    processPendingHandOver();
}

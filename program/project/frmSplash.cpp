/*
 * Builds the frameless start-up window and the owner object that shows it, keeps events running
 * for a chosen pause and closes it. The version is read from the registry during construction, so
 * its label is filled before the first show. The message label starts blank and gets its text when
 * the owner asks. Closing only hides the window; the memory is held until the owner is destroyed.
 */
#include "project/frmSplash.h"

#include "platform/Registry.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"

#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kStartupMessage = QStringLiteral("Performing Initial System Update...");

void pauseWithEvents(float seconds) {
    if (seconds <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000.0f), &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(twips(7200), twips(4320));
    setStyleSheet(QStringLiteral("frmSplash { background: #0b2f5b; } QLabel { color: white; }"));
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    m_image = new QLabel(QStringLiteral("Quindalore"), this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setAlignment(Qt::AlignCenter);
    QFont title(QStringLiteral("Arial"), 28, QFont::Bold);
    m_image->setFont(title);

    QFont arial(QStringLiteral("Arial"), 10);
    m_lblVersion = new QLabel(QStringLiteral("Version"), this);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    m_lblVersion->setFont(arial);
    m_lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblStartupMessage = new QLabel(kStartupMessage, this);
    m_lblStartupMessage->setObjectName(QStringLiteral("lblStartupMessage"));
    m_lblStartupMessage->setFont(arial);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_image, 1);
    layout->addWidget(m_lblVersion);
    layout->addWidget(m_lblStartupMessage);

    // Load: the hourglass while the program prepares itself, the installed version, no message yet.
    setCursor(Qt::WaitCursor);
    m_lblVersion->setText(QStringLiteral("Version ") + GetProgramVersion());
    m_lblStartupMessage->clear();
}

QString frmSplash::GetProgramVersion() {
    QString version;
    try {
        if (!Utility::registry()->GetStringKeyValue(Registry::LocalMachine, Registry::programKey(),
                                                    QStringLiteral("CurrentVersion"), version))
            version.clear();
    } catch (const std::exception&) {
        // A failed read may leave text behind; the label then shows just the word Version.
        version.clear();
    }
    return version;
}

clsPL2Splash::clsPL2Splash() : m_fSplash(new frmSplash) {}

clsPL2Splash::~clsPL2Splash() {
    delete m_fSplash;
}

void clsPL2Splash::Show(float intPauseTimeInSec) {
    m_fSplash->show();
    // show() only queues the painting, and a zero pause runs no event loop to deliver it.
    m_fSplash->repaint();
    pauseWithEvents(intPauseTimeInSec);
}

void clsPL2Splash::ShowSystemUpdateMessage() {
    m_fSplash->lblStartupMessage()->setText(kStartupMessage);
}

void clsPL2Splash::Unload_Splash() {
    m_fSplash->close();
}

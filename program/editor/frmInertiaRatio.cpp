/*
 * Polls the drive for its identified inertia ratio and for Pn103, shows the two side by side, and
 * on request has the drive take over the identified value. Load marks the window as loaded and
 * starts the timer; each tick reads both values, and a failed read ends the polling and closes the
 * window. Setting the ratio runs through optional callbacks that let the project note the change
 * before it is sent and take the result afterwards. Closing passes through done(), which stops the
 * timer and clears the loaded mark that waiting polls check.
 */
#include "editor/frmInertiaRatio.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowHelp.h"
#include "platform/WindowList.h"
#include "platform/Yield.h"
#include "shared/ModalWindow.h"
#include "shared/WholeNumber.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {
// The first two texts stand in the labels until the first reading arrives; Load puts them back
// each time the window opens.
constexpr const char* IdentifiedText = "Identified";
constexpr const char* ActualText = "Actual";
constexpr const char* ErrorText = "ERROR";
} // namespace

frmInertiaRatio::frmInertiaRatio(Session& session, QWidget* parent) : QDialog(parent), m_session(session) {
    WindowHelp::setTopic(*this, HelpContextId);
    setObjectName("frmInertiaRatio");
    makeToolWindow(this);
    setWindowTitle("Inertia Ratio Setting");
    setModal(true);

    m_fraIdentified = new QGroupBox("Identified Inertia Ratio", this);
    m_fraIdentified->setObjectName("fraIdentified");
    m_fraIdentified->setGeometry(twips(240), twips(240), twips(1935), twips(855));
    m_lblIdentified = new QLabel(IdentifiedText, m_fraIdentified);
    m_lblIdentified->setObjectName("lblIdentified");
    m_lblIdentified->setAlignment(Qt::AlignCenter);
    m_lblIdentified->setGeometry(twips(240), twips(360), twips(1455), twips(255));

    m_cmdSet = new QPushButton("---->", this);
    m_cmdSet->setObjectName("cmdSet");
    m_cmdSet->setToolTip("Set");
    // Buttons in a QDialog are auto-default unless told otherwise, so Enter could press this one
    // and send the ratio to the drive.
    m_cmdSet->setAutoDefault(false);
    m_cmdSet->setGeometry(twips(2400), twips(540), twips(615), twips(330));

    m_fraActual = new QGroupBox("Inertia Ratio (Pn103)", this);
    m_fraActual->setObjectName("fraActual");
    m_fraActual->setGeometry(twips(3240), twips(240), twips(1935), twips(855));
    m_lblActual = new QLabel(ActualText, m_fraActual);
    m_lblActual->setObjectName("lblActual");
    m_lblActual->setAlignment(Qt::AlignCenter);
    m_lblActual->setGeometry(twips(240), twips(360), twips(1455), twips(255));

    m_separator = new QFrame(this);
    m_separator->setObjectName("Frame1");
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    m_separator->setGeometry(0, twips(1290), twips(5505), twips(30));

    m_pcbButtons = new QWidget(this);
    m_pcbButtons->setObjectName("pcbButtons");
    m_pcbButtons->setGeometry(0, twips(1470), twips(5505), twips(450));
    m_cmdExit = new QPushButton("E&xit", m_pcbButtons);
    m_cmdExit->setObjectName("cmdExit");
    m_cmdExit->setAutoDefault(false);
    m_cmdExit->setGeometry(twips(2640), 0, twips(1215), twips(330));
    m_cmdHelp = new QPushButton("&Help", m_pcbButtons);
    m_cmdHelp->setObjectName("cmdHelp");
    m_cmdHelp->setAutoDefault(false);
    m_cmdHelp->setGeometry(twips(3960), 0, twips(1215), twips(330));

    // The frames and the Set button grow so that their texts show whole at the font in use; the
    // designer's gaps between them are kept, and the Exit and Help buttons stay at the right edge.
    const int frameWidth = std::max(
        {twips(1935), m_fraIdentified->minimumSizeHint().width(), m_fraActual->minimumSizeHint().width()});
    // The button may widen on its own, while both frames share the larger of their needs so that
    // they stay equally wide.
    const int setWidth = std::max(twips(615), m_cmdSet->sizeHint().width());
    m_fraIdentified->resize(frameWidth, m_fraIdentified->height());
    // QRect::right() is the last pixel inside, hence the + 1. The designed gap is 2400 - 2175 =
    // 225 twips, where 2175 is the frame's right edge, 240 + 1935.
    m_cmdSet->setGeometry(m_fraIdentified->geometry().right() + 1 + twips(2400 - 2175), m_cmdSet->y(),
                          setWidth, m_cmdSet->height());
    m_fraActual->setGeometry(m_cmdSet->geometry().right() + 1 + twips(3240 - 3015), m_fraActual->y(),
                             frameWidth, m_fraActual->height());
    // Centres the labels again after the growth; at the designed width this gives (1935 - 1455) /
    // 2 = 240, the original position.
    for (QLabel* label : {m_lblIdentified, m_lblActual})
        label->setGeometry((frameWidth - label->width()) / 2, label->y(), label->width(), label->height());
    // The right margin of 330 twips is kept. If both frames grow by 300, the second one ends at
    // 5775 instead of 5175, the window becomes 6105 wide, and Exit and Help move right by 600.
    const int width = m_fraActual->geometry().right() + 1 + twips(5505 - 5175);
    const int grow = width - twips(5505);
    m_separator->resize(width, m_separator->height());
    m_pcbButtons->resize(width, m_pcbButtons->height());
    m_cmdExit->move(m_cmdExit->x() + grow, 0);
    m_cmdHelp->move(m_cmdHelp->x() + grow, 0);
    setFixedSize(width, twips(1470 + 450));

    m_tmrTimer = new QTimer(this);
    m_tmrTimer->setObjectName("tmrTimer");
    m_tmrTimer->setInterval(PollInterval);

    connect(m_tmrTimer, &QTimer::timeout, this, &frmInertiaRatio::tmrTimer_Timer);
    connect(m_cmdSet, &QPushButton::clicked, this, &frmInertiaRatio::cmdSet_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &frmInertiaRatio::cmdExit_Click);
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmInertiaRatio::cmdHelp_Click);
}

// Covers a window destroyed without passing through done(), so the window list keeps no pointer to
// it.
frmInertiaRatio::~frmInertiaRatio() {
    m_tmrTimer->stop();
    WindowList::remove(this);
}

void frmInertiaRatio::Load() {
    m_lblIdentified->setText(IdentifiedText);
    m_lblActual->setText(ActualText);
    // Set before the timer starts, because a tick returns at once while the window is not marked
    // as loaded.
    m_loaded = true;
    WindowList::add(this, "frmInertiaRatio");
    ErrorReporter::guarded("frmInertiaRatio.Form_Load", [this] { Form_Load(); });
}

void frmInertiaRatio::Unload() {
    done(QDialog::Rejected);
}

// QDialog sends Escape and the close button through reject() to done(), as Unload does directly,
// so the cleanup belongs here and not in the Exit handler. It runs before the dialog is hidden and
// its exec loop ends.
void frmInertiaRatio::done(int result) {
    Form_Unload();
    QDialog::done(result);
}

void frmInertiaRatio::Form_Load() {
    m_tmrTimer->start();
}

void frmInertiaRatio::Form_Unload() {
    // Stopping the timer and dropping the loaded mark ends a poll that is waiting at a yield.
    m_tmrTimer->stop();
    m_loaded = false;
    WindowList::remove(this);
}

void frmInertiaRatio::tmrTimer_Timer() {
    ErrorReporter::guarded("frmInertiaRatio.tmrTimer_Timer", [this] {
        // A tick can still be handled while the window is closing, so both the timer and the
        // loaded mark are checked before the drive is asked.
        if (!m_tmrTimer->isActive() || !m_loaded)
            return;
        // A box's own loop runs the timer: a reading that failed there would open its box over
        // the one up. The reading waits, and is taken once the last box has closed.
        if (MessageLayer::openCount() > 0) {
            m_tmrTimer->stop();
            MessageLayer::whenNoBoxOpen(this, [this] {
                // The window may have been closed while the box was up; polling must not start
                // again then.
                if (!m_loaded)
                    return;
                // Start first, then call: the tick returns immediately when the timer is inactive.
                // The direct call takes the postponed reading without waiting for another
                // interval.
                m_tmrTimer->start();
                tmrTimer_Timer();
            });
            return;
        }
        clsPL2Pelta2* device = m_session.Pelta2();
        if (!device) {
            m_lblIdentified->setText(ErrorText);
            PollFailed();
            return;
        }
        // Handling events at a yield can close or even delete this window. The QPointer turns null
        // on deletion, and m_loaded tells when the window still exists but was closed.
        const QPointer<frmInertiaRatio> self(this);
        const auto stillOpen = [&self] { return self && self->m_loaded; };

        std::int32_t lngIdentified = 0;
        if (device->GetInertiaRatio(lngIdentified) != Result::Success) {
            m_lblIdentified->setText(ErrorText);
            PollFailed();
            return;
        }
        m_lblIdentified->setText(QString::number(lngIdentified));
        // Lets the first value appear before the second read. Members may be used after this only
        // once stillOpen() has confirmed the window.
        Yield::DoEvents();
        if (!stillOpen())
            return;

        QString strActual;
        bool numeric = false;
        std::int32_t lngActual = 0;
        if (device->GetParameter("103", strActual) == Result::Success) {
            const std::optional<qint32> whole = WholeNumber::decimal32(strActual);
            numeric = whole.has_value();
            // The 0 is only a filler: when the reply is not numeric, the branch below returns
            // before it could be shown.
            lngActual = whole.value_or(0);
        }
        // A reply that is not a whole number is a failed read too: showing it as 0 would be a
        // value the drive never holds.
        if (!numeric) {
            m_lblActual->setText(ErrorText);
            PollFailed();
            return;
        }
        m_lblActual->setText(QString::number(lngActual));
        // No check follows this yield because nothing after it touches the window.
        Yield::DoEvents();
    });
}

// The timer stops before the box opens, since the box runs an event loop in which further ticks
// would arrive. The caller has already put ERROR in the label, so it shows behind the box.
void frmInertiaRatio::PollFailed() {
    m_tmrTimer->stop();
    MsgBox("Cannot identify or read inertia ratio!\rCheck communications and retry!", vb::vbExclamation);
    Unload();
}

void frmInertiaRatio::cmdSet_Click() {
    ErrorReporter::guarded("frmInertiaRatio.cmdSet_Click", [this] {
        clsPL2Pelta2* device = m_session.Pelta2();
        // The note is taken before the request goes out; if it fails, nothing is sent. Without a
        // device or a callback this step is skipped.
        if (QString error; device && m_noteSet && !m_noteSet(error)) {
            MsgBox("The Inertia Ratio was not set: the project could not note it before it is sent.\r" +
                       error,
                   vb::vbExclamation);
            return;
        }
        // A missing device is treated as a closed port, so it ends in the same failure branch as a
        // refused request.
        const ResultCode result = device ? device->SetInertiaRatio() : Result::PortNotOpened;
        if (result != Result::Success) {
            // Refused, or never sent: the drive keeps its ratio. An answer that went astray says
            // nothing either way.
            if (Result::isDeviceError(result) || result == Result::PortNotOpened || result == Result::Busy) {
                // Reports back only if a device was present, because m_noteSet was called only
                // then.
                if (device && m_notSet)
                    m_notSet();
                MsgBox("Inertia Ratio failed to set!", vb::vbExclamation);
            } else {
                // Here the drive may have changed its ratio, so m_notSet is not called and the
                // user is told to read the values back first.
                MsgBox("The drive did not confirm the request: the Inertia Ratio may have been set!\r"
                       "Upload Gain Tuning before downloading.",
                       vb::vbExclamation);
            }
            return;
        }
        // Without a keeper there is no project copy to update, which counts as taken. In the other
        // two cases the drive has the new ratio but the project does not, hence the advice to
        // upload.
        switch (m_keeper ? m_keeper() : RatioInProject::Taken) {
        case RatioInProject::Taken:
            MsgBox("Inertia Ratio was set successfully!", vb::vbInformation);
            break;
        case RatioInProject::NotReadBack:
            MsgBox("The drive stored the Inertia Ratio, but the project could not read it back!\r"
                   "Upload Gain Tuning before downloading.",
                   vb::vbExclamation);
            break;
        case RatioInProject::NotRecorded:
            MsgBox("The drive stored the Inertia Ratio, but the project could not record it!\r"
                   "Upload Gain Tuning before downloading.",
                   vb::vbExclamation);
            break;
        }
    });
}

void frmInertiaRatio::cmdExit_Click() {
    Unload();
}

void frmInertiaRatio::cmdHelp_Click() {
    ErrorReporter::guarded("frmInertiaRatio.cmdHelp_Click", [this] {
        // effectiveWinId() gives the handle of the nearest native window; winId() would force the
        // button to become a native window of its own.
        Utility::help()->LaunchQX410HelpFile(HelpContextId, static_cast<qint32>(m_cmdHelp->effectiveWinId()));
    });
}

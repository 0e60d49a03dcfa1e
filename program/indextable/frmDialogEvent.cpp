/*
 * Runs the modal dialog that edits the Event cell of an index step, which pairs one condition out
 * of twelve options with a timer in milliseconds. The constructor only builds the widgets; Load
 * then fills them from strEventCell, so the cell text has to be set before that call. Clicks on an
 * option switch the timer field on or off, and a finished timer entry is checked against
 * strOldValue, the last accepted text. OK checks the timer and the firmware support once more
 * before it writes the choice back to strEventCell, while Cancel leaves that text alone.
 */
#include "indextable/frmDialogEvent.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "indextable/IndexStepText.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowHelp.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <cmath>

namespace {
const QChar CR = QLatin1Char('\r');
const char* const kNewFirmwareOnly =
    "Events SEL5 and SEL6 are only functional with firmware version 3 or newer!";

// Takes positions and sizes in twips and hands the widget back, so that creating, naming and
// placing it fit into one expression.
template <typename W> W* place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
    return widget;
}
} // namespace

// `session` may be null; Load then treats the dialog as offline with an unknown firmware version.
frmDialogEvent::frmDialogEvent(Session* session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_session(session) {
    WindowHelp::setTopic(*this, HelpContextId);
    setObjectName(QStringLiteral("frmDialogEvent"));
    WindowList::add(this, QStringLiteral("frmDialogEvent"));
    setWindowTitle(QStringLiteral("Event"));
    setModal(true);
    setFixedSize(twips(5190), twips(3090));

    m_label1 = place(new QLabel(QStringLiteral("Timer:"), this), "Label1", 240, 300, 495, 255);
    m_txtTime = place(new QLineEdit(QStringLiteral("0"), this), "txtTime", 750, 255, 975, 315);
    m_label2 = place(new QLabel(QStringLiteral("msec"), this), "Label2", 1800, 300, 495, 255);
    // editingFinished comes with Enter as well as with loss of focus, so one entry can reach the
    // check more than once.
    connect(m_txtTime, &QLineEdit::editingFinished, this, [this] {
        ErrorReporter::guarded(QStringLiteral("frmDialogEvent.txtTime_Validate"),
                               [this] { txtTime_Validate(); });
    });

    // Three columns of four options, in the order the columns are read.
    static const struct {
        // Serves as the slot in m_optEvent, as the button id in the group and, through casts, as
        // IndexStep::EventChoice. The numbers must therefore agree with that enum.
        int index;
        const char* caption;
        int left;
        int top;
    } options[Conditions] = {
        {InPosition, "In Position", 240, 720},
        {Near, "Near", 240, 1080},
        {DistributionEnd, "Distribution End", 240, 1440},
        {Sel0, "SEL0", 240, 1800},
        {Sel0 + 1, "SEL1", 2280, 720},
        {Sel0 + 2, "SEL2", 2280, 1080},
        {Sel0 + 3, "SEL3", 2280, 1440},
        {Sel0 + 4, "SEL4", 2280, 1800},
        {Sel5, "SEL5", 3840, 720},
        {Sel6, "SEL6", 3840, 1080},
        {TimeOnly, "Time Only", 3840, 1440},
        {Previous, "Previous", 3840, 1800},
    };
    auto* group = new QButtonGroup(this);
    for (const auto& o : options) {
        // The width follows from the column, so that no option reaches into the next one: 240 +
        // 1815 = 2055 stays left of 2280, and 2280 + 1335 = 3615 stays left of 3840.
        const int width = o.left == 240 ? 1815 : o.left == 2280 ? 1335 : 1215;
        m_optEvent[o.index] =
            place(new QRadioButton(QLatin1String(o.caption), this), "optEvent", o.left, o.top, width, 300);
        m_optEvent[o.index]->setProperty("index", o.index);
        group->addButton(m_optEvent[o.index], o.index);
    }
    m_optEvent[InPosition]->setChecked(true);
    // idClicked reports user clicks only, not setChecked, which is why Load calls optEvent_Click
    // itself.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        ErrorReporter::guarded(QStringLiteral("frmDialogEvent.optEvent_Click"),
                               [this, id] { optEvent_Click(id); });
    });

    m_pcbBox = place(new QWidget(this), "pcbBox", 0, 2400, 5190, 690);
    m_frame1 = place(new QFrame(m_pcbBox), "Frame1", 0, 0, 5190, 30);
    m_frame1->setFrameShape(QFrame::HLine);
    m_frame1->setFrameShadow(QFrame::Sunken);
    const auto button = [this](const char* name, const char* text, int left) {
        auto* b = place(new QPushButton(QLatin1String(text), m_pcbBox), name, left, 180, 1215, 330);
        // Without this, a focused Cancel or Help button would become the default and take the
        // Enter key from OK.
        b->setAutoDefault(false);
        return b;
    };
    m_cmdOK = button("cmdOK", "&OK", 120);
    m_cmdCancel = button("cmdCancel", "&Cancel", 1440);
    m_cmdHelp = button("cmdHelp", "&Help", 3840);
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmDialogEvent::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmDialogEvent::cmdCancel_Click);
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmDialogEvent::cmdHelp_Click);

    TextFit::fitWindow(this);
}

frmDialogEvent::~frmDialogEvent() {
    WindowList::remove(this);
}

// The group is exclusive, so the first checked option is the only one; In Position is the fallback
// when none is checked.
int frmDialogEvent::chosen() const {
    for (int i = 0; i < Conditions; ++i)
        if (m_optEvent[i]->isChecked())
            return i;
    return InPosition;
}

void frmDialogEvent::Load() {
    clsPL2Pelta2* device = m_session ? m_session->Pelta2() : nullptr;
    blnNewOptionVersion = device && device->IsOptionVersionNew();
    blnIsOnline = m_session && m_session->IsOnline();
    // An empty cell keeps what the dialog already shows, which on a new dialog is In Position with
    // timer 0.
    if (strEventCell.isEmpty()) {
        strEventTime = m_txtTime->text();
        strOldValue = strEventTime;
    } else {
        // A text that names no condition of the dialog (typed so in an older table) opens on the
        // first one.
        const int choice = static_cast<int>(IndexStep::eventChoiceOf(strEventCell));
        m_optEvent[choice]->setChecked(true);
        // Sets the timer field to suit the loaded condition. For a stored SEL5 or SEL6 this can
        // already show the firmware message while loading.
        optEvent_Click(choice);
        strEventTime = IndexStep::eventTimerOf(strEventCell);
        // With the old value equal to the loaded timer, txtTime_Validate passes the text unchecked
        // until the user changes it.
        strOldValue = strEventTime;
        m_txtTime->setText(strEventTime);
    }
    // Offline the version is unknown, so both options stay selectable and only bring up a message.
    // Online with old firmware they are disabled, yet one loaded from the cell remains checked;
    // cmdOK_Click stops that case.
    if (!blnNewOptionVersion && blnIsOnline) {
        m_optEvent[Sel5]->setEnabled(false);
        m_optEvent[Sel6]->setEnabled(false);
    }
}

// Previous carries no timer, so its field is switched off. The SEL5 and SEL6 message only informs:
// the option stays selected.
void frmDialogEvent::optEvent_Click(int index) {
    if (index == Previous) {
        EnableTime(false);
        return;
    }
    EnableTime(true);
    if (!blnNewOptionVersion && (index == Sel5 || index == Sel6)) {
        const QString first =
            blnIsOnline
                ? QStringLiteral("Current QX410 firmware version does not support SEL5 and SEL6 events!")
                : QStringLiteral("Quindalore was unable to retrieve firmware version while offline!");
        MsgBox(first + CR + QLatin1String(kNewFirmwareOnly), vb::vbExclamation | vb::vbOKOnly);
    }
}

void frmDialogEvent::EnableTime(bool bState) {
    m_label1->setEnabled(bState);
    m_label2->setEnabled(bState);
    m_txtTime->setEnabled(bState);
    // The background is set for all three colour groups, as a disabled field is drawn from the
    // Disabled group and an enabled one from Active or Inactive.
    QPalette palette = m_txtTime->palette();
    const QColor back = bState ? QColor(Qt::white) : QApplication::palette().color(QPalette::Button);
    palette.setColor(QPalette::Active, QPalette::Base, back);
    palette.setColor(QPalette::Inactive, QPalette::Base, back);
    palette.setColor(QPalette::Disabled, QPalette::Base, back);
    m_txtTime->setPalette(palette);
}

// Returns true when the timer text may stand, and otherwise restores strOldValue, shows the reason
// and returns false. Empty text passes here, because SetSelectedEvent turns it into 0.
bool frmDialogEvent::txtTime_Validate() {
    // Checked once per change; see frmDialogPosition::txtDistance_Validate.
    const QString text = m_txtTime->text();
    if (m_validating || text.isEmpty() || text == strOldValue)
        return true;
    // The message box takes the focus from the field, which can emit editingFinished again; the
    // flag makes that nested call return at once, and the scope guard clears it on every way out.
    m_validating = true;
    const auto done = qScopeGuard([this] { m_validating = false; });
    QString error;
    QString message;
    if (!Utility::dataValidation()->IsLong(text, error)) {
        message = error + CR + QStringLiteral("Please enter a non-float value.") + CR +
                  QStringLiteral("Previous value has been restored!");
    } else {
        const double time = QLocale().toDouble(text.trimmed());
        if (time >= 0 && time <= IndexStep::MaxEventTimer) {
            // The number is written back in plain digits, so an accepted 0250 becomes 250, and
            // that text is what a later bad entry falls back to.
            m_txtTime->setText(QString::number(static_cast<qint64>(time)));
            strOldValue = m_txtTime->text();
            return true;
        }
        // The limit in this text is typed out and does not follow MaxEventTimer, so the two have
        // to be changed together.
        message = QStringLiteral("Time value must be in the range from 0 to 99999!") + CR +
                  QStringLiteral("Previous value has been restored!");
    }
    m_txtTime->setText(strOldValue);
    MsgBox(message, vb::vbExclamation | vb::vbOKOnly);
    MessageLayer::returnFocusTo(m_txtTime);
    return false;
}

// A checked option can be disabled only when Load found SEL5 or SEL6 in the cell and then switched
// them off.
bool frmDialogEvent::IsUnsupportedEventSelected() const {
    const int choice = chosen();
    return !m_optEvent[choice]->isEnabled();
}

void frmDialogEvent::SetSelectedEvent() {
    intEventNumber = chosen();
    if (intEventNumber == Previous) {
        // The cell of Previous is a bare colon; strEventTime keeps its earlier value.
        strEventCell = QStringLiteral(":");
        return;
    }
    const QString text = m_txtTime->text().trimmed();
    const double time = text.isEmpty() ? 0 : QLocale().toDouble(text);
    // An empty field gives 0, a fraction is rounded to a whole number and a negative value ends as
    // 0, so -3 is stored as 0.
    strEventTime = QString::number(static_cast<qint64>(std::nearbyint(time)));
    if (time < 0)
        strEventTime = QStringLiteral("0");
    strEventCell = IndexStep::eventText(static_cast<IndexStep::EventChoice>(intEventNumber), strEventTime);
}

void frmDialogEvent::cmdOK_Click() {
    ErrorReporter::guarded(QStringLiteral("frmDialogEvent.cmdOK_Click"), [this] {
        // With Previous selected the timer field is disabled and its content does not matter, so
        // the check is skipped. A failed check leaves the dialog open with the old value restored.
        if (m_txtTime->isEnabled() && !txtTime_Validate())
            return;
        if (IsUnsupportedEventSelected()) {
            MsgBox(QStringLiteral("Current QX410 firmware version does not support SEL5 and SEL6 events!") +
                       CR + QLatin1String(kNewFirmwareOnly),
                   vb::vbExclamation | vb::vbOKOnly);
            return;
        }
        // The cell text has to be written before accept closes the dialog, so that the result is
        // ready when the caller regains control.
        SetSelectedEvent();
        accept();
    });
}

void frmDialogEvent::cmdCancel_Click() {
    reject();
}

void frmDialogEvent::cmdHelp_Click() {
    ErrorReporter::guarded(QStringLiteral("frmDialogEvent.cmdHelp_Click"), [this] {
        // effectiveWinId gives the handle of the native window the button lies in, without turning
        // the button into a native window as winId would.
        Utility::help()->LaunchQX410HelpFile(HelpContextId, static_cast<qint32>(m_cmdHelp->effectiveWinId()));
    });
}

/*
 * Runs a modal dialog that sends a home offset to the drive and clears an absolute encoder.
 * Loading copies the project's units, resolution and counts-per-unit factor, and every later check
 * and conversion works from those copies. An entry must pass txtOffset_Validate, which keeps it in
 * strOldValue or puts the last accepted text back. cmdUpdate_Click then notes the counts in the
 * project, sends them and records them in the homing group, in that order. Closing goes through
 * done, where Form_Unload compares strOldValue with strStartValue to settle what NeedsSaving
 * answers.
 */
#include "groups/frmHomePosition.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WaitCursor.h"
#include "platform/WindowHelp.h"
#include "platform/WindowList.h"
#include "project/clsPL2Project.h"
#include "shared/UnitConversion.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <limits>

namespace {
const QChar CR = QLatin1Char('\r');

// Throws instead of returning, so the three accessors that call it can hand out a reference
// without a null case for their callers.
[[noreturn]] void notSet(const char* what) {
    throw RuntimeError(91, QStringLiteral("frmHomePosition"),
                       QStringLiteral("The %1 object is missing.").arg(QLatin1String(what)));
}

/// The locale's reading of a typed number (the utility library's check has accepted it).
bool readNumber(const QString& text, double& value) {
    QLocale locale;
    // Without this option a locale that groups with commas would read "1,234" as 1234; here such a
    // text is refused. The option is set on a local copy and changes no other number reading.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    value = locale.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

/// User distance to whole counts, a half going to the even neighbour; false when the text is no
/// number or the counts do not fit 32 bits.
bool toCounts(const QString& text, double factor, std::int32_t& counts) {
    double value = 0;
    if (!readNumber(text, value))
        return false;
    // nearbyint follows the current rounding mode, by default half to even: with factor 10, 0.25
    // gives 2.5 and becomes 2, while 0.75 gives 7.5 and becomes 8.
    const double product = std::nearbyint(value * factor);
    // The limits are compared as doubles before the cast, because casting a double outside the
    // 32-bit range is undefined behaviour. On failure `counts` keeps its old value.
    if (!std::isfinite(product) || product > std::numeric_limits<std::int32_t>::max() ||
        product < std::numeric_limits<std::int32_t>::min())
        return false;
    counts = static_cast<std::int32_t>(product);
    return true;
}
/// The lines that say the project could not record the offset (`error` why) and what follows.
QString notRecorded(const QString& error) {
    // The text begins with a line break because both callers append it to a finished sentence.
    return CR + QStringLiteral("The project could not record it: ") + error + CR +
           QStringLiteral("Download New sends it while the project is open; save the project once it can be "
                          "written.");
}
} // namespace

frmHomePosition::frmHomePosition(Session& session, clsPL2Project* project, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_session(session),
      m_project(project) {
    WindowHelp::setTopic(*this, HelpContextId);
    setObjectName(QStringLiteral("frmHomePosition"));
    setWindowTitle(QStringLiteral("Home Position"));
    setModal(true);

    m_fraAbsReset = new QGroupBox(QStringLiteral("Absolute Encoder Reset"), this);
    m_fraAbsReset->setObjectName(QStringLiteral("fraAbsReset"));
    m_fraAbsReset->setGeometry(twips(120), twips(120), twips(3615), twips(735));
    m_cmdAbsReset = new QPushButton(QStringLiteral("&Reset"), m_fraAbsReset);
    m_cmdAbsReset->setObjectName(QStringLiteral("cmdAbsReset"));
    // QDialog makes its push buttons auto-default. With that off on all three, Enter in the offset
    // box neither resets the encoder nor sends the offset.
    m_cmdAbsReset->setAutoDefault(false);
    m_cmdAbsReset->setGeometry(twips(1200), twips(285), twips(1215), twips(345));

    m_fraHome = new QGroupBox(QStringLiteral("Home Position"), this);
    m_fraHome->setObjectName(QStringLiteral("fraHome"));
    m_fraHome->setGeometry(twips(120), twips(975), twips(3615), twips(735));
    m_txtOffset = new QLineEdit(m_fraHome);
    m_txtOffset->setObjectName(QStringLiteral("txtOffset"));
    m_txtOffset->setAlignment(Qt::AlignRight);
    m_txtOffset->setGeometry(twips(240), twips(285), twips(2175), twips(345));
    m_lblUnits = new QLabel(m_fraHome);
    m_lblUnits->setObjectName(QStringLiteral("lblUnits"));
    m_lblUnits->setGeometry(twips(2520), twips(330), twips(975), twips(255));

    m_line = new QFrame(this);
    m_line->setObjectName(QStringLiteral("Line1"));
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);
    m_line->setGeometry(0, twips(1830), twips(3855), twips(30));

    m_cmdUpdate = new QPushButton(QStringLiteral("&Update"), this);
    m_cmdUpdate->setObjectName(QStringLiteral("cmdUpdate"));
    m_cmdUpdate->setAutoDefault(false);
    m_cmdUpdate->setGeometry(twips(1200), twips(1980), twips(1215), twips(345));
    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setAutoDefault(false);
    m_cmdCancel->setGeometry(twips(2520), twips(1980), twips(1215), twips(345));

    setTabOrder(m_cmdAbsReset, m_txtOffset);
    setTabOrder(m_txtOffset, m_cmdUpdate);
    setTabOrder(m_cmdUpdate, m_cmdCancel);

    setFixedSize(twips(3855), twips(2475));
    TextFit::fitWindow(this);
    // Fixes the size the window has after the text fit, not the designed one set two lines above.
    setFixedSize(size());

    // The check on leaving the box needs the reason for the focus change, which the focus event
    // carries, so eventFilter does it.
    m_txtOffset->installEventFilter(this);
    connect(m_cmdAbsReset, &QPushButton::clicked, this, &frmHomePosition::cmdAbsReset_Click);
    connect(m_cmdUpdate, &QPushButton::clicked, this, &frmHomePosition::cmdUpdate_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmHomePosition::cmdCancel_Click);
}

frmHomePosition::~frmHomePosition() {
    // Covers a dialog destroyed without going through done, for instance after Load alone. After
    // an ordinary close Form_Unload has already made this call.
    WindowList::remove(this);
}

std::unique_ptr<HomePositionDialog> frmHomePosition::make(Session& session, clsPL2Project* project,
                                                          QWidget* parent) {
    return std::make_unique<frmHomePosition>(session, project, parent);
}

// A null project is accepted by the constructor and only throws here, on first use, inside the
// error handling of the calling handler.
clsPL2Project& frmHomePosition::project() const {
    if (!m_project)
        notSet("CurrentProject");
    return *m_project;
}

HomingItem& frmHomePosition::homing() const {
    HomingItem* h = project().Homing();
    if (!h)
        notSet("Homing");
    return *h;
}

// Asks the session on each call, so the dialog holds no device pointer between one button click
// and the next.
clsPL2Pelta2& frmHomePosition::device() const {
    clsPL2Pelta2* d = m_session.Pelta2();
    if (!d)
        notSet("Pelta2");
    return *d;
}

void frmHomePosition::ShowModal() {
    Load();
    if (m_loaded)
        exec();
}

void frmHomePosition::Load() {
    // Set before Form_Load runs, so that closing still goes through Form_Unload when loading threw
    // an error.
    m_loaded = true;
    WindowList::add(this, QStringLiteral("frmHomePosition"));
    ErrorReporter::guarded(QStringLiteral("frmHomePosition.Form_Load"), [this] { Form_Load(); });
}

void frmHomePosition::done(int result) {
    // Must come before QDialog::done, which ends exec: the caller of ShowModal may ask NeedsSaving
    // right after. Form_Unload clears m_loaded, so a second call does not repeat it.
    if (m_loaded)
        Form_Unload();
    QDialog::done(result);
}

// Takes the project's values first and asks the device last. When no device is there, the throw
// comes after the offset, units and factor are in place.
void frmHomePosition::Form_Load() {
    const clsPL2Project& p = project();
    strUnits = p.DistanceUnits();
    m_lblUnits->setText(strUnits);
    iResolution = p.Resolution();
    dblCFDistance = p.ConversionForDistance();

    m_txtOffset->setText(homing().GetHomingOffset());
    strOldValue = m_txtOffset->text();
    strStartValue = strOldValue;

    clsPL2Pelta2* pelta2 = &device();
    pelta2->GetEncoderType(strEncoderType);
    // Another encoder type, a failed read of parameter 002 and a value shorter than four digits
    // each leave Reset disabled.
    bool enable = false;
    if (strEncoderType.toLower() == QLatin1String("absolute")) {
        QString value;
        if (pelta2->GetParameter(QStringLiteral("002"), value) == Result::Success) {
            // The second of the last four hexadecimal digits must be 0 for the reset to apply.
            const QString digits = value.trimmed().right(4);
            // "1023" enables the button, since its second digit is 0; "1123" does not. For a
            // longer value only the last four characters count.
            enable = digits.size() == 4 && digits.at(1) == QLatin1Char('0');
        }
    }
    m_cmdAbsReset->setEnabled(enable);
}

// strOldValue moves on whenever an entry passes the check, sent or not, so the comparison concerns
// the last accepted text and not what the drive received.
void frmHomePosition::Form_Unload() {
    m_loaded = false;
    WindowList::remove(this);
    // Without an offset at opening, only an accepted entry is a change.
    if (strStartValue.trimmed().isEmpty()) {
        blnNeedsSaving = blnNeedsSaving || !strOldValue.trimmed().isEmpty();
        return;
    }
    double start = 0;
    double accepted = 0;
    const bool numeric = readNumber(strStartValue, start) && readNumber(strOldValue, accepted);
    // Compares as numbers when both texts can be read, so "1.5" shown again as "1.50" is no
    // change. Otherwise the texts themselves are compared.
    if (numeric ? start != accepted : strStartValue != strOldValue)
        blnNeedsSaving = true;
}

// The limit applies to the rounded counts, not to the typed distance. With a factor of 1000,
// 99999.999 gives 99999999 and passes, while 100000 gives 100000000 and is refused. A text that
// cannot be converted is also out of range.
bool frmHomePosition::IsWithinAllowableRange(const QString& value) const {
    std::int32_t counts = 0;
    return toCounts(value, dblCFDistance, counts) && counts >= -OffsetLimit && counts <= OffsetLimit;
}

// Tests for a number first and for the range second, each with its own message. Either refusal
// restores strOldValue, so the box never keeps a refused text.
bool frmHomePosition::txtOffset_Validate() {
    const QString text = m_txtOffset->text();
    QString strError;
    if (!Utility::dataValidation()->IsFloat(text, strError)) {
        MsgBox(strError + CR + QStringLiteral("Offset value must be numeric!"),
               vb::vbExclamation | vb::vbOKOnly);
        m_txtOffset->setText(strOldValue);
        return false;
    }
    if (IsWithinAllowableRange(text)) {
        // The accepted text is rewritten at the project's resolution, and cmdUpdate_Click reads
        // the box again, so the counts it sends come from this rewritten text and not from the
        // keystrokes.
        m_txtOffset->setText(Utility::utility()->ChangeIndividualResolution(text, iResolution));
        strOldValue = m_txtOffset->text();
        return true;
    }
    MsgBox(QStringLiteral("Offset value out of range!") + CR +
               QStringLiteral("Value must be in the range from ") +
               UnitConversion::numberText(-double(OffsetLimit) / dblCFDistance) + QStringLiteral(" and ") +
               UnitConversion::numberText(double(OffsetLimit) / dblCFDistance) + QStringLiteral("!"),
           vb::vbExclamation | vb::vbOKOnly);
    m_txtOffset->setText(strOldValue);
    return false;
}

// Only a success answered by the drive closes the dialog. A refused entry, a No, a failed note, a
// drive error or an exception caught below leaves it open for another try.
void frmHomePosition::cmdUpdate_Click() {
    try {
        // The box may never have lost the focus: the entry is checked before anything is sent.
        if (!txtOffset_Validate()) {
            m_txtOffset->setFocus();
            return;
        }
        // No is the default, as for the other questions that change the module at once.
        if (MsgBox(QStringLiteral("Caution!  This action will set the home offset position!") + CR +
                       QStringLiteral("Do you wish to proceed?"),
                   vb::vbYesNo | vb::vbExclamation | vb::vbDefaultButton2) != vb::vbYes)
            return;
        m_session.UpdateStatusText(QStringLiteral("Home Offset Position Updating"));
        // Converts the text as the check rewrote it. A failure here is thrown before anything is
        // noted or sent.
        if (!toCounts(m_txtOffset->text(), dblCFDistance, lngOffset))
            throw RuntimeError(13, QStringLiteral("frmHomePosition"), QStringLiteral("Type mismatch"));
        const QString typed = m_txtOffset->text();
        // Fetched before the note is made, so a missing device throws without leaving a note for
        // an offset that was never sent.
        clsPL2Pelta2& drive = device();
        // The offset the drive takes outlives a crash before the next Save: the next open takes it
        // from the note, not the file's older one.
        QString noteError;
        if (!project().NoteDriveValue(QStringLiteral("Pn81D"), lngOffset, noteError)) {
            m_session.UpdateStatusText(QStringLiteral("Home Offset Position Update Failed"));
            MsgBox(QStringLiteral("The home offset position was not set: project ") + project().Title() +
                       QStringLiteral(" could not note it before it is sent.") + CR + noteError,
                   vb::vbExclamation | vb::vbOKOnly);
            return;
        }
        const ResultCode result = drive.SetHomeOffset(lngOffset);
        if (result != Result::Success) {
            // A refusal, or a command that never left, leaves the drive's offset as it was. An
            // answer that went astray may follow a command the drive carried out: the project takes
            // the offset, marked, so that Download New makes the drive hold what the project shows.
            if (Result::isDeviceError(result) || result == Result::PortNotOpened || result == Result::Busy) {
                // Left in place, the note would make the next open take an offset the drive does
                // not hold.
                project().UnnoteDriveValue(QStringLiteral("Pn81D"));
                MsgBox(QStringLiteral("Error setting home offset position!"),
                       vb::vbExclamation | vb::vbOKOnly);
                return;
            }
            QString error;
            const bool recorded = homing().TakeHomeOffset(lngOffset, typed, error);
            m_session.UpdateStatusText(QStringLiteral("Home Offset Position Update Failed"));
            MsgBox(QStringLiteral("Error setting home offset position!") + CR + m_session.ErrorText(result) +
                       CR +
                       QStringLiteral("The drive may have taken the offset: the project keeps it marked, "
                                      "and Download New sends it.") +
                       (recorded ? QString() : notRecorded(error)),
                   vb::vbExclamation | vb::vbOKOnly);
            return;
        }
        HomingItem& group = homing();
        QString error;
        bool recorded = false;
        // The drive already holds the offset here. Letting a RuntimeError reach the outer handler
        // would skip the fallback below and leave the offset unrecorded.
        try {
            // The typed text is set only after a successful read back, so it is the last thing the
            // group receives.
            recorded = group.UploadHomingOffset() && group.SetHomingOffset(typed);
        } catch (const RuntimeError& e) {
            error = e.description();
        }
        // What the read back could not record, the offset sent records, or keeps owed.
        if (!recorded)
            recorded = group.TakeHomeOffset(lngOffset, typed, error);
        if (!recorded) {
            // The drive holds the offset: "Complete" would say the project holds it too.
            m_session.UpdateStatusText(QStringLiteral("Home Offset Not Recorded in Project"));
            MsgBox(QStringLiteral("The drive took the home offset position.") + notRecorded(error),
                   vb::vbExclamation | vb::vbOKOnly);
            done(QDialog::Accepted);
            return;
        }
        m_session.UpdateStatusText(QStringLiteral("Home Offset Position Update Complete"));
        done(QDialog::Accepted);
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("Update Homing Offset: ") + QString::fromLocal8Bit(e.what()), vb::vbOKOnly);
    }
}

// Two steps: the encoder is cleared, then the hardware is reset, and the second runs only if the
// first succeeded. The offset and the project stay untouched, and the dialog stays open.
void frmHomePosition::cmdAbsReset_Click() {
    ErrorReporter::guarded(QStringLiteral("frmHomePosition.cmdAbsReset_Click"), [this] {
        if (MsgBox(QStringLiteral("Caution!  This action will clear the absolute encoder position!") + CR +
                       QStringLiteral("Do you wish to proceed?"),
                   vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2) != vb::vbYes)
            return;
        clsPL2Pelta2* pelta2 = &device();
        ResultCode result = Result::Success;
        {
            // The block ends the wait cursor before a message box can open.
            WaitCursor wait;
            result = pelta2->ResetAbsoluteEncoder();
        }
        if (result != Result::Success) {
            m_session.DisplayError(result, QStringLiteral("Error resetting absolute encoder!"));
            return;
        }
        {
            WaitCursor wait;
            result = pelta2->ResetHardware();
        }
        if (result != Result::Success)
            m_session.DisplayError(result, QStringLiteral("Error resetting absolute encoder!"));
        else
            MsgBox(QStringLiteral("Successful encoder reset!"), vb::vbInformation | vb::vbOKOnly);
    });
}

void frmHomePosition::cmdCancel_Click() {
    // Cancel also passes through Form_Unload, so an entry accepted earlier can still set
    // NeedsSaving.
    done(QDialog::Rejected);
}

bool frmHomePosition::eventFilter(QObject* watched, QEvent* event) {
    // done clears m_loaded before the window hides, so the focus the box loses while closing
    // starts no check.
    if (watched == m_txtOffset && event->type() == QEvent::FocusOut && m_loaded) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The dialog losing the focus as a whole checks nothing; Cancel leaves without a check.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            QApplication::focusWidget() != m_cmdCancel) {
            // Stays true if the check itself throws, so an error does not pull the focus back into
            // the box.
            bool accepted = true;
            ErrorReporter::guarded(QStringLiteral("frmHomePosition.txtOffset_Validate"),
                                   [this, &accepted] { accepted = txtOffset_Validate(); });
            // The focus is still changing hands during this event, so it is set back from the
            // event loop. Naming the box as the timer's context drops the call if the box is
            // destroyed first.
            if (!accepted)
                QTimer::singleShot(0, m_txtOffset, [edit = m_txtOffset] { edit->setFocus(); });
        }
    }
    // The event is passed on in every case, so the box still does its own focus-out handling.
    return QDialog::eventFilter(watched, event);
}

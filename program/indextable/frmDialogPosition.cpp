/*
 * Lets the user pick one of six moves and, for a relative or absolute one, a distance in the
 * project's units. Load reads the cell into the options and the box, then formats the distance to
 * the project's resolution and keeps that text as the last accepted one. The distance is checked
 * when editing ends and again on OK, against controller limits converted to the user's units; a
 * refused text gives way to the last accepted one. The caller learns the outcome from Position
 * rather than from the dialog's result, so each way of cancelling has to set it to -1.
 */
#include "indextable/frmDialogPosition.h"

#include "indextable/IndexRowRules.h"
#include "indextable/IndexStepText.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowHelp.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"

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

namespace {
const QChar CR = QLatin1Char('\r');

template <typename W> W* place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
    return widget;
}
} // namespace

frmDialogPosition::frmDialogPosition(const clsPL2Project* project, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_project(project) {
    WindowHelp::setTopic(*this, HelpContextId);
    setObjectName(QStringLiteral("frmDialogPosition"));
    WindowList::add(this, QStringLiteral("frmDialogPosition"));
    setWindowTitle(QStringLiteral("Position"));
    setModal(true);
    setFixedSize(twips(6300), twips(2040));

    static const struct {
        const char* caption;
        int left;
        int top;
        int width;
    } moves[6] = {
        {"Relative", 240, 240, 1335},          {"Absolute", 1680, 240, 1335},
        {"Infinite Positive", 240, 840, 1695}, {"Infinite Negative", 2040, 840, 1815},
        {"No Move", 5040, 840, 1155},          {"Stop", 3960, 840, 975},
    };
    auto* group = new QButtonGroup(this);
    // The index serves as array position, group id and Choice value alike, so the captions above
    // must keep the order of the enum.
    for (int i = 0; i < 6; ++i) {
        m_optMove[i] = place(new QRadioButton(QLatin1String(moves[i].caption), this), "optMove",
                             moves[i].left, moves[i].top, moves[i].width, 300);
        m_optMove[i]->setProperty("index", i);
        group->addButton(m_optMove[i], i);
    }
    m_optMove[NoMove]->setChecked(true);
    // idClicked answers clicks only, not setChecked, which is why Load calls optMove_Click itself.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        ErrorReporter::guarded(QStringLiteral("frmDialogPosition.optMove_Click"),
                               [this, id] { optMove_Click(id); });
    });

    m_lblDistance = place(new QLabel(QStringLiteral("Distance:"), this), "lblDistance", 3240, 315, 795, 255);
    m_txtDistance = place(new QLineEdit(QStringLiteral("0"), this), "txtDistance", 4080, 285, 1935, 315);
    connect(m_txtDistance, &QLineEdit::editingFinished, this, [this] {
        ErrorReporter::guarded(QStringLiteral("frmDialogPosition.txtDistance_Validate"),
                               [this] { txtDistance_Validate(); });
    });

    m_frame1 = place(new QFrame(this), "Frame1", 0, 1440, 6300, 30);
    m_frame1->setFrameShape(QFrame::HLine);
    m_frame1->setFrameShadow(QFrame::Sunken);

    const auto button = [this](const char* name, const char* text, int left) {
        auto* b = place(new QPushButton(QLatin1String(text), this), name, left, 1620, 1215, 330);
        b->setAutoDefault(false);
        return b;
    };
    m_cmdOK = button("cmdOK", "&OK", 240);
    m_cmdCancel = button("cmdCancel", "&Cancel", 1560);
    m_cmdHelp = button("cmdHelp", "&Help", 4800);
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmDialogPosition::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmDialogPosition::cmdCancel_Click);
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmDialogPosition::cmdHelp_Click);

    TextFit::fitWindow(this);
}

frmDialogPosition::~frmDialogPosition() {
    WindowList::remove(this);
}

int frmDialogPosition::chosen() const {
    for (int i = 0; i < 6; ++i)
        if (m_optMove[i]->isChecked())
            return i;
    // Reached only when no option is checked.
    return NoMove;
}

void frmDialogPosition::Load() {
    if (!strPositionCell.isEmpty()) {
        // The value is used directly as an index into the options, so the numbering of the cell's
        // choices has to agree with Choice.
        const int choice = static_cast<int>(IndexStep::positionChoiceOf(strPositionCell));
        m_optMove[choice]->setChecked(true);
        // The other four moves carry no distance; the box then keeps the text it already has,
        // which is "0" in a new dialog.
        if (choice == Relative || choice == Absolute) {
            strDistance = IndexStep::positionDistanceOf(strPositionCell);
            m_txtDistance->setText(strDistance);
        }
        optMove_Click(choice);
    }
    EnableDistanceBox();
    SetSelectedPosition();
    // Without a project, the digits given through setResolution stay in force.
    if (const clsPL2Project* p = m_project)
        iResolution = p->Resolution();
    m_txtDistance->setText(
        Utility::utility()->ChangeIndividualResolution(m_txtDistance->text(), iResolution));
    // Taken after the formatting, so a box the user leaves alone equals the accepted text and is
    // not checked.
    strOldValue = m_txtDistance->text();
}

void frmDialogPosition::optMove_Click(int) {
    EnableDistanceBox();
}

// Follows the checked option, not a passed index, so it gives the right state after a click as
// well as during loading.
void frmDialogPosition::EnableDistanceBox() {
    const int choice = chosen();
    const bool enabled = choice == Relative || choice == Absolute;
    m_lblDistance->setEnabled(enabled);
    m_txtDistance->setEnabled(enabled);
    QPalette palette = m_txtDistance->palette();
    const QColor back = enabled ? QColor(Qt::white) : QApplication::palette().color(QPalette::Button);
    // The same colour goes into all three groups because a disabled box is painted from the
    // Disabled group; setting one group alone would leave the other states with their old
    // background.
    palette.setColor(QPalette::Active, QPalette::Base, back);
    palette.setColor(QPalette::Inactive, QPalette::Base, back);
    palette.setColor(QPalette::Disabled, QPalette::Base, back);
    m_txtDistance->setPalette(palette);
}

void frmDialogPosition::SetSelectedPosition() {
    intPosition = static_cast<qint16>(chosen());
    strDistance = m_txtDistance->text();
}

// Compares in the user's units: the controller limits are divided by the conversion factor, so a
// limit of 5000 with a factor of 10 would allow up to 500. Both ends are allowed, and without a
// project the factor is 1. The factor must not be zero.
bool frmDialogPosition::WithinAllowableRange(const QString& value, QString& error) const {
    const clsPL2Project* p = m_project;
    const double factor = p ? p->ConversionForDistance() : 1.0;
    const double lower = IndexStep::MinimumControllerValuePosition / factor;
    const double upper = IndexStep::MaximumControllerValue / factor;
    // Text that is not a number is read as 0 here, so the caller has to test for a number first.
    const double number = QLocale().toDouble(value.trimmed());
    if (number >= lower && number <= upper) {
        error.clear();
        return true;
    }
    error = IndexRowRules::rangeMessage(value, lower, upper, iResolution);
    return false;
}

// Returns true at once for the text already accepted, so the check on OK costs nothing after the
// one made when the box lost the focus. A new text must pass the number test before the range
// test.
bool frmDialogPosition::txtDistance_Validate() {
    // The box is checked once per change: the text it was given back is its last accepted one, and
    // a message box that takes the focus away must not check it a second time.
    const QString text = m_txtDistance->text();
    if (m_validating || text == strOldValue)
        return true;
    m_validating = true;
    // Clears the mark on every way out, exceptions included; a mark left set would make later
    // checks accept whatever the box holds.
    const auto done = qScopeGuard([this] { m_validating = false; });
    QString error;
    QString message;
    if (!Utility::dataValidation()->IsFloat(text, error))
        message = error + CR + QStringLiteral("Distance value must be numeric!") + CR +
                  QStringLiteral("Previous value will be restored!");
    else if (!WithinAllowableRange(text, error))
        message = error + CR + QStringLiteral("Previous value will be restored!");
    if (!message.isEmpty()) {
        // The accepted text is back in the box before the message opens, so nothing that runs
        // while the message is up reads the refused one.
        m_txtDistance->setText(strOldValue);
        MsgBox(message, vb::vbExclamation | vb::vbOKOnly);
        MessageLayer::returnFocusTo(m_txtDistance);
        return false;
    }
    m_txtDistance->setText(Utility::utility()->ChangeIndividualResolution(text, iResolution));
    // Remembers the formatted text rather than the typed one; otherwise the next check would see a
    // difference the user never made.
    strOldValue = m_txtDistance->text();
    return true;
}

void frmDialogPosition::cmdOK_Click() {
    ErrorReporter::guarded(QStringLiteral("frmDialogPosition.cmdOK_Click"), [this] {
        // A disabled box is not checked, so a distance left over from another choice cannot hold
        // up a move that needs none.
        if (m_txtDistance->isEnabled() && !txtDistance_Validate())
            return;
        SetSelectedPosition();
        if ((intPosition == Relative || intPosition == Absolute) &&
            m_txtDistance->text().trimmed().isEmpty()) {
            MsgBox(QStringLiteral("Distance is required for relative or absolute moves!"),
                   vb::vbExclamation | vb::vbOKOnly);
            // The dialog stays open, but the choice just stored is withdrawn until a later OK
            // succeeds.
            intPosition = -1;
            return;
        }
        accept();
    });
}

void frmDialogPosition::cmdCancel_Click() {
    intPosition = -1;
    // The call is qualified because this class's own reject leads back here; an unqualified call
    // would never end.
    QDialog::reject();
}

void frmDialogPosition::reject() {
    // Escape and the close box cancel; they must not hand back the choice read at loading.
    cmdCancel_Click();
}

void frmDialogPosition::cmdHelp_Click() {
    ErrorReporter::guarded(QStringLiteral("frmDialogPosition.cmdHelp_Click"), [this] {
        Utility::help()->LaunchQX410HelpFile(HelpContextId, static_cast<qint32>(m_cmdHelp->effectiveWinId()));
    });
}

/*
 * Builds a modal dialog with a row of four radio buttons for each of the five outputs, and
 * translates between those buttons and the text of one step's cell. Load turns the text into a
 * pattern and checks the matching buttons; OK turns the checked buttons back into text before the
 * dialog closes. The text is written only on the OK path, so a caller that reads it after Cancel
 * gets its own text back. Patterns run from POUT4 down to POUT0, so output n sits at index 4 - n
 * in both directions.
 */
#include "indextable/frmDialogPOut.h"

#include "indextable/IndexStepText.h"
#include "platform/ErrorReporter.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowHelp.h"
#include "platform/WindowList.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
template <typename W> W* place(W* widget, const QString& name, int left, int top, int width, int height) {
    widget->setObjectName(name);
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
    return widget;
}

// The order must match the State enum and the headings: an index here is also the button's id and
// its column.
constexpr IndexStep::Output kStates[4] = {IndexStep::Output::Active, IndexStep::Output::Inactive,
                                          IndexStep::Output::Previous, IndexStep::Output::Zone};
} // namespace

frmDialogPOut::frmDialogPOut(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    WindowHelp::setTopic(*this, HelpContextId);
    setObjectName(QStringLiteral("frmDialogPOut"));
    WindowList::add(this, QStringLiteral("frmDialogPOut"));
    setWindowTitle(QStringLiteral("POut"));
    setModal(true);
    setFixedSize(twips(6120), twips(3240));

    static const struct {
        const char* name;
        const char* caption;
        int left;
    } headings[4] = {{"Label6", "Active", 1320},
                     {"Label7", "Inactive", 2520},
                     {"Label8", "Previous", 3720},
                     {"Label9", "Zone", 4920}};
    for (const auto& h : headings)
        place(new QLabel(QLatin1String(h.caption), this), QLatin1String(h.name), h.left, 240, 1095, 255);

    // One framed line per output, POUT4 at the top.
    for (int output = 4; output >= 0; --output) {
        // Rows are 360 twips apart, so output 4 lies at 480 and output 0 at 1920. The frames are
        // 375 high, and neighbours overlap by 15.
        const int top = 480 + (4 - output) * 360;
        auto* frame = place(new QFrame(this), QStringLiteral("Frame%1").arg(output), 120, top, 5895, 375);
        frame->setFrameShape(QFrame::StyledPanel);
        place(new QLabel(QStringLiteral("POut%1").arg(output), frame),
              QStringLiteral("lblPOut%1").arg(output), 120, 60, 855, 255);
        m_groups[output] = new QButtonGroup(this);
        for (int state = 0; state < 4; ++state) {
            // Positions count from the frame, which itself starts at 120. State 2 is at 3720 in
            // the frame and so at 3840 in the dialog, 120 right of the left edge of its heading.
            auto* option = place(new QRadioButton(frame), QStringLiteral("optPOut%1").arg(output),
                                 1440 + state * 1200 - 120, 45, 285, 285);
            option->setProperty("index", state);
            option->setAccessibleName(
                QStringLiteral("POut%1 %2").arg(output).arg(QLatin1String(headings[state].caption)));
            m_groups[output]->addButton(option, state);
            m_options[output][state] = option;
        }
        // This choice stands when Load finds an empty text.
        m_options[output][Inactive]->setChecked(true);
    }

    auto* separator = place(new QFrame(this), QStringLiteral("Framey"), 0, 2520, 6120, 30);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    const auto button = [this](const char* name, const char* text, int left) {
        auto* b =
            place(new QPushButton(QLatin1String(text), this), QLatin1String(name), left, 2760, 1215, 330);
        // Without this, a focused Cancel or Help button would take over Enter from OK.
        b->setAutoDefault(false);
        return b;
    };
    m_cmdOK = button("cmdOK", "&OK", 240);
    m_cmdCancel = button("cmdCancel", "&Cancel", 1560);
    m_cmdHelp = button("cmdHelp", "&Help", 4680);
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmDialogPOut::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmDialogPOut::cmdCancel_Click);
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmDialogPOut::cmdHelp_Click);

    TextFit::fitWindow(this);
}

frmDialogPOut::~frmDialogPOut() {
    WindowList::remove(this);
}

void frmDialogPOut::Load() {
    if (!strPOutState.isEmpty())
        SetSelectedPOut();
}

// The groups are exclusive, so checking one button clears the others of its row.
void frmDialogPOut::SetSelectedPOut() {
    const IndexStep::OutputPattern pattern = IndexStep::outputPatternOf(strPOutState);
    for (int output = 0; output <= 4; ++output) {
        const IndexStep::Output state = pattern[4 - output];
        for (int s = 0; s < 4; ++s)
            if (kStates[s] == state)
                m_options[output][s]->setChecked(true);
    }
}

void frmDialogPOut::SetStateString() {
    IndexStep::OutputPattern pattern;
    for (int output = 0; output <= 4; ++output) {
        const int state = m_groups[output]->checkedId();
        // checkedId is -1 when no button of the row is checked; that row counts as Inactive.
        pattern[4 - output] = kStates[state >= 0 ? state : Inactive];
    }
    strPOutState = IndexStep::pOutText(pattern);
}

void frmDialogPOut::cmdOK_Click() {
    SetStateString();
    accept();
}

void frmDialogPOut::cmdCancel_Click() {
    reject();
}

void frmDialogPOut::cmdHelp_Click() {
    ErrorReporter::guarded(QStringLiteral("frmDialogPOut.cmdHelp_Click"), [this] {
        Utility::help()->LaunchQX410HelpFile(HelpContextId, static_cast<qint32>(m_cmdHelp->effectiveWinId()));
    });
}

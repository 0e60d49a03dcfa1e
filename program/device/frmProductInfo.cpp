/*
 * Shows version and model facts about the indexer module, amplifier, motor and encoder in four
 * framed groups. The constructor lays out the labels from a table; the window can then be shown
 * repeatedly, each time with Load before and Unload after. Load resets the labels and, when the
 * session is online, RetrieveInfo reads the facts into string members and DisplayInfo copies them
 * to the labels. Offline, the design texts stay visible. The value index ties the row table, the
 * design texts and the fact list in DisplayInfo together, so the three must keep the same
 * numbering.
 */
#include "device/frmProductInfo.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/WindowHelp.h"
#include "platform/WindowList.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {
struct FactRow {
    int frame;
    // Position of the value in m_lblValues and designTexts, independent of where the row appears
    // on screen.
    int valueIndex;
    const char* caption;
};

// Frames top to bottom, each with its rows top to bottom. Index 9 (the indexer model) was added to
// the first frame after the others were numbered, hence the order.
constexpr FactRow factRows[] = {
    {0, 9, "Model:"},
    {0, 0, "Firmware Version:"},
    {0, 1, "Special Version:"},
    {1, 2, "Model:"},
    {1, 3, "Firmware Version:"},
    {1, 4, "Special Version:"},
    {2, 5, "Model:"},
    {3, 6, "Model:"},
    {3, 7, "Resolution:"},
    {3, 8, "Firmware Version:"},
};

constexpr const char* frameCaptions[] = {"Indexer Application Module", "Servo Amplifier", "Motor", "Encoder"};

// Ordered by value index, not by screen row, so the indexer model comes last here although it is
// shown first.
constexpr const char* designTexts[frmProductInfo::ValueCount] = {
    "VER", "YSPEC", "MTTYPE", "SVVER", "SVYSPEC", "MTTYPE, MTSIZE", "PGTYPE", "PGTYPE", "PGVER", "WBQL-QX410",
};

constexpr int RowHeight = 285;
constexpr int FrameLeft = 120;
constexpr int FrameWidth = 4935;
} // namespace

QString frmProductInfo::designText(int index) {
    return QString::fromLatin1(designTexts[index]);
}

frmProductInfo::frmProductInfo(Session& session, QWidget* parent) : QDialog(parent), m_session(session) {
    WindowHelp::setTopic(*this, HelpContextId);
    setObjectName("frmProductInfo");
    setWindowTitle("Product Information");
    setModal(true);

    // Rows are counted first because a frame's height depends on them. Three rows give 300 + 3 *
    // 285 + 90 = 1245, one row gives 675; with the 105 gap the frames start at 120, 1470, 2820 and
    // 3600.
    int rowsInFrame[4] = {};
    for (const FactRow& row : factRows) {
        ++rowsInFrame[row.frame];
    }
    int top = 120;
    for (int f = 0; f < 4; ++f) {
        auto* frame = new QGroupBox(frameCaptions[f], this);
        frame->setObjectName(QString("Frame%1").arg(f + 1));
        const int height = 300 + rowsInFrame[f] * RowHeight + 90;
        frame->setGeometry(twips(FrameLeft), twips(top), twips(FrameWidth), twips(height));
        m_frames[f] = frame;
        top += height + 105;
    }

    int rowInFrame[4] = {};
    for (const FactRow& row : factRows) {
        QGroupBox* frame = m_frames[row.frame];
        // The counter moves on after use, so the rows of each frame sit at 300, 585 and 870 inside
        // it.
        const int rowTop = 300 + rowInFrame[row.frame]++ * RowHeight;
        auto* caption = new QLabel(row.caption, frame);
        caption->setObjectName(QString("lblCaptions_%1").arg(row.valueIndex));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setGeometry(twips(120), twips(rowTop), twips(1695), twips(255));
        auto* value = new QLabel(designText(row.valueIndex), frame);
        value->setObjectName(QString("lblValues_%1").arg(row.valueIndex));
        value->setGeometry(twips(1935), twips(rowTop), twips(2880), twips(255));
        m_lblValues[row.valueIndex] = value;
    }

    m_cmdExit = new QPushButton("E&xit", this);
    m_cmdExit->setObjectName("cmdExit");
    m_cmdExit->setAutoDefault(false);
    // Centred under the frames: 120 + (4935 - 1215) / 2 = 1980. By now top has passed the last
    // frame and its gap and stands at 4950.
    m_cmdExit->setGeometry(twips(FrameLeft + (FrameWidth - 1215) / 2), twips(top), twips(1215), twips(375));
    connect(m_cmdExit, &QPushButton::clicked, this, &frmProductInfo::cmdExit_Click);

    setFixedSize(twips(FrameLeft * 2 + FrameWidth), twips(top + 375 + 120));
    TextFit::fitWindow(this);
}

// The same window object is shown again and again, so the labels are first put back to their
// design texts; otherwise an offline showing would still display the facts of an earlier online
// one.
void frmProductInfo::Load() {
    for (int i = 0; i < ValueCount; ++i) {
        m_lblValues[i]->setText(designText(i));
    }
    WindowList::add(this, "frmProductInfo");
    ErrorReporter::guarded("frmProductInfo.Form_Load", [this] { Form_Load(); });
}

// Undoes the window list entry made by Load, so the two calls have to stay paired.
void frmProductInfo::Unload() {
    hide();
    WindowList::remove(this);
}

void frmProductInfo::cmdExit_Click() {
    // Ends the modal exec, after which clsPL2ProductInfo::Show goes on to Unload.
    done(QDialog::Accepted);
}

void frmProductInfo::Form_Load() {
    blnIsOnline = m_session.IsOnline();
    if (blnIsOnline) {
        RetrieveInfo();
        DisplayInfo();
    }
}

void frmProductInfo::RetrieveInfo() {
    // Only what this showing reads is shown: a fact its group could not reach stays empty rather
    // than showing what an earlier showing (perhaps of another device) read.
    for (QString* fact : {&strOptionVer, &strOptionYSpec, &strServoModel, &strServoVer, &strServoYSpec,
                          &strMotorModel, &strEncoderModel, &strEncoderRes, &strEncoderVer}) {
        fact->clear();
    }

    // Every group is tried, in this order, whatever the earlier ones gave; one box collects the failures.
    QString strError;
    // Adds one line per failed group, with the prefix naming the group, and adds nothing on
    // success. Two failing groups therefore give two lines in the same box.
    const auto note = [this, &strError](ResultCode code, const char* prefix) {
        if (code != Result::Success) {
            strError += QString::fromLatin1(prefix) + m_session.ErrorText(code) + "\r";
        }
    };
    note(GetOptionInfo(), "Option Information Error: ");
    note(GetServoAndMotorInfo(), "Servo and Motor Information Error: ");
    note(GetEncoderInfo(), "Encoder Information Error: ");
    if (!strError.isEmpty()) {
        MsgBox(strError, vb::vbExclamation);
    }
}

// Stops at the first failing read and returns its code. What was read before stays and is
// displayed, so a failed special version still leaves the firmware version visible.
ResultCode frmProductInfo::GetOptionInfo() {
    clsPL2Pelta2* device = m_session.Pelta2();
    ResultCode code = device->GetOptionVersion(strOptionVer);
    if (code == Result::Success) {
        code = device->GetOptionYSpec(strOptionYSpec);
    }
    return code;
}

ResultCode frmProductInfo::GetServoAndMotorInfo() {
    clsPL2Pelta2* device = m_session.Pelta2();
    ResultCode code = device->GetServoVersion(strServoVer);
    if (code == Result::Success) {
        code = device->GetServoYSpec(strServoYSpec);
    }
    if (code == Result::Success) {
        // ServoModel returns its text directly without a result code, so it cannot fail the group;
        // it is reached only after both servo reads succeeded.
        strServoModel = device->ServoModel();
        code = device->GetMotorModel(strMotorModel);
    }
    return code;
}

// The type is read first, and a failure there leaves resolution and version empty as well.
ResultCode frmProductInfo::GetEncoderInfo() {
    clsPL2Pelta2* device = m_session.Pelta2();
    ResultCode code = device->GetEncoderType(strEncoderModel);
    if (code == Result::Success) {
        code = device->GetEncoderResolutionBits(strEncoderRes);
    }
    if (code == Result::Success) {
        code = device->GetEncoderVersion(strEncoderVer);
    }
    return code;
}

void frmProductInfo::DisplayInfo() {
    // The order must follow the value indexes 0 to 8. Index 9, the indexer model, is not read from
    // the device and keeps its design text.
    const QString* facts[] = {&strOptionVer,  &strOptionYSpec,  &strServoModel, &strServoVer,  &strServoYSpec,
                              &strMotorModel, &strEncoderModel, &strEncoderRes, &strEncoderVer};
    for (int i = 0; i < 9; ++i) {
        m_lblValues[i]->setText(*facts[i]);
    }
}

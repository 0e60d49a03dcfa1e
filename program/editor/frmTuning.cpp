#include "editor/frmTuning.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowHelp.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"
#include "shared/ModalWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <limits>

namespace PC = ParameterColumn;

namespace {

// Window geometry in the designer's twips; heights are the outer window's, of which the frame
// takes NonClient.
constexpr int NonClient = 285;
constexpr int ClientWidth = 6780;
constexpr int MinimumHeight = 3105;
constexpr int MaximumHeight = 5025;
constexpr int GridLeft = 120;
constexpr int GridTop = 120;
constexpr int GridWidth = 6495;
constexpr int GridHeightAllowance = 2325;
constexpr int PanelGap = 195;
constexpr int ButtonHeight = 330;
constexpr int PanelHeight = 1260 + ButtonHeight + 60;

/// A cell as a 16-bit number; a text that is not one, or does not fit, reads as 0.
qint16 int16Of(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return 0;
    return static_cast<qint16>(value);
}

/// At least the designed size, and large enough for the control's text at the current font.
void fit(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twips(left), twips(top), twips(width), twips(height));
    const QSize hint = w->sizeHint();
    w->resize(qMax(w->width(), hint.width()), qMax(w->height(), hint.height()));
}

} // namespace

const QStringList& frmTuning::RigidityTexts() {
    static const QStringList texts = {
        QStringLiteral("Low Rigidity [1/10]"),    QStringLiteral("Low Rigidity [2/10]"),
        QStringLiteral("Low Rigidity [3/10]"),    QStringLiteral("Medium Rigidity [4/10]"),
        QStringLiteral("Medium Rigidity [5/10]"), QStringLiteral("Medium Rigidity [6/10]"),
        QStringLiteral("High Rigidity [7/10]"),   QStringLiteral("High Rigidity [8/10]"),
        QStringLiteral("High Rigidity [9/10]"),   QStringLiteral("High Rigidity [10/10]")};
    return texts;
}

frmTuning::frmTuning(std::unique_ptr<TuningWindowOwner> owner, QWidget* parent)
    : ParameterGridDialog("frmTuning", HelpContextId, parent), m_owner(std::move(owner)) {
    WindowHelp::setTopic(*this, HelpContextId);
    setWindowTitle("Gain Tuning");

    m_pcbButtons = new QWidget(this);
    m_pcbButtons->setObjectName("pcbButtons");

    m_fraNotchFilter = new QGroupBox("Notch Filter", m_pcbButtons);
    m_fraNotchFilter->setObjectName("fraNotchFilter");
    m_chkNotchFilter = new QCheckBox("Enable Notch-Filter (Pn408)", m_fraNotchFilter);
    m_chkNotchFilter->setObjectName("chkNotchFilter");
    m_lblNotchFilterFrequency = new QLabel("Frequency (Pn409) ", m_fraNotchFilter);
    m_lblNotchFilterFrequency->setObjectName("lblNotchFilterFrequency");
    m_txtNotchFilterFrequency = new QLineEdit(m_fraNotchFilter);
    m_txtNotchFilterFrequency->setObjectName("txtNotchFilterFrequency");
    m_lblHz = new QLabel("Hz", m_fraNotchFilter);
    m_lblHz->setObjectName("lblHz");

    m_fraRigidity = new QGroupBox("Machine Rigidity", m_pcbButtons);
    m_fraRigidity->setObjectName("fraRigidity");
    m_cmbRigidity = new QComboBox(m_fraRigidity);
    m_cmbRigidity->setObjectName("cmbRigidity");
    m_cmbRigidity->addItems(RigidityTexts());
    m_lblControllerRigidity = new QLabel("Controller Rigidity", m_fraRigidity);
    m_lblControllerRigidity->setObjectName("lblControllerRigidity");
    m_lblRigidity = new QLabel("Offline", m_fraRigidity);
    m_lblRigidity->setObjectName("lblRigidity");

    m_separator = makeSeparator(m_pcbButtons, "Line1");

    m_cmdOK = makeButton(m_pcbButtons, "cmdOK", "&OK");
    m_cmdCancel = makeButton(m_pcbButtons, "cmdCancel", "&Cancel");
    m_cmdApply = makeButton(m_pcbButtons, "cmdApply", "&Apply");
    m_cmdDownload = makeButton(m_pcbButtons, "cmdDownload", "&Download");
    m_cmdHelp = makeButton(m_pcbButtons, "cmdHelp", "&Help");

    // The panel as designed: the two frames side by side, a separator, the buttons. Each control
    // is at least as large as its text needs at the font in use, and what holds it grows with it:
    // a frame to its controls, the panel to its frames and buttons, the window to its panel.
    fit(m_chkNotchFilter, 120, 240, 2955, 285);
    fit(m_cmbRigidity, 120, 240, 2955, 315);
    const int secondRow =
        qMax(twips(660),
             qMax(m_chkNotchFilter->geometry().bottom(), m_cmbRigidity->geometry().bottom()) + twips(60));
    fit(m_lblNotchFilterFrequency, 120, 660, 1455, 285);
    m_lblNotchFilterFrequency->move(twips(120), secondRow);
    const int txtLeft = qMax(twips(1575), m_lblNotchFilterFrequency->geometry().right() + 2);
    m_txtNotchFilterFrequency->setGeometry(txtLeft, secondRow - twips(45), twips(855), twips(315));
    m_txtNotchFilterFrequency->resize(
        m_txtNotchFilterFrequency->width(),
        qMax(m_txtNotchFilterFrequency->height(), m_txtNotchFilterFrequency->sizeHint().height()));
    fit(m_lblHz, 0, 660, 375, 285);
    m_lblHz->move(m_txtNotchFilterFrequency->geometry().right() + twips(60), secondRow);

    fit(m_lblControllerRigidity, 120, 660, 1575, 285);
    m_lblControllerRigidity->move(twips(120), secondRow);
    // The level shows "Offline" or the device's number: room for the wider of them.
    const QFontMetrics levelFont(m_lblRigidity->font());
    const int levelText = qMax(levelFont.horizontalAdvance(QStringLiteral("Offline")),
                               levelFont.horizontalAdvance(QStringLiteral("10")));
    const int labelMargins =
        m_lblRigidity->sizeHint().width() - levelFont.horizontalAdvance(m_lblRigidity->text());
    m_lblRigidity->setGeometry(qMax(twips(1800), m_lblControllerRigidity->geometry().right() + twips(120)),
                               secondRow, levelText + labelMargins,
                               qMax(twips(285), m_lblRigidity->sizeHint().height()));

    const auto bottomOf = [](std::initializer_list<QWidget*> widgets) {
        int bottom = 0;
        for (const QWidget* w : widgets)
            bottom = qMax(bottom, w->geometry().bottom() + 1);
        return bottom;
    };
    const int frameHeight = qMax(twips(1095), bottomOf({m_lblNotchFilterFrequency, m_txtNotchFilterFrequency,
                                                        m_lblHz, m_lblControllerRigidity, m_lblRigidity}) +
                                                  twips(120));
    const int notchWidth = std::max({twips(3195), m_chkNotchFilter->geometry().right() + twips(120),
                                     m_lblHz->geometry().right() + twips(120)});
    m_fraNotchFilter->setGeometry(twips(120), 0, notchWidth, frameHeight);
    const int rigidityLeft = qMax(twips(3420), m_fraNotchFilter->geometry().right() + twips(105));
    const int rigidityWidth =
        std::max({twips(GridLeft + GridWidth) - rigidityLeft, m_cmbRigidity->geometry().right() + twips(120),
                  m_lblRigidity->geometry().right() + twips(120), m_fraRigidity->minimumSizeHint().width()});
    m_fraRigidity->setGeometry(rigidityLeft, 0, rigidityWidth, frameHeight);

    const int separatorTop = frameHeight + twips(75);
    int left = twips(120);
    for (QPushButton* b : {m_cmdOK, m_cmdCancel, m_cmdApply, m_cmdDownload, m_cmdHelp}) {
        fit(b, 0, 1260, 1215, ButtonHeight);
        b->move(left, separatorTop + twips(90));
        left = b->geometry().right() + twips(105);
    }
    const int panelWidth =
        std::max({twips(ClientWidth), left - twips(105) + twips(120),
                  m_fraRigidity->geometry().right() + 1 + twips(ClientWidth - GridLeft - GridWidth)});
    m_separator->setGeometry(0, separatorTop, panelWidth, twips(30));
    m_pcbButtons->resize(panelWidth,
                         bottomOf({m_cmdOK, m_cmdCancel, m_cmdApply, m_cmdDownload, m_cmdHelp}) + twips(60));

    // The grid keeps its designed range of heights: a taller panel makes the window taller.
    const int panelGrowth = m_pcbButtons->height() - twips(PanelHeight);
    setFixedWidth(panelWidth);
    setMinimumHeight(twips(MinimumHeight - NonClient) + panelGrowth);
    setMaximumHeight(twips(MaximumHeight - NonClient) + panelGrowth);

    m_vsFG->setEditable([](int, int col) { return col == ValueColumn; });
    m_vsFG->setListProvider([this](int row, int col) {
        const QString items = cell(PC::ListItem, row);
        return col == ValueColumn && isListRow(row) && !items.isEmpty() ? items.split(QLatin1Char('|'))
                                                                        : QStringList();
    });
    connect(m_vsFG, &BlockMatrixGrid::EnterCell, this, [this](int row, int col) {
        // The cursor always stands in the Value column.
        if (col != ValueColumn && row > 0)
            m_vsFG->setCurrentCell(row, ValueColumn);
    });

    // Only the user's own actions: the window's code sets these controls without them.
    connect(m_chkNotchFilter, &QCheckBox::clicked, this, &frmTuning::chkNotchFilter_Click);
    connect(m_txtNotchFilterFrequency, &QLineEdit::editingFinished, this,
            [this] { txtNotchFilterFrequency_Validate(); });
    connect(m_cmbRigidity, &QComboBox::activated, this, &frmTuning::cmbRigidity_Click);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmTuning::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmTuning::cmdCancel_Click);
    connect(m_cmdApply, &QPushButton::clicked, this, &frmTuning::cmdApply_Click);
    connect(m_cmdDownload, &QPushButton::clicked, this, &frmTuning::cmdDownload_Click);
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmTuning::cmdHelp_Click);

    resize(width(), maximumHeight());
}

// ---- loading and showing --------------------------------------------------------------------

void frmTuning::Form_Load() {
    m_nibbles = EditorNibbleData{m_owner->IsNibble(), m_owner->NibbleID(), m_owner->NibbleAllowed(), {}};
    m_cmdApply->setEnabled(false);
    m_cmdDownload->setEnabled(false);
    m_chkNotchFilter->setChecked(false);
    m_cmbRigidity->setCurrentIndex(-1);
    resize(width(), maximumHeight());
    LoadFlexGrid();
    InitFlexGrid();
    GetNotchFilterValues();
    SetNotchFilter();
    UpdateRigidity();
    // A level chosen at an earlier showing is still to be sent: the list shows it and it stays
    // pending, so that OK here neither drops it nor puts the device's level in its place. The
    // label keeps showing the device's level.
    const qint16 pending = m_owner->PendingRigidity();
    const bool levelPending = pending >= 1 && pending <= 10;
    if (levelPending)
        m_rigidity = pending;
    m_cmbRigidity->setCurrentIndex(m_rigidity >= 1 && m_rigidity <= 10 ? m_rigidity - 1 : -1);
    m_cmdDownload->setEnabled(m_owner->session() && m_owner->session()->IsOnline());
    ResizeForm();
    setChangedRigidity(levelPending);
    m_notLoading = true;
}

void frmTuning::LoadFlexGrid() {
    BlockMatrix* table = m_owner->LoadFromProject();
    if (!table)
        throw RuntimeError(91, "frmTuning.LoadFlexGrid", "The tuning table is not loaded.");
    m_vsFG->bind(table);
    m_rules = EditorEntryRules(table, m_nibbles, {}, {});
    // HideRows: the notch filter has controls of its own.
    for (int row = 1; row <= m_vsFG->rows(); ++row) {
        const QString pn = cell(PC::Pn, row);
        m_vsFG->setGridRowHidden(row, pn == QLatin1String("Pn408") || pn == QLatin1String("Pn409"));
    }
    // CopyDescriptions: the descriptions without the units a showing adds.
    m_description.clear();
    for (int row = 1; row <= m_owner->RowsInArray(); ++row)
        m_description << cell(PC::Description, row);
}

void frmTuning::InitFlexGrid() {
    static const int widths[] = {900, 600, 3900, 1500};
    m_vsFG->setHeaderTexts({"Category", "Pn", "Description", "Value"});
    for (int col = 0; col < PC::Count; ++col) {
        m_vsFG->setColumnHidden(col, col == 0 || col > ValueColumn);
        m_vsFG->gridModel()->setColumnAlignment(col, Qt::AlignLeft | Qt::AlignVCenter);
        if (col <= ValueColumn)
            m_vsFG->setColumnWidth(col, twips(widths[col]));
    }
    m_vsFG->resizeColumnToContents(1);
    m_vsFG->setColumnWidth(1, qMax(m_vsFG->columnWidth(1), twips(widths[1])));
    m_vsFG->horizontalHeader()->setStretchLastSection(false);
    // A description that does not show whole (its units come last) widens the window, within the
    // screen; the description column takes what the grid has beside the other columns.
    const int undecorated = width() - m_extraWidth;
    // So does a value, or any item of a list, in its own column.
    m_vsFG->setColumnWidth(ValueColumn,
                           qMax(twips(widths[ValueColumn]), m_vsFG->widthToShowColumn(ValueColumn)));
    const int needed = m_vsFG->widthToShowColumn(2, [this](int row) {
        // As shown once activation has added the units.
        QString shown = cell(PC::Description, row);
        const QString units = cell(PC::Units, row);
        if (!units.isEmpty() && !shown.contains(QLatin1Char('(')))
            shown += " (" + units + ")";
        return shown;
    });
    const int beside = m_vsFG->columnWidth(1) + m_vsFG->columnWidth(ValueColumn) +
                       m_vsFG->verticalHeader()->sizeHint().width() +
                       m_vsFG->verticalScrollBar()->sizeHint().width() + 2 * m_vsFG->frameWidth();
    const int extra =
        BlockMatrixGrid::growthWithinScreen(this, undecorated, twips(NonClient),
                                            needed - (undecorated - twips(ClientWidth - GridWidth) - beside));
    m_extraWidth = extra;
    setFixedWidth(undecorated + m_extraWidth);
    layoutControls();
    m_vsFG->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    ColourHexRows();
}

void frmTuning::GetNotchFilterValues() {
    for (int row = 1; row <= m_vsFG->rows(); ++row) {
        const QString pn = cell(PC::Pn, row);
        if (pn == QLatin1String("Pn408")) {
            // The rightmost digit switches the filter; anything but a digit other than 0 is off.
            const QString value = cell(PC::Value, row).trimmed();
            const QChar last = value.isEmpty() ? QLatin1Char('0') : value.back();
            m_enableNotchFilter = last.isDigit() && last != QLatin1Char('0');
        } else if (pn == QLatin1String("Pn409")) {
            m_notchFilterFrequency = int16Of(cell(PC::Value, row));
            m_frequencyLowerLimit = int16Of(cell(PC::Min, row));
            m_frequencyUpperLimit = int16Of(cell(PC::Max, row));
        }
    }
}

void frmTuning::SetNotchFilter() {
    // Showing the stored state is not a change: Pn408 stays as it is and nothing is marked.
    m_chkNotchFilter->setChecked(m_enableNotchFilter);
    SetTextBoxProperties();
}

void frmTuning::SetTextBoxProperties() {
    m_txtNotchFilterFrequency->setEnabled(m_enableNotchFilter);
    m_lblNotchFilterFrequency->setEnabled(m_enableNotchFilter);
    m_lblHz->setEnabled(m_enableNotchFilter);
    m_txtNotchFilterFrequency->setText(QString::number(m_notchFilterFrequency));
    QPalette palette = m_txtNotchFilterFrequency->palette();
    palette.setColor(QPalette::Base, m_enableNotchFilter ? QColor(Qt::white)
                                                         : QApplication::palette().color(QPalette::Button));
    m_txtNotchFilterFrequency->setPalette(palette);
}

void frmTuning::UpdateRigidity() {
    Session* session = m_owner->session();
    clsPL2Pelta2* device = session ? session->Pelta2() : nullptr;
    if (session && session->IsOnline()) {
        // A failed read keeps the level held before; it is not reported.
        if (device)
            device->GetRigidity(m_rigidity);
        m_lblRigidity->setText(QString::number(m_rigidity));
    } else {
        m_rigidity = 4;
        m_lblRigidity->setText(QStringLiteral("Offline"));
    }
}

void frmTuning::ResizeForm() {
    layoutControls();
}

void frmTuning::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutControls();
}

void frmTuning::layoutControls() {
    // The height stays between its limits (the window's minimum and maximum) and the width fixed;
    // the grid takes the height and the panel follows it.
    const int outerHeight = height() + twips(NonClient);
    const int panelGrowth = m_pcbButtons->height() - twips(PanelHeight);
    const int gridHeight = qMax(0, outerHeight - twips(GridHeightAllowance) - panelGrowth);
    // The grid spans the window, less the designed margins.
    m_vsFG->setGeometry(twips(GridLeft), twips(GridTop), width() - twips(ClientWidth - GridWidth),
                        gridHeight);
    m_pcbButtons->move(0, m_vsFG->y() + gridHeight + twips(PanelGap));
}

void frmTuning::UpdateUnitsInDescription() {
    for (int row = 1; row <= m_vsFG->rows(); ++row) {
        const QString units = cell(PC::Units, row);
        if (units.isEmpty() || cell(PC::Description, row).contains(QLatin1Char('(')))
            continue;
        setCell(PC::Description, row, m_description.value(row - 1) + " (" + units + ")");
    }
}

// ---- the grid -------------------------------------------------------------------------------

QString frmTuning::toolTipFor(int row) const {
    if (row < 1)
        return {};
    const QString description = cell(PC::Description, row);
    if (!isListRow(row) && m_rules.isHexRow(row))
        return description + ": Minimum value is 0000; Maximum value is " +
               m_rules.GetMaximumHex(m_rules.ruleSetOf(row));
    return description + ": Minimum value is " + cell(PC::Min, row) + "; Maximum value is " +
           cell(PC::Max, row);
}

// ---- notch filter ---------------------------------------------------------------------------

void frmTuning::chkNotchFilter_Click() {
    ErrorReporter::guarded("frmTuning.chkNotchFilter_Click", [this] {
        m_enableNotchFilter = m_chkNotchFilter->isChecked();
        // UpdateNotchFilterEnabled: only the switch digit (the rightmost) changes.
        for (int row = 1; row <= m_vsFG->rows(); ++row) {
            if (cell(PC::Pn, row) != QLatin1String("Pn408"))
                continue;
            const QString value = Utility::utility()->PadHEX(cell(PC::Value, row).trimmed());
            setCell(PC::Value, row, value.left(value.size() - 1) + (m_enableNotchFilter ? "1" : "0"));
            setCell(PC::Dirty, row, QStringLiteral("1"));
        }
        SetTextBoxProperties();
        setIsDirty(true);
        if (m_notLoading)
            setNotCommitted(true);
        SetApplyButton();
    });
}

bool frmTuning::txtNotchFilterFrequency_Validate() {
    const QString text = m_txtNotchFilterFrequency->text();
    if (text.isEmpty())
        return true;
    const auto refuse = [this](const char* first) {
        MsgBox(QLatin1String(first) + "\rValue must be an integer in the range from " +
                   QString::number(m_frequencyLowerLimit) + " and " + QString::number(m_frequencyUpperLimit) +
                   ".\rPrevious value will be restored.",
               vb::vbExclamation);
        m_txtNotchFilterFrequency->setText(QString::number(m_notchFilterFrequency));
        MessageLayer::returnFocusTo(m_txtNotchFilterFrequency);
        return false;
    };
    bool ok = false;
    const int value = QLocale().toInt(text.trimmed(), &ok);
    if (!Utility::dataValidation()->IsInteger(text) || !ok)
        return refuse("Frequency value entered is not an integer!");
    if (value > m_frequencyUpperLimit || value < m_frequencyLowerLimit)
        return refuse("Frequency value entered is out of range!");
    m_notchFilterFrequency = static_cast<qint16>(value);
    m_txtNotchFilterFrequency->setText(QString::number(value));
    // UpdateNotchFilterFrequency
    for (int row = 1; row <= m_vsFG->rows(); ++row) {
        if (cell(PC::Pn, row) != QLatin1String("Pn409"))
            continue;
        setCell(PC::Value, row, QString::number(value));
        setCell(PC::Dirty, row, QStringLiteral("1"));
    }
    setIsDirty(true);
    setNotCommitted(true);
    SetApplyButton();
    return true;
}

// ---- rigidity -------------------------------------------------------------------------------

void frmTuning::cmbRigidity_Click(int index) {
    if (index < 0)
        return;
    m_rigidity = static_cast<qint16>(index + 1);
    setChangedRigidity(true);
    emit tuningEvents().RigidityChanged();
}

void frmTuning::QueryToResetChangedRigidity() {
    if (!ChangedRigidity())
        return;
    if (MsgBox("Rigidity setting has been changed.\rParameters 100, 101, 102, and 401 will be changed during "
               "download.",
               vb::vbOKCancel | vb::vbInformation) == vb::vbOK)
        return;
    MsgBox("Rigidity change has been canceled.", vb::vbOKOnly | vb::vbInformation);
    setChangedRigidity(false);
}

// ---- buttons --------------------------------------------------------------------------------

void frmTuning::cmdOK_Click() {
    QueryToResetChangedRigidity();
    emit events().ChangeAccepted();
    setNotCommitted(false);
    Unload();
}

void frmTuning::cmdApply_Click() {
    QueryToResetChangedRigidity();
    emit events().ChangeAccepted();
    setNotCommitted(false);
    SetApplyButton();
}

void frmTuning::cmdDownload_Click() {
    if (MsgBox("Existing gain tuning parameters in hardware will be overwritten!\rDo you wish to proceed?",
               vb::vbOKCancel | vb::vbQuestion) != vb::vbOK)
        return;
    // The download sends what the project holds: edits still pending here are accepted first, as
    // Apply would, so the device gets them and a later OK cannot store them as already sent.
    if (NotCommitted()) {
        emit events().ChangeAccepted();
        setNotCommitted(false);
        SetApplyButton();
    }
    if (Session* session = m_owner->session())
        session->TuningDownload();
    // The window may have been closed while the download yielded.
    if (isLoaded())
        UpdateRigidity();
}

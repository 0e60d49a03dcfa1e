/*
 * A modal dialog that edits the owner's mechanical system table in place, through a grid, two
 * lists and a row of buttons. Each change takes the same path: the new value goes into the table,
 * the resolution or checksum is brought in line where needed, the owner checks the gear ratio, and
 * SetEGR copies the accepted A and B into their rows. While a grid entry is being checked,
 * m_editRow and m_editText hold it, because the table still has the old text. Apply and OK
 * validate, ask for confirmation if the ratio changed, and signal the owner, which can refuse the
 * change. Form_Load must bind the table before the other steps, which read its rows.
 */
#include "mechanical/frmMechanicalSystem.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "mechanical/MechanicalSystemRecord.h"
#include "mechanical/clsPL2MechanicalSystem.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowHelp.h"
#include "project/clsPL2Project.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"
#include "shared/ModalWindow.h"
#include "shared/ResultCode.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace Rec = MechanicalSystemRecord;
namespace Col = ParameterColumn;

namespace {

// Designer measures in twips.
constexpr int NonClient = 285;
constexpr int Frame1Height = 4440;
constexpr int Frame1HeightWithEncoder = 5400;
// Counted from Frame1's height, not from its bottom edge. Frame1 starts 60 twips down, so the
// visible gap is 210 - 60 = 150 twips.
constexpr int ButtonGap = 210;
// The non-client part is taken off where this is used, which leaves 480 - 285 = 195 twips below
// the buttons.
constexpr int BottomAllowance = 480;
constexpr int ButtonWidth = 1215;
constexpr int ButtonHeight = 330;
constexpr int Margin = 120;

// These rows stay in the table, because the record and the two lists need them, but the grid
// neither shows them nor lets them be edited. FormatFlexGrid tests each row against this list, so
// a name added here is both hidden and locked.
const QStringList& hiddenPns() {
    static const QStringList pns = {"Pn829", "Pn82A", "Pn82E", "Pn82F", "Pn830", "Pn82E.2", "Pn82E.3"};
    return pns;
}

// These two rows are shown but locked: SetEGR fills them from the ratio the owner worked out, so
// typed text would be overwritten.
bool isGearRatioPn(const QString& pn) {
    return pn == QLatin1String("Pn202") || pn == QLatin1String("Pn203");
}

const QColor White(0xFF, 0xFF, 0xFF);
const QColor Red(255, 0, 0);

QColor highlight() {
    return QApplication::palette().color(QPalette::Light);
}

/// The session of the owner's project; null for an owner without a project.
Session* sessionOf(const clsPL2MechanicalSystem& owner) {
    return owner.Project() ? &owner.Project()->session() : nullptr;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------------

frmMechanicalSystem::frmMechanicalSystem(clsPL2MechanicalSystem& owner, QWidget* parent)
    : ModalToolDialog("frmMechanicalSystem", parent), m_owner(owner) {
    WindowHelp::setTopic(*this, HelpContextId);
    setWindowTitle("Mechanical System");

    const auto frame = [this](const char* name, const QString& caption) {
        auto* f = new QGroupBox(caption, this);
        f->setObjectName(name);
        return f;
    };
    const auto label = [](QWidget* parent, const char* name, const QString& text) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        return l;
    };
    const auto button = [](QWidget* parent, const char* name, const QString& text) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(name);
        // Qt makes push buttons in a dialog auto-default, so Enter could press one of them while
        // the engineer is working in the grid.
        b->setAutoDefault(false);
        return b;
    };

    m_frame1 = frame("Frame1", QString());
    m_vsFG = new BlockMatrixGrid(m_frame1);
    m_vsFG->setObjectName("vsFG");
    m_vsFG->verticalHeader()->hide();
    m_vsFG->setWordWrap(false);
    // Qt's own Tab handling would step through cells in grid order. Moves between rows go through
    // the edit-move handler and eventFilter instead, which stay in the Value column and skip
    // hidden rows.
    m_vsFG->setTabKeyNavigation(false);
    // Both objects need the filter: mouse presses arrive at the viewport, key presses at the grid
    // itself.
    m_vsFG->viewport()->installEventFilter(this);
    m_vsFG->installEventFilter(this);

    m_fraEncoder = new QGroupBox("Encoder Resolution", m_frame1);
    m_fraEncoder->setObjectName("fraEncoder");
    m_cmbEncoder = new QComboBox(m_fraEncoder);
    m_cmbEncoder->setObjectName("cmbEncoder");
    // The position in this list is the digit stored in Pn82E.3, and SetEncoderComboList maps
    // counts to the same positions: 2048 to 0, 16384 to 1, 32768 to 2. Reordering the texts would
    // change what is stored.
    m_cmbEncoder->addItems({"13-bit: 2048 cts (8192 pulses)", "16-bit: 16384 cts (65536 pulses)",
                            "17-bit: 32768 cts (131072 pulses)"});
    m_cmdGetEncoder = button(m_fraEncoder, "cmdGetEncoder", "&Get Encoder Count");

    m_frame2 = frame("Frame2", "System");
    m_cmbSystem = new QComboBox(m_frame2);
    m_cmbSystem->setObjectName("cmbSystem");
    // The list position is the system type code handed to the owner, and UpdateSystem picks the
    // picture by it too, so the order must match MechanicalSystemType.
    m_cmbSystem->addItems({"Leadscrew", "Tangential/Belt Drive", "Material Feeder", "Rotary Table", "Other"});
    m_pcbSystem = label(m_frame2, "pcbSystem", QString());
    m_pcbSystem->setFixedSize(147, 91);
    m_pcbSystem->setFrameShape(QFrame::Panel);
    m_pcbSystem->setFrameShadow(QFrame::Sunken);
    m_chkEGRCommitted = new QCheckBox(m_frame2);
    m_chkEGRCommitted->setObjectName("chkEGRCommitted");
    m_lblEGRCommitted = label(m_frame2, "lblEGRCommitted", "Electronic Gear Ratio in Current Database:");
    const QString committedTip = "Checked if the project's Electronic Gear Ratio has been updated to the "
                                 "current system specifications";
    m_chkEGRCommitted->setToolTip(committedTip);
    m_lblEGRCommitted->setToolTip(committedTip);
    // The box shows a state; clicking it changes nothing.
    m_chkEGRCommitted->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Ignoring the mouse is not enough: with keyboard focus the box could still be toggled with
    // the space bar.
    m_chkEGRCommitted->setFocusPolicy(Qt::NoFocus);

    m_frame3 = frame("Frame3", "Controller");
    m_lblController = label(m_frame3, "lblController", "Current Electronic Gear Ratio in Controller:");
    m_lblB = label(m_frame3, "lblB", "B (Pn202):");
    m_lblA = label(m_frame3, "lblA", "A (Pn203):");
    m_lblEGR_B = label(m_frame3, "lblEGR_B", "65535");
    m_lblEGR_A = label(m_frame3, "lblEGR_A", "65535");

    m_cmdOK = button(this, "cmdOK", "&OK");
    m_cmdOK->setToolTip("OK = commit data and close tool window");
    m_cmdCancel = button(this, "cmdCancel", "&Cancel");
    m_cmdApply = button(this, "cmdApply", "&Apply");
    m_cmdApply->setToolTip("Apply = commit data but leave tool window open");
    m_cmdEncoder = button(this, "cmdEncoder", "&Encoder Setup");
    m_cmdHelp = button(this, "cmdHelp", "&Help");

    // The lock list is read at the moment of the question, so the rule follows each new run of
    // FormatFlexGrid.
    m_vsFG->setEditable([this](int row, int col) { return col == ValueColumn && !isLocked(row); });
    m_vsFG->setSelectable([](int, int col) { return col == ValueColumn; });
    // A row with a non-empty list is edited by choosing from it. SetEditable also asks for this
    // list and opens no text editor where there is one.
    m_vsFG->setListProvider([this](int row, int col) -> QStringList {
        if (col != ValueColumn)
            return {};
        const QString pn = pnOf(row);
        if (pn == QLatin1String("Pn82E.1"))
            return {"seconds", "minutes"};
        if (pn == QLatin1String("Pn82E.0"))
            return {"cm", "mm", "inch", "ft", "deg", "rad"};
        return {};
    });
    // The entry is passed by reference, so the text the grid keeps can differ from the typed one,
    // for example after a resolution has been corrected.
    m_vsFG->setValidator([this](int row, int col, QString& entry, const QString& oldText) {
        return vsFG_ValidateEdit(row, col, entry, oldText);
    });
    m_vsFG->setToolTipProvider([this](int row, int) { return toolTipFor(row); });
    // Forward moves look for the next visible row and stay in the Value column. From the last
    // visible row the loop finds no target and the current cell stays where it is.
    m_vsFG->setEditMove([this](int row, int, bool backward) {
        if (backward) {
            moveToValueOfRowAbove();
            return;
        }
        for (int target = row + 1; target <= m_vsFG->rows(); ++target) {
            if (!m_vsFG->isGridRowHidden(target)) {
                m_vsFG->setCurrentCell(target, ValueColumn);
                return;
            }
        }
    });
    connect(m_vsFG, &BlockMatrixGrid::CellChanged, this,
            [this](int row, int, const QString&, const QString& newText) { vsFG_AfterEdit(row, newText); });
    // SelectValuesColumn may move the current cell, so SetEditable gets the position asked from
    // the grid afterwards, not the row and column that came with the signal.
    connect(m_vsFG, &BlockMatrixGrid::EnterCell, this, [this](int row, int col) {
        ErrorReporter::guarded("frmMechanicalSystem.vsFG_EnterCell", [&] {
            SelectValuesColumn(row, col);
            SetEditable(m_vsFG->currentGridRow(), m_vsFG->currentGridColumn());
        });
    });
    connect(m_vsFG, &BlockMatrixGrid::CellClicked, this, [this](int row, int col) {
        ErrorReporter::guarded("frmMechanicalSystem.vsFG_Click", [&] {
            if (col != ValueColumn)
                SelectValuesColumn(row, col);
            m_vsFG->selectionModel()->select(m_vsFG->currentIndex(), QItemSelectionModel::ClearAndSelect);
            // A click on the current cell enters it again; a click that moved there was answered.
            if (m_vsFG->cellIndex(row, col) == m_currentBeforePress || col != ValueColumn)
                SetEditable(m_vsFG->currentGridRow(), m_vsFG->currentGridColumn());
        });
    });

    // Qt emits activated only for a choice made by the user, not for setCurrentIndex. Code that
    // sets a list position therefore calls the click handler itself when the table has to follow.
    connect(m_cmbSystem, &QComboBox::activated, this, [this] {
        ErrorReporter::guarded("frmMechanicalSystem.cmbSystem_Click", [this] { cmbSystem_Click(); });
    });
    connect(m_cmbEncoder, &QComboBox::activated, this, [this] {
        ErrorReporter::guarded("frmMechanicalSystem.cmbEncoder_Click", [this] { cmbEncoder_Click(); });
    });
    connect(m_cmdOK, &QPushButton::clicked, this, &frmMechanicalSystem::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmMechanicalSystem::cmdCancel_Click);
    connect(m_cmdApply, &QPushButton::clicked, this, &frmMechanicalSystem::cmdApply_Click);
    connect(m_cmdEncoder, &QPushButton::clicked, this, &frmMechanicalSystem::cmdEncoder_Click);
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmMechanicalSystem::cmdHelp_Click);
    connect(m_cmdGetEncoder, &QPushButton::clicked, this, &frmMechanicalSystem::cmdGetEncoder_Click);

    // This first layout gives the window a size before Form_Load has bound the table. ResizeForm
    // repeats it once the real rows and texts are known.
    layoutControls();
}

// Has the form of a window maker: the caller owns the new window through the interface type, and
// the window keeps only a reference to its model, which must outlive it.
std::unique_ptr<MechanicalSystemWindow> frmMechanicalSystem::make(clsPL2MechanicalSystem& owner) {
    return std::make_unique<frmMechanicalSystem>(owner);
}

// ---- table access ---------------------------------------------------------------------------------

BlockMatrix* frmMechanicalSystem::table() const {
    return m_vsFG->gridModel()->matrix();
}

// The column comes first and the row second, the reverse of the grid's own calls. Without a bound
// table the text is empty.
QString frmMechanicalSystem::cell(int column, int row) const {
    const BlockMatrix* t = table();
    return t ? t->value(column, row) : QString();
}

// Table columns count from 1 and grid columns from 0, hence the column less one. Going through the
// grid instead of the table keeps both in step.
void frmMechanicalSystem::setCell(int column, int row, const QString& text) {
    m_vsFG->setCellText(row, column - 1, text);
}

// Table rows start at 1, so 0 means that the parameter has no row or that no table is bound.
int frmMechanicalSystem::rowOf(const QString& pn) const {
    const BlockMatrix* t = table();
    return t ? Rec::FindRow(*t, pn) : 0;
}

// Row 0 is ignored, so the result of rowOf can be passed on without a test.
void frmMechanicalSystem::markRow(int row) {
    if (row > 0)
        setCell(Col::Dirty, row, QStringLiteral("1"));
}

// Gives 0 for an owner without a project, so a caller must not take the result as a usable factor
// without knowing that there is one.
double frmMechanicalSystem::factorOf(UnitKind kind) const {
    const clsPL2Project* project = m_owner.Project();
    if (!project)
        return 0;
    switch (kind) {
    case UnitKind::Distance:
        return project->ConversionForDistance();
    case UnitKind::Speed:
        return project->ConversionForSpeed();
    case UnitKind::Acceleration:
        return project->ConversionForAcceleration();
    }
    return 0;
}

// Grid rows count from 1 and the list from 0. A row outside the list counts as not locked, which
// is the case for every row until FormatFlexGrid has filled it.
bool frmMechanicalSystem::isLocked(int row) const {
    return row >= 1 && row <= m_locked.size() && m_locked.at(row - 1);
}

// ---- layout ---------------------------------------------------------------------------------------

void frmMechanicalSystem::layoutControls() {
    // Works from left to right: the grid's width sets Frame1, Frame1 sets where the right-hand
    // frames begin, and their width sets the right edge that Help and Encoder Setup are aligned
    // to. The fixed window size comes last because it needs all of these.
    const int m = twips(Margin);
    const int gap = 4;
    const int rowHeight = m_cmbSystem->sizeHint().height();

    // Grid columns as designed, widened where a text would not show whole. The widths are worked
    // out from the texts alone, never read back: the last column stretches to the grid's edge, and
    // reading it back would widen the window at every new layout.
    int gridWidth = 2 * m_vsFG->frameWidth() + m_vsFG->verticalScrollBar()->sizeHint().width();
    const std::pair<int, int> designedWidths[] = {
        {DescriptionColumn, 2100}, {ValueColumn, 1650}, {UnitsColumn, 750}};
    for (const auto& [col, designed] : designedWidths) {
        int width = twips(designed);
        if (table()) {
            // The size hint is public in QAbstractItemView but protected in QTableView, so the
            // call goes through the base class.
            const QAbstractItemView* view = m_vsFG;
            width = std::max(
                {width, view->sizeHintForColumn(col), m_vsFG->horizontalHeader()->sectionSizeHint(col)});
        }
        m_vsFG->setColumnWidth(col, width);
        gridWidth += width;
    }

    // Frame1: the grid, and the encoder frame below it while it is shown. The grid is as high as
    // designed, or higher when its visible rows would not show whole at the font in use.
    int visibleRows = 0;
    for (int row = 1; row <= m_vsFG->rows(); ++row)
        visibleRows += m_vsFG->isGridRowHidden(row) ? 0 : 1;
    // With no table there are no rows to count, so the usual number is assumed: twenty rows less
    // the seven named in hiddenPns gives 13.
    if (!table())
        visibleRows = 13;
    const int neededGrid = m_vsFG->horizontalHeader()->sizeHint().height() +
                           visibleRows * m_vsFG->verticalHeader()->defaultSectionSize() +
                           2 * m_vsFG->frameWidth();
    // The margins and the 60 twips taken off here are added again for frame1Height, so a grid of
    // the designed height gives Frame1 exactly its designed height. A taller grid makes the frame
    // grow with it.
    const int gridHeight = qMax(twips(Frame1Height) - 2 * m - twips(60), neededGrid);
    // The difference of the two designed heights, 5400 - 4440 = 960 twips, is the room the encoder
    // frame takes when it is open.
    const int encoderFrameHeight = twips(Frame1HeightWithEncoder - Frame1Height);
    const int frame1Height = gridHeight + 2 * m + twips(60) + (blnEncoderSetup ? encoderFrameHeight : 0);
    const int getWidth = m_cmdGetEncoder->sizeHint().width();
    // The list is as wide as its longest item needs at the font in use, so the chosen encoder's
    // pulses show whole.
    const QFontMetrics listFont(m_cmbEncoder->font());
    int longestItem = 0;
    for (int i = 0; i < m_cmbEncoder->count(); ++i)
        longestItem = qMax(longestItem, listFont.horizontalAdvance(m_cmbEncoder->itemText(i)));
    // The style adds the arrow and the borders to the bare text size. The text width alone would
    // leave the longest item cut off.
    QStyleOptionComboBox listOption;
    listOption.initFrom(m_cmbEncoder);
    const int listWidth = qMax(m_cmbEncoder->sizeHint().width(),
                               m_cmbEncoder->style()
                                   ->sizeFromContents(QStyle::CT_ComboBox, &listOption,
                                                      QSize(longestItem, listFont.height()), m_cmbEncoder)
                                   .width());
    const int encoderRowWidth = listWidth + gap + getWidth + 2 * m;
    // The wider of the two contents decides. If the encoder row wins, the grid still fills the
    // frame, and its stretched last column takes up the rest.
    const int frame1Width = qMax(gridWidth, encoderRowWidth) + 2 * m;
    m_frame1->setGeometry(m, twips(60), frame1Width, frame1Height);
    m_vsFG->setGeometry(m, m, frame1Width - 2 * m, gridHeight);
    m_fraEncoder->setGeometry(m, m + gridHeight + gap / 2, frame1Width - 2 * m, encoderFrameHeight - gap);
    // Places the row at the bottom of the frame. The lower limit of 0 keeps it inside when the
    // font makes the row higher than the frame.
    const int encoderTop = qMax(m_fraEncoder->height() - rowHeight - gap, 0);
    m_cmdGetEncoder->setGeometry(m_fraEncoder->width() - getWidth - m, encoderTop, getWidth, rowHeight);
    m_cmbEncoder->setGeometry(m, encoderTop, m_cmdGetEncoder->x() - gap - m, rowHeight);
    m_fraEncoder->setVisible(blnEncoderSetup);

    // The system and controller frames to the right.
    const int left = m_frame1->x() + frame1Width + m;
    const int captionTop = m_frame2->fontMetrics().height() + gap;
    const int checkWidth = m_chkEGRCommitted->sizeHint().width();
    const int frame2Inner = std::max({147, m_cmbSystem->sizeHint().width(),
                                      checkWidth + gap + m_lblEGRCommitted->sizeHint().width(),
                                      m_lblController->sizeHint().width()});
    const int frameWidth = frame2Inner + 2 * m;
    m_cmbSystem->setGeometry(m, captionTop, frame2Inner, rowHeight);
    m_pcbSystem->move(m + (frame2Inner - 147) / 2, captionTop + rowHeight + gap);
    const int checkTop = m_pcbSystem->y() + 91 + gap;
    const int lineHeight =
        qMax(m_lblEGRCommitted->sizeHint().height(), m_chkEGRCommitted->sizeHint().height());
    m_chkEGRCommitted->setGeometry(m, checkTop, checkWidth, lineHeight);
    m_lblEGRCommitted->setGeometry(m + checkWidth + gap, checkTop, frame2Inner - checkWidth - gap,
                                   lineHeight);
    m_frame2->setGeometry(left, m_frame1->y(), frameWidth, checkTop + lineHeight + m);

    const int labelHeight = m_lblController->sizeHint().height();
    m_lblController->setGeometry(m, captionTop, frame2Inner, labelHeight);
    const int nameWidth = qMax(m_lblB->sizeHint().width(), m_lblA->sizeHint().width());
    // LoadCurrentEGR later writes either a number or "Offline" here without a new layout, so the
    // width must fit both from the start.
    const int valueWidth = qMax(m_lblEGR_B->fontMetrics().horizontalAdvance("Offline"),
                                m_lblEGR_B->fontMetrics().horizontalAdvance("65535")) +
                           2 * gap;
    const int bTop = captionTop + labelHeight + gap;
    m_lblB->setGeometry(m + m, bTop, nameWidth, labelHeight);
    m_lblEGR_B->setGeometry(m + m + nameWidth + gap, bTop, valueWidth, labelHeight);
    m_lblA->setGeometry(m + m, bTop + labelHeight + gap, nameWidth, labelHeight);
    m_lblEGR_A->setGeometry(m + m + nameWidth + gap, bTop + labelHeight + gap, valueWidth, labelHeight);
    m_frame3->setGeometry(left, m_frame2->y() + m_frame2->height() + m, frameWidth,
                          bTop + 2 * (labelHeight + gap) + m);

    // One row of buttons below Frame1.
    const int buttonTop = frame1Height + twips(ButtonGap);
    const int buttonHeight = qMax(twips(ButtonHeight), m_cmdOK->sizeHint().height());
    // Returns the x position for the next button, so a row is laid out by passing each result on
    // to the next call.
    const auto place = [&](QPushButton* b, int x) {
        const int w = qMax(twips(ButtonWidth), b->sizeHint().width());
        b->setGeometry(x, buttonTop, w, buttonHeight);
        return x + w + m;
    };
    int x = place(m_cmdOK, m);
    x = place(m_cmdCancel, x);
    place(m_cmdApply, x);
    const int right = left + frameWidth;
    // This is the same width that place works out, which makes the button end exactly at the right
    // edge. The two formulas must stay alike.
    const int helpWidth = qMax(twips(ButtonWidth), m_cmdHelp->sizeHint().width());
    place(m_cmdHelp, right - helpWidth);
    const int encoderWidth = qMax(twips(ButtonWidth), m_cmdEncoder->sizeHint().width());
    place(m_cmdEncoder, right - helpWidth - m - encoderWidth);

    // Either column can be the taller one: the left ends below the buttons, the right at the
    // bottom of the controller frame, which grows with the font.
    const int clientHeight = qMax(buttonTop + buttonHeight + twips(BottomAllowance - NonClient),
                                  m_frame3->geometry().bottom() + m);
    setFixedSize(right + m, clientHeight);
}

void frmMechanicalSystem::ResizeForm() {
    m_cmbEncoder->setEnabled(true);
    layoutControls();
}

// ---- loading and showing --------------------------------------------------------------------------

QWidget* frmMechanicalSystem::shownOver() const {
    const Session* session = sessionOf(m_owner);
    return session ? session->dialogParent() : nullptr;
}

// The order matters: the table is bound and formatted before the lists read their codes from it,
// and the list handlers run before the flags are settled, because they mark the data as changed on
// the way. The last steps replace those marks with what the load really found.
void frmMechanicalSystem::Form_Load() {
    m_loading = true;
    // resolutionCorrected sets this while m_loading is true. The end of the load uses it to tell a
    // real correction from the marks that merely filling the window leaves behind.
    m_loadCorrected = false;
    intOldIndex = -1;
    // With a count below 2048, the smallest one in the list, the encoder frame opens by itself, so
    // that the engineer sees that a choice is needed.
    blnEncoderSetup = EncoderCount() < 2048;
    LoadFlexGrid();
    FormatFlexGrid();
    ResizeForm();
    InitSystemComboList();
    // By now SetCommittedSystem has replaced the -1 in intOldIndex, so this run compares the list
    // with the loaded system. It does nothing when no system is chosen.
    UpdateSystem();
    InitEncoderComboList();
    LoadCurrentEGR();
    ValidateResolution();
    UpdateValuesWithResolution();
    QString strError;
    if (IsGearRatioWithinRange(strError)) {
        SetEGR();
        setIsDirty(true);
    }
    const Session* session = sessionOf(m_owner);
    m_cmdGetEncoder->setEnabled(session && session->IsOnline());
    // Overrides the marks set by the list handlers above: after a load, Apply is available only
    // for uploaded values or a corrected resolution.
    setNotCommitted(Uploaded() || m_loadCorrected);
    SetApplyButton();
    setUploaded(false);
    setResolutionDirty(m_loadCorrected);
    SetEGRCommitted(true);
    if (!blnNotFirstLoad) {
        PostFirstLoadCleanUp();
        // A resolution this load had to correct is a change still to be saved and downloaded.
        if (m_loadCorrected) {
            // These marks must follow PostFirstLoadCleanUp, which sets the Dirty column of every
            // row to 0 and would wipe them out.
            for (const char* pn : {"Pn82D", "Pn829", "Pn82A", "Pn82F", "Pn830", "Pn202", "Pn203"})
                markRow(rowOf(QLatin1String(pn)));
            setIsDirty(true);
        }
    }
    m_vsFG->refresh();
    m_loading = false;
}

void frmMechanicalSystem::LoadFlexGrid() {
    BlockMatrix* t = m_owner.LoadFromProject();
    if (!t)
        throw RuntimeError(91, "frmMechanicalSystem.LoadFlexGrid",
                           "The mechanical system table is not loaded.");
    m_vsFG->bind(t);
}

// Rebuilds the lock list, colors and hidden rows from the bound table. It must run again whenever
// a table with other rows is bound, since m_locked is kept by row number, not by parameter.
void frmMechanicalSystem::FormatFlexGrid() {
    BlockMatrixModel* model = m_vsFG->gridModel();
    m_vsFG->setHeaderTexts({"", "", "Description", "Value", "", "", "", "Units"});
    model->clearCellColors();
    const QColor back = highlight();
    const int rows = m_vsFG->rows();
    m_locked.fill(false, rows);
    for (int row = 1; row <= rows; ++row) {
        const QString pn = pnOf(row);
        const bool hidden = hiddenPns().contains(pn);
        // Both groups are locked, but only the first is hidden. A gear ratio row stays visible,
        // with a highlighted value and a white description.
        if (hidden || isGearRatioPn(pn)) {
            m_locked[row - 1] = true;
            model->setCellBackColor(row, ValueColumn, back);
            model->setCellForeColor(row, ValueColumn, Red);
        } else {
            model->setCellBackColor(row, ValueColumn, White);
        }
        model->setCellBackColor(row, DescriptionColumn, hidden ? back : White);
        model->setCellBackColor(row, UnitsColumn, back);
        model->setCellForeColor(row, UnitsColumn, Red);
        m_vsFG->setGridRowHidden(row, hidden);
    }
    for (int col = 0; col < Col::Count; ++col)
        m_vsFG->setColumnHidden(col, col != DescriptionColumn && col != ValueColumn && col != UnitsColumn);
    m_vsFG->horizontalHeader()->setStretchLastSection(true);
}

// Filling the window for the first time marks rows although nobody has changed anything, so all
// the marks are cleared here.
void frmMechanicalSystem::PostFirstLoadCleanUp() {
    for (int row = 1; row <= m_vsFG->rows(); ++row)
        setCell(Col::Dirty, row, QStringLiteral("0"));
    // From now on SetEGR counts a changed ratio as a change to be confirmed, and UpdateSystem
    // passes the flag on to the record code.
    blnNotFirstLoad = true;
    setIsDirty(false);
}

// Chooses the owner's system in the list and runs the click handler, which writes the system and
// its ratio into the table.
void frmMechanicalSystem::InitSystemComboList() {
    const qint16 system = m_owner.SelectedSystem();
    if (system >= 0 && system < m_cmbSystem->count()) {
        m_cmbSystem->setCurrentIndex(system);
        cmbSystem_Click();
    } else {
        // A code no list position stands for (a damaged record): nothing is chosen, and any
        // choice the engineer makes counts as a change of the system.
        m_cmbSystem->setCurrentIndex(-1);
        m_pictureKey.clear();
        m_pcbSystem->setPixmap(QPixmap());
    }
    // Comes after the click handler, so the remembered A and B are the ones SetEGR has just
    // written.
    SetCommittedSystem();
}

void frmMechanicalSystem::InitEncoderComboList() {
    const int row = rowOf(QStringLiteral("Pn82E.3"));
    if (!row)
        return;
    qint16 index = -1;
    // A text that is no number or a digit outside the list leaves the list without a choice. The
    // encoder count is then left as it was.
    if (Rec::ToInt16(cell(Col::Value, row), index) && index >= 0 && index < m_cmbEncoder->count()) {
        m_cmbEncoder->setCurrentIndex(index);
        cmbEncoder_Click();
    } else {
        m_cmbEncoder->setCurrentIndex(-1);
    }
}

// Goes the opposite way to InitEncoderComboList, from a count read from the encoder to the list
// position. A count of 16384 selects position 1, and the click handler then stores it. Any other
// count than these three leaves both list and table as they are.
void frmMechanicalSystem::SetEncoderComboList() {
    int index = -1;
    switch (EncoderCount()) {
    case 2048:
        index = 0;
        break;
    case 16384:
        index = 1;
        break;
    case 32768:
        index = 2;
        break;
    default:
        return;
    }
    m_cmbEncoder->setCurrentIndex(index);
    cmbEncoder_Click();
}

// Apply follows the not-committed flag only when this is called, so call it after changing the
// flag while the window stays open.
void frmMechanicalSystem::SetApplyButton() {
    m_cmdApply->setEnabled(NotCommitted());
}

// ---- the owner's calls ----------------------------------------------------------------------------

void frmMechanicalSystem::PostUpload() {
    setIsDirty(false);
    setNotCommitted(true);
    // Form_Load reads this flag and then clears it, so an upload made while the window is not
    // loaded still enables Apply when it opens.
    setUploaded(true);
    if (isLoaded()) {
        SetApplyButton();
        m_vsFG->refresh();
    }
}

// Undoes the two flags PostUpload has set, so the next load no longer treats the values as waiting
// to be committed.
void frmMechanicalSystem::PostUploadCommitted() {
    setNotCommitted(false);
    setUploaded(false);
    if (isLoaded())
        SetApplyButton();
}

void frmMechanicalSystem::RefreshGrid() {
    m_vsFG->refresh();
}

// ---- grid -----------------------------------------------------------------------------------------

bool frmMechanicalSystem::eventFilter(QObject* watched, QEvent* event) {
    // The filter runs before the grid handles the press and moves its current cell. The click
    // handler needs the earlier position to tell a click on the current cell from one that moved
    // there.
    if (watched == m_vsFG->viewport() && event->type() == QEvent::MouseButtonPress)
        m_currentBeforePress = m_vsFG->currentIndex();
    if (watched == m_vsFG && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Qt reports Shift+Tab as its own key, Backtab, with the Shift modifier. Returning true
        // consumes it, so the focus does not leave the grid for the previous control.
        if (key->key() == Qt::Key_Backtab && key->modifiers() == Qt::ShiftModifier) {
            moveToValueOfRowAbove();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Looks upward for the nearest visible row. At the top, or when the current cell is outside the
// Value column, nothing moves.
void frmMechanicalSystem::moveToValueOfRowAbove() {
    if (m_vsFG->currentGridColumn() != ValueColumn)
        return;
    for (int target = m_vsFG->currentGridRow() - 1; target >= 1; --target) {
        if (!m_vsFG->isGridRowHidden(target)) {
            m_vsFG->setCurrentCell(target, ValueColumn);
            return;
        }
    }
}

// Of the visible columns only Value can be worked in, so entering a description or a unit leads to
// the value of the same row.
void frmMechanicalSystem::SelectValuesColumn(int row, int col) {
    if (row >= 1 && (col == DescriptionColumn || col == UnitsColumn))
        m_vsFG->setCurrentCell(row, ValueColumn);
}

void frmMechanicalSystem::SetEditable(int row, int col) {
    // Which cells may be edited, and with which list, is the grid's rule (setEditable and the list
    // provider); here an editable Value cell without a list opens its editor at once.
    if (row < 1 || col != ValueColumn || isLocked(row) || !isLoaded() || m_vsFG->isGridRowHidden(row) ||
        !m_vsFG->listFor(row, col).isEmpty())
        return;
    // While the window is still hidden, loading can move the current cell. Such a move must not
    // open an editor.
    if (!isVisible())
        return;
    // An editor already open (this cell's, entered again) stays as it is.
    for (const QWidget* child : m_vsFG->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            return;
    m_vsFG->edit(m_vsFG->cellIndex(row, col));
}

// Works on the row in m_editRow and must be called before the edit state is cleared. The table
// still holds the old text at this point, so comparing with the cell shows whether the entry
// really changes anything.
void frmMechanicalSystem::MarkDirtyItems(const QString& entry) {
    const int row = m_editRow;
    if (row < 1 || entry == cell(Col::Value, row))
        return;
    markRow(row);
    setIsDirty(true);
    setNotCommitted(true);
    SetApplyButton();
}

// Checks an entry before the grid stores it. Meanwhile the helpers read the entry from m_editRow
// and m_editText and may replace it, and the final text goes back through `entry`.
bool frmMechanicalSystem::vsFG_ValidateEdit(int row, int col, QString& entry, const QString& oldText) {
    if (entry.isEmpty())
        return false;
    // An unchanged text passes without checks, so leaving a cell marks nothing as changed.
    if (col != ValueColumn || entry == oldText)
        return true;
    bool accepted = false;
    m_editRow = row;
    m_editText = entry;
    ErrorReporter::guarded("frmMechanicalSystem.vsFG_ValidateEdit", [&] {
        QString strError;
        bool blnRestore = false;
        Restore refused = Restore::KeepText;
        // The measure, both gear revolutions and the resolution are the inputs of the ratio. Other
        // rows cannot change it, so they skip the second ratio check below.
        const bool measureOrRatio = QStringList{"Pn82F.0", "Pn82B", "Pn82C", "Pn82D"}.contains(pnOf(row));
        if (ValidateValue(strError, blnRestore, refused)) {
            // The resolution check can replace m_editText, so the checksum and the change marks
            // must come after it to work with the final text.
            ValidateResolution();
            UpdateCheckSum(row);
            MarkDirtyItems(m_editText);
            // The ratio was checked with the value as typed; the row stores it as rounded (and a
            // resolution correction may have rounded it again), so the ratio follows what is kept.
            QString ignored;
            if (measureOrRatio && IsGearRatioWithinRange(ignored))
                SetEGR();
            accepted = true;
        } else if (!blnRestore) {
            // Without blnRestore the entry cannot be kept: the message has no choice, and
            // `refused` says what happens to the text in the cell.
            m_vsFG->refuse(strError, vb::vbExclamation, refused);
        } else if (m_vsFG->refuse(strError, vb::vbExclamation | vb::vbYesNo, Restore::Previous) == vb::vbNo) {
            // No keeps the entry after all.
            UpdateCheckSum(row);
            MarkDirtyItems(m_editText);
            accepted = true;
        }
    });
    entry = m_editText;
    // Ends the pending state. If the row stayed set, later ratio checks and checksums would go on
    // treating it as being edited.
    m_editRow = 0;
    m_editText.clear();
    m_vsFG->refresh();
    return accepted;
}

void frmMechanicalSystem::vsFG_AfterEdit(int row, const QString& newText) {
    ErrorReporter::guarded("frmMechanicalSystem.vsFG_AfterEdit", [&] {
        MatchUnitsDisplay();
        if (BlockMatrix* t = table())
            Rec::AppendLeadingZeroIfRequired(*t, row, newText);
        // The leading zero is written straight into the table, without the grid, so the grid must
        // be redrawn to show it.
        m_vsFG->refresh();
    });
}

QString frmMechanicalSystem::toolTipFor(int row) const {
    const QString pn = pnOf(row);
    const QString description = cell(Col::Description, row);
    const QString min = cell(Col::Min, row);
    const QString max = cell(Col::Max, row);
    if (pn == QLatin1String("Pn82B"))
        return "N1 - Gear Ratio Output Rev.: Minimum value is " + min;
    if (pn == QLatin1String("Pn82C"))
        return "N2 - Gear Ratio Input Rev.: Minimum value is " + min;
    if (pn == QLatin1String("Pn82E.1"))
        return "Time Base: Choose between Seconds or Minutes";
    if (pn == QLatin1String("Pn82D"))
        return description + ": Minimum value is " + min + "; Maximum value is " + max;
    UnitKind kind;
    if (!Rec::UnitKindOf(pn, kind))
        return description;
    // The limits are stored in counts, so for a parameter with a unit kind they are converted to
    // the units the engineer sees.
    qint32 counts[2] = {0, 0};
    const QString texts[2] = {min, max};
    for (int i = 0; i < 2; ++i) {
        double v = 0;
        // Converting a double outside the 32-bit range to an integer is undefined in C++. For a
        // limit such as 2147483648, one above the largest value, the tip falls back to the
        // description alone.
        if (!Rec::ToNumber(texts[i], v) || v < -2147483648.0 || v > 2147483647.0)
            return description;
        counts[i] = static_cast<qint32>(v);
    }
    return description + ": Minimum value is " + ConvertCountsToUnits(counts[0], kind) +
           "; Maximum value is " + ConvertCountsToUnits(counts[1], kind);
}

// ---- lists and buttons ----------------------------------------------------------------------------

void frmMechanicalSystem::cmbSystem_Click() {
    if (m_cmbSystem->currentIndex() < 0)
        return;
    // The new system must be in the table before the check, which reads its inputs from the cells.
    // If the ratio then proves invalid, the choice stays and the A and B rows keep their earlier
    // values until other inputs are corrected.
    UpdateSystem();
    QString strError;
    if (IsGearRatioWithinRange(strError)) {
        SetEGR();
        setIsDirty(true);
        setNotCommitted(true);
        SetApplyButton();
    } else {
        MsgBox("Electronic gear ratio values are invalid!\rPlease modify the mechanical system properties to "
               "obtain valid values.",
               vb::vbExclamation);
    }
    m_vsFG->refresh();
}

void frmMechanicalSystem::cmbEncoder_Click() {
    if (m_cmbEncoder->currentIndex() < 0)
        return;
    // Passes the new count to the owner first, because the ratio check that follows is the
    // owner's.
    UpdateEncoder();
    ValidateResolution();
    QString strError;
    if (IsGearRatioWithinRange(strError)) {
        SetEGR();
        setIsDirty(true);
        setNotCommitted(true);
        SetApplyButton();
    }
    m_vsFG->refresh();
}

void frmMechanicalSystem::cmdEncoder_Click() {
    ErrorReporter::guarded("frmMechanicalSystem.cmdEncoder_Click", [this] {
        blnEncoderSetup = !blnEncoderSetup;
        ResizeForm();
    });
}

void frmMechanicalSystem::cmdGetEncoder_Click() {
    ErrorReporter::guarded("frmMechanicalSystem.cmdGetEncoder_Click", [this] {
        const Session* session = sessionOf(m_owner);
        // Without a project or a device, the result is set to the port-not-opened code, so all
        // failures take the same branch below.
        clsPL2Pelta2* device = session ? session->Pelta2() : nullptr;
        std::int32_t count = 0;
        const ResultCode rc = device ? device->GetEncoderResolution(count) : Result::PortNotOpened;
        if (rc == Result::Success) {
            setEncoderCount(count);
            SetEncoderComboList();
        } else {
            const QString message = QStringLiteral("Error reading resolution from encoder!");
            if (session)
                session->DisplayError(rc, message);
            else // no project, so no link either
                MsgBox(message + QLatin1Char('\r') + Result::linkText(rc), vb::vbOKOnly | vb::vbExclamation);
        }
    });
}

void frmMechanicalSystem::cmdHelp_Click() {
    ErrorReporter::guarded("frmMechanicalSystem.cmdHelp_Click", [this] {
        Utility::help()->LaunchQX410HelpFile(HelpContextId, static_cast<qint32>(m_cmdHelp->effectiveWinId()));
    });
}

// Gives true once the owner has taken the change over. A question answered with Cancel and a
// refusal by the owner both give false, and the caller keeps the window open.
bool frmMechanicalSystem::CommitData() {
    if (EGRDirty()) {
        // A change the user cancels is said to be cancelled; nothing is taken over.
        const auto confirmed = [](const char* question) {
            if (MsgBox(question, vb::vbQuestion | vb::vbOKCancel) != vb::vbCancel)
                return true;
            MsgBox("Commit data change has been canceled.", vb::vbInformation);
            return false;
        };
        // Three cases: resolution and system both changed gets the strong warning, an unchanged
        // resolution gets the one about the ratio, and a resolution change without a system change
        // asks nothing here but is reported after the commit.
        if (ResolutionDirty() && SystemDirty()) {
            if (!confirmed("Programming resolution and mechanical system have been changed!\r\r"
                           "Accepting change would invalidate existing Index Table and Zone Table!\r"
                           "Also, existing parameters of numeric values may no longer be valid!\r"
                           "(Pn81B-Pn81D and Pn825-Pn828 may no longer be within allowable ranges.)\r\r"
                           "Do you wish to accept the change?"))
                return false;
        } else if (!ResolutionDirty()) {
            if (!confirmed("Electronic gear ratio has been changed!\r\r"
                           "Existing Index Table entries, Zone Table entries, and\r"
                           "Over Travel switch settings may no longer be valid!\r"
                           "Please review aforementioned values if changes are accepted.\r\r"
                           "Do you wish to accept the change?"))
                return false;
        }
    }
    // A resolution change alone is said to be carried into every value once the project holds it.
    const bool resolutionOnly = EGRDirty() && ResolutionDirty() && !SystemDirty();
    SetEGRCommitted(true);
    // The result is dropped on purpose: it clears a refusal left from earlier, so that the call
    // after the signal tells only about this change. This relies on the owner handling the signal
    // before emit returns.
    takeChangeRefused();
    emit events().ChangeAccepted();
    // The project could not record the change (its owner has said why): it stays in the window.
    if (takeChangeRefused()) {
        // The box was ticked before the signal was sent, so a refusal has to take the tick back.
        SetEGRCommitted(false);
        return false;
    }
    if (resolutionOnly)
        MsgBox("Programming resolution has been changed!\r\r"
               "All values have been updated to the new resolution.\r"
               "Please review values to check if changes are acceptable.",
               vb::vbInformation);
    return true;
}

// Redraws the grid before the message opens, so the box stands over the cells as they now are.
bool frmMechanicalSystem::validateOrReport() {
    QString strError;
    if (ValidateProperties(strError))
        return true;
    m_vsFG->refresh();
    MsgBox(strError, vb::vbExclamation);
    return false;
}

void frmMechanicalSystem::cmdApply_Click() {
    ErrorReporter::guarded("frmMechanicalSystem.cmdApply_Click", [this] {
        if (!validateOrReport())
            return;
        if (CommitData()) {
            setNotCommitted(false);
            SetApplyButton();
            // Makes the accepted system and ratio the new basis for comparison, against which
            // SetEGR sets the committed box from now on.
            SetCommittedSystem();
        }
        m_vsFG->refresh();
    });
}

// Unlike Apply, closes the window after a successful commit. If CommitData gives false, a message
// is shown and the window stays open with its changes.
void frmMechanicalSystem::cmdOK_Click() {
    ErrorReporter::guarded("frmMechanicalSystem.cmdOK_Click", [this] {
        if (!validateOrReport())
            return;
        if (CommitData()) {
            setNotCommitted(false);
            Unload();
        } else {
            MsgBox("Error committing data!", vb::vbExclamation);
        }
    });
}

void frmMechanicalSystem::cmdCancel_Click() {
    ErrorReporter::guarded("frmMechanicalSystem.cmdCancel_Click", [this] { cancelPath(); });
}

void frmMechanicalSystem::cancelPath() {
    if (DiscardIfConfirmed())
        Unload();
}

void frmMechanicalSystem::DiscardChanges() {
    // The owner answers by reading its table and members back from the project. This must be
    // finished when emit returns, since the next step redraws from that table.
    emit events().ChangeCanceled();
    // The owner has read its table back; the grid must not show rows that are gone.
    m_vsFG->refresh();
    setNotCommitted(false);
}

// ---- electronic gear ratio ------------------------------------------------------------------------

void frmMechanicalSystem::GetResolutionAndRatioValues(float& sD_Len, qint16& iN1, qint16& iN2,
                                                      qint16& iRes) const {
    // A cell that holds no number reads as 0, which the ratio check refuses with its own message.
    for (int row = 1; row <= m_vsFG->rows(); ++row) {
        const QString pn = pnOf(row);
        // For the row being edited the pending text wins over the stored one. If Pn82B goes from 1
        // to 3, the cell still says 1 during validation, but the ratio is checked with 3.
        const QString text = row == m_editRow && !m_editText.isEmpty() ? m_editText : cell(Col::Value, row);
        if (pn == QLatin1String("Pn82F.0")) {
            double v = 0;
            sD_Len = Rec::ToNumber(text, v) ? static_cast<float>(v) : 0.0f;
        } else if (pn == QLatin1String("Pn82B") || pn == QLatin1String("Pn82C") ||
                   pn == QLatin1String("Pn82D")) {
            qint16 v = 0;
            if (!Rec::ToInt16(text, v))
                v = 0;
            (pn == QLatin1String("Pn82B") ? iN1 : pn == QLatin1String("Pn82C") ? iN2 : iRes) = v;
        }
    }
}

// On success the owner holds the new A and B, ready for SetEGR. On failure it keeps the last
// accepted pair, so SetEGR should be called only after a true result.
bool frmMechanicalSystem::IsGearRatioWithinRange(QString& strError) {
    // The values start at 0 because GetResolutionAndRatioValues writes only those whose rows it
    // finds.
    float measure = 0;
    qint16 n1 = 0, n2 = 0, res = 0;
    GetResolutionAndRatioValues(measure, n1, n2, res);
    if (m_owner.IsGearRatioValid(measure, n1, n2, res, strError)) {
        strError.clear();
        return true;
    }
    strError += "\rGear Ratio is not valid!  Please modify values.";
    return false;
}

// Takes the same cell values, including a pending entry, as the ratio check. The two limits are
// meant to be used only when the result is true.
bool frmMechanicalSystem::GetResolutionRange(qint16& iLow, qint16& iHigh, QString& strError) {
    float measure = 0;
    qint16 n1 = 0, n2 = 0, res = 0;
    GetResolutionAndRatioValues(measure, n1, n2, res);
    if (m_owner.GetResolutionRange(measure, n1, n2, res, iLow, iHigh, strError)) {
        strError.clear();
        return true;
    }
    strError += "\rGear Ratio is not valid!  Please modify values.";
    return false;
}

// Copies the owner's accepted ratio into the table. A row is written and marked only if its text
// differs, so repeated calls do not mark an unchanged ratio for download.
void frmMechanicalSystem::SetEGR() {
    const QString a = QString::number(m_owner.A_Value());
    const QString b = QString::number(m_owner.B_Value());
    for (int row = 1; row <= m_vsFG->rows(); ++row) {
        const QString pn = pnOf(row);
        if (!isGearRatioPn(pn))
            continue;
        const QString& value = pn == QLatin1String("Pn203") ? a : b;
        if (cell(Col::Value, row) != value) {
            setCell(Col::Value, row, value);
            markRow(row);
            // On the first load, writing the ratio is part of filling the window and must not lead
            // to a confirmation question later.
            if (blnNotFirstLoad)
                setEGRDirty(true);
        }
    }
    // Compares with the last committed state instead of just clearing the box. Switching to
    // another system and back, with the same A and B as before, ticks it again.
    SetEGRCommitted(m_cmbSystem->currentIndex() == intOldIndex && m_owner.A_Value() == lngOld_A &&
                    m_owner.B_Value() == lngOld_B);
}

void frmMechanicalSystem::SetCommittedSystem() {
    // With nothing chosen in the list the owner's code is kept. For a stored code of 7 the old
    // index becomes 7, which no list position equals, so whichever system is chosen next counts as
    // a change.
    intOldIndex = static_cast<qint16>(m_cmbSystem->currentIndex() >= 0 ? m_cmbSystem->currentIndex()
                                                                       : m_owner.SelectedSystem());
    double v = 0;
    lngOld_B = Rec::ToNumber(cell(Col::Value, rowOf("Pn202")), v) ? static_cast<qint32>(v) : 0;
    lngOld_A = Rec::ToNumber(cell(Col::Value, rowOf("Pn203")), v) ? static_cast<qint32>(v) : 0;
}

void frmMechanicalSystem::SetEGRCommitted(bool bState) {
    m_chkEGRCommitted->setChecked(bState);
}

// Shows what the controller itself holds, which can differ from the A and B rows of the table.
// "Offline" stands for every case without a number: no connection, a failed read or an unreadable
// text.
void frmMechanicalSystem::LoadCurrentEGR() {
    const Session* session = sessionOf(m_owner);
    clsPL2Pelta2* device = session && session->IsOnline() ? session->Pelta2() : nullptr;
    const auto read = [device](const char* number, QLabel* label) {
        QString value;
        double v = 0;
        // The order of the tests matters: without a device the first one stops the call, and the
        // text is converted only after a successful read.
        if (device && device->GetParameter(QString::fromLatin1(number), value) == Result::Success &&
            Rec::ToNumber(value, v))
            label->setText(QString::number(static_cast<qint64>(v)));
        else
            label->setText("Offline");
    };
    read("202", m_lblEGR_B);
    read("203", m_lblEGR_A);
}

// ---- record writers -------------------------------------------------------------------------------

void frmMechanicalSystem::UpdateCheckSum(int row) {
    BlockMatrix* t = table();
    if (!t)
        return;
    // The table does not yet hold the entry being checked, so its row and text are passed along.
    // In other cases row 0 and an empty text are passed and the stored cells count.
    if (Rec::UpdateCheckSum(*t, row == m_editRow ? row : 0, row == m_editRow ? m_editText : QString()))
        setIsDirty(true);
}

void frmMechanicalSystem::UpdateSystem() {
    BlockMatrix* t = table();
    const int index = m_cmbSystem->currentIndex();
    if (!t || index < 0)
        return;
    Rec::SystemChange change;
    // The old index and the first-load flag go in, and `change` comes back saying whether this is
    // a real change of system and whether the over-travel values must follow.
    if (Rec::UpdateSystem(*t, index, intOldIndex, blnNotFirstLoad, change))
        setIsDirty(true);
    // The keys are in the order of the system list. An index beyond them gives an empty key rather
    // than an access out of range.
    m_pictureKey = QStringList{"Leadscrew", "BeltDrive", "Feeder", "RotaryTable", "OtherSystem"}.value(index);
    m_pcbSystem->setPixmap(systemPicture(m_pictureKey));
    m_owner.setSelectedSystem(index);
    if (change.systemDirty) {
        setSystemDirty(true);
        setNotCommitted(true);
        SetApplyButton();
    }
    if (change.needUpdateOverTravel)
        setNeedUpdateOverTravel(true);
}

void frmMechanicalSystem::UpdateEncoder() {
    BlockMatrix* t = table();
    const int index = m_cmbEncoder->currentIndex();
    if (!t || index < 0)
        return;
    // Goes in as the present count and is updated by the call. The result is then stored in both
    // the window and the owner, which must agree.
    qint32 count = EncoderCount();
    if (Rec::UpdateEncoder(*t, index, count))
        setIsDirty(true);
    setEncoderCount(count);
    m_owner.setEncoderCount(count);
    // Set even when the same position is chosen again. Form_Load also passes through here and
    // settles the flag afterwards.
    setNotCommitted(true);
    SetApplyButton();
}

void frmMechanicalSystem::UpdateValuesWithResolution() {
    BlockMatrix* t = table();
    if (!t)
        return;
    const int measureRow = rowOf("Pn82F.0");
    // Kept for comparison, since the call below may rewrite the measure. Only a text that really
    // changed needs a new checksum and ratio.
    const QString before = cell(Col::Value, measureRow);
    Rec::UpdateValuesWithResolution(*t, Resolution());
    // A measure shown with fewer decimals is the measure from now on: the record follows it.
    if (measureRow && cell(Col::Value, measureRow) != before)
        afterCorrection();
}

// Renews the checksum and, if the ratio is in range, the A and B rows after a value was changed by
// a check instead of by typing. Outside an edit m_editRow is 0 and only stored cells count.
void frmMechanicalSystem::afterCorrection() {
    UpdateCheckSum(m_editRow);
    QString ignored;
    if (IsGearRatioWithinRange(ignored))
        SetEGR();
}

void frmMechanicalSystem::resolutionCorrected() {
    // A resolution put right by a check is a new resolution like a typed one: the values are shown
    // with it, the project takes it over, and accepting the change passes it on.
    const int row = rowOf("Pn82D");
    markRow(row);
    // When the resolution itself is being edited, the grid will store the pending text last. If 5
    // was typed and corrected to 3, the text must become 3 or the correction would be overwritten.
    if (row == m_editRow)
        m_editText = QString::number(Resolution());
    Rec::UpdateValuesWithResolution(*table(), Resolution());
    // Must follow the rewriting of the values, because the checksum and the ratio have to match
    // the texts now in the table.
    afterCorrection();
    setIsDirty(true);
    setNotCommitted(true);
    SetApplyButton();
    setResolutionDirty(true);
    setNeedUpdateOverTravel(true);
    // Form_Load resets most of the flags set above when it ends, so the correction is remembered
    // separately for its last steps.
    if (m_loading)
        m_loadCorrected = true;
    // Sent last, when the table, the ratio and the flags are complete, because the owner takes the
    // window's units over in response.
    emit mechanicalEvents().MechanicalSystemUnitsChanged(false);
}

/*
 * Shows the owner's parameter table in a grid, lets the user edit cells of the Value column, and
 * reports acceptance through events. Form_Load binds the table and builds the entry rules first,
 * because the later steps read ids, limits and row counts from that table; they then size the
 * columns, mark locked rows, hide option rows and fit the window. An edit is steered by the
 * callbacks set in the constructor and by two overridden hooks, refusedOutright and
 * checkedInUserUnits. Grid rows count from 1, and the table's columns are numbered one higher than
 * the grid's.
 */
#include "editor/frmEditor.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "editor/clsPL2Editor.h"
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
#include "shared/UnitConversion.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Window geometry in the designer's twips. Heights follow the outer window height of the
// design; the frame around the client area takes NonClient of it.
constexpr int NonClient = 285;
constexpr int ClientWidth = 9510;
constexpr int MinimumHeight = 1875;
constexpr int LoadHeight = 7305;
constexpr int GridLeft = 120;
constexpr int GridTop = 120;
constexpr int GridWidth = 9255;
// Outer-height share not given to the grid. After NonClient, 1095 - 285 = 810 twips remain for the
// margins, separator and buttons.
constexpr int GridHeightAllowance = 1095;
constexpr int ButtonHeight = 330;

// Both texts are tails: toolTip is appended to a description and messageTail to "Parameter " plus
// the id, so each brings its own leading colon or space.
struct LockRule {
    QStringList ids;
    const char* toolTip;
    const char* messageTail;
};

// The first rule that lists the id wins, so the named windows take precedence over the general
// unchangeable list. That list is fetched once, when the static array is first built.
const LockRule& lockRule(const QString& pn) {
    static const LockRule rules[] = {
        {{"Pn202", "Pn203"},
         ": Value can only be modified by changing values within the Mechanical System window",
         " can only be modified by changing values within the 'Mechanical System' window!"},
        {{"Pn408"},
         ": Value can only be modified in Gain Tuning tool window",
         " can only be modified with 'Gain Tuning' window!"},
        {clsPL2Editor::UnchangeablePns(), ": Value cannot be modified by Quindalore",
         " cannot be modified by Quindalore!"},
    };
    // An empty id list means "not locked"; isLockedId relies on exactly that. Being static, it can
    // be returned by reference.
    static const LockRule none{{}, "", ""};
    for (const LockRule& rule : rules)
        if (rule.ids.contains(pn))
            return rule;
    return none;
}

bool isLockedId(const QString& pn) {
    return !lockRule(pn).ids.isEmpty();
}

const QColor LockedText(255, 0, 0);

} // namespace

frmEditor::frmEditor(std::unique_ptr<EditorWindowOwner> owner, QWidget* parent)
    : ParameterGridDialog("frmEditor", HelpContextId, parent), m_owner(std::move(owner)) {
    WindowHelp::setTopic(*this, HelpContextId);
    setWindowTitle("Parameters Editor");

    // Mouse presses in an item view arrive at its viewport, so the filter has to sit there and not
    // on the grid itself.
    m_vsFG->viewport()->installEventFilter(this);

    m_frame1 = makeSeparator(this, "Frame1");

    m_cmdOK = makeButton(this, "cmdOK", "&OK");
    m_cmdCancel = makeButton(this, "cmdCancel", "&Cancel");
    m_cmdApply = makeButton(this, "cmdApply", "&Apply");
    m_cmdHelp = makeButton(this, "cmdHelp", "&Help");

    setFixedWidth(twips(ClientWidth));
    setMinimumHeight(twips(MinimumHeight - NonClient));

    // The grid calls back with its own coordinates. The lock is looked up at each call, so the
    // marks DisableCells sets later take effect without connecting anything again.
    m_vsFG->setEditable([this](int row, int col) { return col == ValueColumn && !isRowLocked(row); });
    // List choices are stored in one cell, separated by '|': "A|B|C" becomes three items. An empty
    // list tells the grid that the cell is not a list cell.
    m_vsFG->setListProvider([this](int row, int col) {
        return col == ValueColumn && isListRow(row)
                   ? cell(ParameterColumn::ListItem, row).split(QLatin1Char('|'))
                   : QStringList();
    });
    connect(m_vsFG, &BlockMatrixGrid::EnterCell, this, &frmEditor::SetGridProperties);
    // A failed attempt to edit is answered with the reason only for locked Value cells; attempts
    // in the other columns stay silent.
    connect(m_vsFG, &BlockMatrixGrid::ReadOnlyEditAttempt, this, [this](int row, int col) {
        if (col == ValueColumn && isRowLocked(row))
            ErrorReporter::guarded("frmEditor.vsFG_StartEdit", [this, row] { ShowLockMessage(row); });
    });
    connect(m_vsFG, &BlockMatrixGrid::CellClicked, this, [this](int row, int col) {
        // A click on the cell that was already current enters it again; a click that moved the
        // current cell was answered when it entered.
        if (m_vsFG->cellIndex(row, col) == m_currentBeforePress)
            SetGridProperties(row, col);
        // A click beside the Value column moved the current cell there; it shows selected too.
        m_vsFG->selectionModel()->select(m_vsFG->currentIndex(), QItemSelectionModel::ClearAndSelect);
    });

    connect(m_cmdOK, &QPushButton::clicked, this, &frmEditor::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmEditor::cmdCancel_Click);
    connect(m_cmdApply, &QPushButton::clicked, this, &frmEditor::cmdApply_Click);
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmEditor::cmdHelp_Click);

    // Button row and separator as designed; their tops follow the height (layoutControls).
    m_cmdOK->setGeometry(twips(120), 0, twips(1215), twips(ButtonHeight));
    m_cmdCancel->setGeometry(twips(1440), 0, twips(1215), twips(ButtonHeight));
    m_cmdApply->setGeometry(twips(2760), 0, twips(1215), twips(ButtonHeight));
    m_cmdHelp->setGeometry(twips(8040), 0, twips(1335), twips(ButtonHeight));
    for (QPushButton* b : {m_cmdOK, m_cmdCancel, m_cmdApply, m_cmdHelp})
        b->resize(qMax(b->width(), b->sizeHint().width()), qMax(b->height(), b->sizeHint().height()));
    resize(twips(ClientWidth), twips(LoadHeight - NonClient));
}

// Without an open project the factor is 1.0, which leaves numbers unscaled. Distance leaves the
// switch and shares the final return, so a value outside the three kinds would get the distance
// factor too.
double frmEditor::factorOf(UnitKind kind) const {
    const clsPL2Project* project = m_owner->project();
    if (!project)
        return 1.0;
    switch (kind) {
    case UnitKind::Speed:
        return project->ConversionForSpeed();
    case UnitKind::Acceleration:
        return project->ConversionForAcceleration();
    case UnitKind::Distance:
        break;
    }
    return project->ConversionForDistance();
}

// ---- loading and showing --------------------------------------------------------------------

void frmEditor::Form_Load() {
    // Must precede LoadFlexGrid, which hands this copy to the entry rules.
    m_nibbles = m_owner->NibbleData();
    // ResizeForm adds to the current height, so each loading has to start from the designed one;
    // otherwise the window would get taller with each load.
    resize(width(), twips(LoadHeight - NonClient));
    // A hidden window gets its resize event only when shown; the layout must follow now.
    layoutControls(height());
    LoadFlexGrid();
    InitFlexGrid();
    DisableCells();
    HideOptionRows();
    ResizeForm();
}

// Binds the grid and the rules to the same table. The check comes before either is touched, so a
// missing table leaves the earlier binding and rules in place. The rules receive callbacks instead
// of fixed factors, so a factor is taken from the project at the moment they ask for it.
void frmEditor::LoadFlexGrid() {
    BlockMatrix* table = m_owner->LoadFromProject();
    if (!table)
        throw RuntimeError(91, "frmEditor.LoadFlexGrid", "The parameter table is not loaded.");
    m_vsFG->bind(table);
    m_rules = EditorEntryRules(
        table, m_nibbles, [this](UnitKind kind) { return factorOf(kind); },
        [this](qint32 counts, UnitKind kind) { return m_owner->ConvertCountsToUnitsPublic(counts, kind); });
}

void frmEditor::InitFlexGrid() {
    static const int widths[] = {900, 600, 3900, 3000, 960, 960, 960, 960, 960, 960, 960, 450};
    m_vsFG->setHeaderTexts({"Category", "Pn", "Description", "Value"});
    for (int col = 0; col < ParameterColumn::Count; ++col) {
        // The columns after Value stay hidden but are still needed: limits, units and list items
        // are read from the table through cell().
        m_vsFG->setColumnHidden(col, col > ValueColumn);
        m_vsFG->gridModel()->setColumnAlignment(col, Qt::AlignLeft | Qt::AlignVCenter);
        m_vsFG->setColumnWidth(col, twips(widths[col]));
    }
    // Short design widths grow so that ids and categories show whole at the default font.
    for (int col = 0; col <= 1; ++col) {
        m_vsFG->resizeColumnToContents(col);
        m_vsFG->setColumnWidth(col, qMax(m_vsFG->columnWidth(col), twips(widths[col])));
    }
    m_vsFG->horizontalHeader()->setStretchLastSection(false);
    // The window grows beyond its design width when a description (with the units activation
    // adds) or a value (any item of a list) would not show whole at the font in use, within the
    // screen. Past the screen the description gives way first; the grid's tool tip shows a text
    // it cuts short.
    m_vsFG->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Interactive);
    // Value and description are measured separately because they compete for the room that
    // remains. The description is measured with its units, although UpdateUnitsInDescription
    // writes them into the cells later.
    const int value = qMax(twips(widths[ValueColumn]), m_vsFG->widthToShowColumn(ValueColumn));
    const int description = qMax(
        twips(widths[2]), m_vsFG->widthToShowColumn(2, [this](int row) { return describedWithUnits(row); }));
    // All the width that neither description nor value can use: the first two columns, row header,
    // scroll bar and both frame edges.
    const int beside = m_vsFG->columnWidth(0) + m_vsFG->columnWidth(1) + m_vsFG->verticalHeader()->width() +
                       m_vsFG->verticalScrollBar()->sizeHint().width() + 2 * m_vsFG->frameWidth();
    // Passes on how far the wanted widths exceed the designed grid width; the result is the extra
    // width that layoutControls adds to the grid and separator.
    m_extraWidth = BlockMatrixGrid::growthWithinScreen(this, twips(ClientWidth), twips(NonClient),
                                                       beside + description + value - twips(GridWidth));
    setFixedWidth(twips(ClientWidth) + m_extraWidth);
    // Needs the new m_extraWidth, so it comes after it. A hidden window would not get its resize
    // event yet.
    layoutControls(height());
    // Value may take only what leaves the description its designed 3900. In twips, with 1800
    // beside and no extra width, the cap is 9255 - 1800 - 3900 = 3555; a value of 3000 fits and
    // the description gets 4455.
    m_vsFG->setColumnWidth(ValueColumn,
                           qMin(value, twips(GridWidth) + m_extraWidth - beside - twips(widths[2])));
    m_vsFG->setColumnWidth(2, twips(GridWidth) + m_extraWidth - beside - m_vsFG->columnWidth(ValueColumn));
    // Stretching comes last because a stretched section does not accept a width set by code; that
    // is also why the mode goes back to Interactive before measuring.
    m_vsFG->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    ColourHexRows();
}

// Rebuilds the lock marks from the ids in the table. The fill also resizes the vector, so marks
// from an earlier loading do not survive. m_locked counts from 0 and rows from 1, hence row - 1
// here and in isRowLocked.
void frmEditor::DisableCells() {
    m_locked.fill(false, m_vsFG->rows());
    const QColor lockedBack = QApplication::palette().color(QPalette::Light);
    for (int row = 1; row <= m_vsFG->rows(); ++row) {
        if (!isLockedId(cell(ParameterColumn::Pn, row)))
            continue;
        m_locked[row - 1] = true;
        m_vsFG->gridModel()->setCellBackColor(row, ValueColumn, lockedBack);
        m_vsFG->gridModel()->setCellForeColor(row, ValueColumn, LockedText);
    }
}

// Starts by showing every row, so a row hidden by an earlier loading returns when the window is
// loaded offline or with a device that has the new option version.
void frmEditor::HideOptionRows() {
    for (int row = 1; row <= m_vsFG->rows(); ++row)
        m_vsFG->setGridRowHidden(row, false);
    Session* session = m_owner->session();
    if (!session || !session->IsOnline())
        return;
    // One firmware question per loading; a version that cannot be read counts as old.
    clsPL2Pelta2* device = session->Pelta2();
    // A missing device object falls through to the hiding below, just like an old version.
    if (device && device->IsOptionVersionNew())
        return;
    int hidden = 0;
    // Searches from the last row upwards and stops once two rows are hidden.
    for (int row = m_vsFG->rows(); row >= 1 && hidden < 2; --row) {
        const QString pn = cell(ParameterColumn::Pn, row);
        if (pn == QLatin1String("Pn833") || pn == QLatin1String("Pn834")) {
            m_vsFG->setGridRowHidden(row, true);
            ++hidden;
        }
    }
}

// Fits the height around the grid as it stands. It uses gaps of 150 where layoutControls uses 120,
// so the result is taller than before: a client height of 7020 twips gives a grid of 6210 and a
// new height of 120 + 6210 + 150 + 150 + 330 + 165 = 7125. The closing layout then enlarges the
// grid to 6315.
void frmEditor::ResizeForm() {
    const int separatorTop = m_vsFG->y() + m_vsFG->height() + twips(150);
    const int buttonTop = separatorTop + twips(150);
    resize(width(), buttonTop + twips(ButtonHeight) + twips(450 - NonClient));
    layoutControls(height());
}

void frmEditor::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutControls(height());
}

// Places the controls from top to bottom for the given height. At 7020 twips the grid is 6210
// high, the separator lies at 6450 and the buttons at 6570. The lower bound of 0 keeps the grid
// from a negative height when less than 810 is available.
void frmEditor::layoutControls(int clientHeight) {
    // The window keeps its width; the grid takes the height and the buttons follow it.
    const int gridHeight = qMax(0, clientHeight - twips(GridHeightAllowance - NonClient));
    m_vsFG->setGeometry(twips(GridLeft), twips(GridTop), twips(GridWidth) + m_extraWidth, gridHeight);
    const int separatorTop = m_vsFG->y() + gridHeight + twips(120);
    m_frame1->setGeometry(0, separatorTop, twips(9600) + m_extraWidth, twips(30));
    const int buttonTop = separatorTop + twips(120);
    for (QPushButton* b : {m_cmdOK, m_cmdCancel, m_cmdApply})
        b->move(b->x(), buttonTop);
    // Help stays at the right edge.
    m_cmdHelp->move(twips(8040) + m_extraWidth, buttonTop);
}

QString frmEditor::describedWithUnits(int row) const {
    return MainModule::DescribedWithProjectUnits(m_owner->project(), cell(ParameterColumn::Description, row),
                                                 cell(ParameterColumn::Units, row));
}

void frmEditor::UpdateUnitsInDescription() {
    for (int row = 1; row <= m_vsFG->rows(); ++row) {
        const QString described = describedWithUnits(row);
        // Writes only texts that differ, so unchanged rows cause no cell update.
        if (described != cell(ParameterColumn::Description, row))
            m_vsFG->setCellText(row, ParameterColumn::Description - 1, described);
    }
}

// ---- the grid -------------------------------------------------------------------------------

bool frmEditor::eventFilter(QObject* watched, QEvent* event) {
    // The press is seen here before the grid moves its current cell, so this holds the old one.
    // CellClicked compares against it to tell a repeated click from a move.
    if (watched == m_vsFG->viewport() && event->type() == QEvent::MouseButtonPress)
        m_currentBeforePress = m_vsFG->currentIndex();
    return QDialog::eventFilter(watched, event);
}

// Sends the current cell back to the Value column of the same row. Entering that column does
// nothing further, which ends the chain if the move raises EnterCell again.
void frmEditor::SetGridProperties(int row, int col) {
    ErrorReporter::guarded("frmEditor.vsFG_EnterCell", [this, row, col] {
        // Only the Value column takes the current cell. Moving onto a locked row says nothing;
        // trying to change it does (ReadOnlyEditAttempt).
        if (col != ValueColumn)
            m_vsFG->setCurrentCell(row, ValueColumn);
    });
}

void frmEditor::ShowLockMessage(int row) {
    const QString pn = cell(ParameterColumn::Pn, row);
    MsgBox("Parameter " + pn + QString::fromLatin1(lockRule(pn).messageTail), vb::vbInformation);
}

// The order of the tests matters: a locked row names its reason whatever its type, list rows have
// no limits to show, and hex rows show their limits as stored. What remains is converted to user
// units.
QString frmEditor::toolTipFor(int row) const {
    const QString description = cell(ParameterColumn::Description, row);
    if (isRowLocked(row))
        return description + QString::fromLatin1(lockRule(cell(ParameterColumn::Pn, row)).toolTip);
    if (isListRow(row))
        return description;
    if (m_rules.isHexRow(row))
        return description + ": Minimum value is " + cell(ParameterColumn::Min, row) + "; Maximum value is " +
               cell(ParameterColumn::Max, row);
    return description + ": Minimum value is " + m_rules.GetUserUnitValue(row, ParameterColumn::Min) +
           "; Maximum value is " + m_rules.GetUserUnitValue(row, ParameterColumn::Max);
}

// Pn800 and Pn802 accept only the second item of their list: with "A|B|C", only B passes. True
// means the entry was refused and reported here; false leaves it to the other checks. If the list
// has fewer than two items, value(1) gives an empty string instead of failing.
bool frmEditor::refusedOutright(int row, const QString& entry) {
    const QString pn = cell(ParameterColumn::Pn, row);
    const QStringList items = cell(ParameterColumn::ListItem, row).split(QLatin1Char('|'));
    if (pn == QLatin1String("Pn800") && entry != items.value(1)) {
        m_vsFG->refuse("Existing version functions only with RS422+Echo Back!\rValue has been restored!",
                       vb::vbExclamation, Restore::Previous);
        return true;
    }
    if (pn == QLatin1String("Pn802") && entry != items.value(1)) {
        m_vsFG->refuse("Existing version functions only with OK=Answer is back!\rValue has been restored!",
                       vb::vbExclamation, Restore::Previous);
        return true;
    }
    return false;
}

// The return value says whether this parameter is entered in user units at all; the verdict on the
// entry is in ok. kind is set only when unitKindOf succeeds, so it must not be read before that.
bool frmEditor::checkedInUserUnits(int row, QString& entry, QString& message, Restore& restore, bool& ok) {
    UnitKind kind;
    if (!EditorEntryRules::unitKindOf(cell(ParameterColumn::Pn, row), kind))
        return false;
    ok = m_rules.IsFloatDataValid(row, entry, message, &restore);
    // Shown as the device gets it, in whole device units.
    if (ok && m_owner->project()) {
        // The scale comes from the project, but the number of decimals is the window's own, so
        // resolution is replaced before the conversion.
        UnitConversion::UnitScale scale = UnitConversion::UnitScale::of(*m_owner->project());
        scale.resolution = Resolution();
        entry = UnitConversion::shownAsSent(entry, kind, scale);
    } else if (ok) {
        // Without a project there is no scale to convert with; the entry is only brought to the
        // chosen decimals.
        entry = Utility::utility()->ChangeIndividualResolution(entry, Resolution());
    }
    return true;
}

// ---- buttons --------------------------------------------------------------------------------

void frmEditor::cmdOK_Click() {
    // Listeners hear of the acceptance first; the uncommitted mark is cleared before Unload, so
    // the window closes with nothing pending.
    emit events().ChangeAccepted();
    setNotCommitted(false);
    Unload();
}

void frmEditor::cmdApply_Click() {
    emit events().ChangeAccepted();
    setNotCommitted(false);
    // Comes after the mark is cleared, so the button is set for the committed state. Unlike OK,
    // the window stays open.
    SetApplyButton();
}

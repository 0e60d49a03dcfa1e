#include "groups/frmProperties.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowHelp.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"
#include "shared/ParameterGroup.h"
#include "shared/UnitConversion.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace PC = ParameterColumn;

namespace {

// Window geometry in the designer's twips. Outer heights include NonClient twips of caption and
// border around the client area that this widget is.
constexpr int NonClient = 255;
constexpr int ClientWidth = 6510;
constexpr int MinimumFormHeight = 1875;
constexpr int GridLeft = 120;
constexpr int GridTop = 120;
constexpr int GridWidth = 6255;
constexpr int GridHeightAllowance = 1095;
constexpr int ControlGap = 120;
constexpr int BottomMargin = 150;
constexpr int ButtonHeight = 330;
constexpr int RowHeight = 240;
constexpr int HomingRows = 7;

const QColor LockedText(255, 0, 0);
const QColor EnabledBack(0xFF, 0xFF, 0xFF);
const QColor EnabledText(0, 0, 0);

/// The 3-D highlight colour that marks a disabled row.
QColor disabledBack() {
    return QApplication::palette().color(QPalette::Light);
}

/// The items of a "|"-joined choice list; a trailing "|" ends the list without an empty item.
QStringList splitItems(const QString& list) {
    if (list.isEmpty())
        return {};
    QStringList items = list.split(QLatin1Char('|'));
    if (list.endsWith(QLatin1Char('|')))
        items.removeLast();
    return items;
}

} // namespace

frmProperties::frmProperties(ParameterGroup& owner, clsPL2Project& project, QWidget* parent)
    : DocumentWindow(
          QStringLiteral("frmProperties"),
          [&project]() -> DocumentHost& { return project.session().Documents(); }, parent),
      m_owner(owner), m_project(project) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_vsFG = new BlockMatrixGrid(this);
    m_vsFG->setObjectName(QStringLiteral("vsFG"));
    m_vsFG->verticalHeader()->hide();
    m_vsFG->setWordWrap(false);
    m_vsFG->installEventFilter(this);

    m_frame1 = new QFrame(this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setFrameShape(QFrame::HLine);
    m_frame1->setFrameShadow(QFrame::Sunken);

    const auto button = [this](const char* name, const char* text, int left, int width) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setGeometry(twips(left), 0, twips(width), twips(ButtonHeight));
        b->resize(qMax(b->width(), b->sizeHint().width()), qMax(b->height(), b->sizeHint().height()));
        return b;
    };
    m_cmdOK = button("cmdOK", "&OK", 120, 1215);
    m_cmdCancel = button("cmdCancel", "&Cancel", 1440, 1215);
    m_cmdApply = button("cmdApply", "&Apply", 2760, 1215);
    m_cmdHelp = button("cmdHelp", "&Help", 5040, 1335);

    m_vsFG->setEditable([this](int row, int col) { return col == ValueColumn && !isValueLocked(row); });
    m_vsFG->setListProvider([this](int row, int col) {
        return col == ValueColumn && isListRow(row) ? splitItems(cell(PC::ListItem, row)) : QStringList();
    });
    m_vsFG->setValidator(
        [this](int row, int col, QString& entry, const QString&) { return ValidateEdit(row, col, entry); });
    m_vsFG->setToolTipProvider([this](int row, int) { return toolTipFor(row); });
    m_vsFG->setEditMove([this](int row, int, bool backward) {
        // Shift+Tab goes up one row (none from the first); Tab down one, always in the Value column.
        const int target = backward ? row - 1 : row + 1;
        if (target >= 1 && target <= m_vsFG->rows())
            m_vsFG->setCurrentCell(target, ValueColumn);
    });
    connect(m_vsFG, &BlockMatrixGrid::CellChanged, this, [this](int row) {
        ErrorReporter::guarded(QStringLiteral("frmProperties.vsFG_AfterEdit"), [this, row] {
            setIsDirty(true);
            m_vsFG->gridModel()->setCellText(row, PC::Dirty - 1, QStringLiteral("1"));
            setNotCommitted(true);
            SetApplyButton();
            AfterEdit(row);
        });
    });
    connect(m_vsFG, &BlockMatrixGrid::EnterCell, this,
            [this](int row, int col) { SetGridProperties(row, col, false); });
    connect(m_vsFG, &BlockMatrixGrid::CellClicked, this,
            [this](int row, int col) { SetGridProperties(row, col, true); });
    connect(m_vsFG, &BlockMatrixGrid::EditTextChanged, this, [this](int row, int, const QString& text) {
        // The homing rows follow the method while it is being chosen.
        if (FormType().toLower() == QLatin1String("homing") && cell(PC::Pn, row) == QLatin1String("Pn823"))
            UpdateHomingGrid(text);
    });
    connect(m_vsFG->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // A method chosen but not entered (Escape) leaves the rows as the stored method has them.
        if (isLoaded() && FormType().toLower() == QLatin1String("homing"))
            UpdateHomingGrid(GetPnValueFromGrid(QStringLiteral("Pn823")));
    });

    connect(m_cmdOK, &QPushButton::clicked, this, &frmProperties::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmProperties::cmdCancel_Click);
    connect(m_cmdApply, &QPushButton::clicked, this, &frmProperties::cmdApply_Click);
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmProperties::cmdHelp_Click);

    setFixedWidth(twips(ClientWidth));
    resize(twips(ClientWidth), twips(3555));
}

frmProperties::~frmProperties() {
    WindowList::remove(this);
}

bool frmProperties::docked() const {
    return documents().frame(*this) != this;
}

QString frmProperties::cell(int column, int row) const {
    const BlockMatrix* table = m_vsFG->gridModel()->matrix();
    return table ? table->value(column, row) : QString();
}

bool frmProperties::isListRow(int row) const {
    bool ok = false;
    const int listId = cell(PC::ListID, row).trimmed().toInt(&ok);
    return ok && listId != 0;
}

bool frmProperties::isValueLocked(int row) const {
    return m_vsFG->gridModel()->cellForeColor(row, ValueColumn) == LockedText;
}

double frmProperties::factorOf(UnitKind kind) const {
    return UnitConversion::UnitScale::of(m_project).factor(kind);
}

qint32 frmProperties::helpTopic(const QString& formType) {
    const QString type = formType.toLower();
    if (type == QLatin1String("interface"))
        return 3;
    if (type == QLatin1String("flexibleio"))
        return 4;
    if (type == QLatin1String("overtravel"))
        return 5;
    if (type == QLatin1String("homing"))
        return 6;
    return 0;
}

frmProperties::TypeLayout frmProperties::layoutOf() const {
    const QString type = FormType().toLower();
    if (type == QLatin1String("interface"))
        return {1500, 3900, 0, 2115};
    if (type == QLatin1String("flexibleio"))
        return {2100, 3300, 2715, 6675};
    if (type == QLatin1String("overtravel"))
        return {3300, 2100, 0, 2835};
    if (type == QLatin1String("homing"))
        return {3600, 1800, 0, 3075};
    return {};
}

int frmProperties::gridPixels(int twipsValue) const {
    return qRound(twipsValue * m_rowScale / 15.0);
}

// ---- loading, showing, unloading ---------------------------------------------------------------

bool frmProperties::Load() {
    WindowHelp::setTopic(*this, helpTopic(FormType()));
    return loadWindow([this] {
        try {
            Form_Load();
            return true;
        } catch (const std::exception& e) {
            // The owner's Show_ answers false; the opener decides what the user is told.
            qCWarning(lcApp) << "frmProperties.Form_Load:" << e.what();
        }
        return false;
    });
}

void frmProperties::Show() {
    if (!isLoaded())
        return;
    if (docked()) {
        BringToFront();
        return;
    }
    dockWindow(DocumentHost::FrameButtons::CloseOnly);
    show();
    if (docked())
        documents().frame(*this)->adjustSize();
    applySizeLimits();
    documents().show(*this);
}

void frmProperties::Unload() {
    unloadWindow();
}

bool frmProperties::Form_QueryUnload() {
    // Closed other than by its buttons or its owner (the close box, the document area's close, the
    // project's close, the exit), the window does what Cancel does: changes not handed over go
    // only when the user agrees, and the group reads its rows back, so that the window shows what
    // the project holds when it opens again.
    return DiscardIfConfirmed();
}

void frmProperties::Form_Unload() {
    // The frame goes after the owner has heard of the close (the close event lets it go).
    markUnloaded();
    emit events().WindowClosed();
}

void frmProperties::BringToFront() {
    bringWindowToFront();
}

void frmProperties::Form_Load() {
    BlockMatrix* table = m_owner.LoadFromProject();
    if (!table)
        throw RuntimeError(91, QStringLiteral("frmProperties.LoadFlexGrid"),
                           QStringLiteral("The group's table is not loaded."));
    m_vsFG->bind(table);
    InitFlexGrid();
    LoadFlexGrid();
    ResizeForm();
}

void frmProperties::InitFlexGrid() {
    const TypeLayout type = layoutOf();
    m_vsFG->setHeaderTexts({QStringLiteral("Category"), QStringLiteral("Pn"), QStringLiteral("Description"),
                            QStringLiteral("Value")});
    for (int col = 0; col < PC::Count; ++col)
        m_vsFG->setColumnHidden(col, col == 0 || col > ValueColumn);
    m_vsFG->horizontalHeader()->setStretchLastSection(false);
    m_vsFG->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    // Rows are 240 twips, grown to the default font so that every text shows whole; the grid's
    // heights grow with them.
    const int rowHeight = qMax(twips(RowHeight), fontMetrics().height() + 6);
    m_rowScale = double(rowHeight) / (double(RowHeight) / 15.0);
    m_vsFG->verticalHeader()->setMinimumSectionSize(1);
    m_vsFG->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_vsFG->horizontalHeader()->setFixedHeight(rowHeight);

    // The id column grows to its texts; the description gives up what it takes, so the three
    // visible columns keep their 6000 twips.
    m_vsFG->setColumnWidth(1, twips(600));
    m_vsFG->resizeColumnToContents(1);
    const int idWidth = qMax(twips(600), m_vsFG->columnWidth(1));
    m_vsFG->setColumnWidth(1, idWidth);
    const int designedDescription = qMax(0, twips(type.descriptionWidth) - (idWidth - twips(600)));
    // A description wider than its designed column widens the column and the window instead of
    // being cut short: the user reads it to know what the value means.
    const int neededDescription =
        m_vsFG->widthToShowColumn(2, [this](int row) { return describedWithUnits(row); });
    // So does a value or a list's item (Homing Method's longest), beside its drop-down button.
    const int neededValue = m_vsFG->widthToShowColumn(ValueColumn);
    // Within the screen: past it the value column first gives the description the room its own
    // texts leave unused, and only then is the description cut.
    const int extraValue = BlockMatrixGrid::growthWithinScreen(this, twips(ClientWidth), twips(150),
                                                               neededValue - twips(type.valueWidth));
    const int wantedDescription = neededDescription - designedDescription;
    const int extraDescription = BlockMatrixGrid::growthWithinScreen(this, twips(ClientWidth) + extraValue,
                                                                     twips(150), wantedDescription);
    const int valueWidth = twips(type.valueWidth) + extraValue;
    const int givenByValue =
        std::clamp(wantedDescription - extraDescription, 0, qMax(0, valueWidth - neededValue));
    m_extraWidth = extraDescription + extraValue;
    m_vsFG->setColumnWidth(2, designedDescription + extraDescription + givenByValue);
    m_vsFG->setColumnWidth(3, valueWidth - givenByValue);
    setFixedWidth(twips(ClientWidth) + m_extraWidth);

    const int gridRows = m_owner.RowsInArray() + 1;
    const int gridHeight = type.gridHeight > 0 ? type.gridHeight : gridRows * RowHeight + 60;
    m_vsFG->setGeometry(twips(GridLeft), twips(GridTop), twips(GridWidth) + m_extraWidth,
                        gridPixels(gridHeight) + 2 * m_vsFG->frameWidth());
    m_vsFG->gridModel()->clearCellColors();
}

void frmProperties::LoadFlexGrid() {
    m_rules = EditorEntryRules(
        m_vsFG->gridModel()->matrix(), {}, [this](UnitKind kind) { return factorOf(kind); },
        [this](qint32 counts, UnitKind kind) {
            return UnitConversion::countsToUnits(counts, kind, UnitConversion::UnitScale::of(m_project));
        });
    for (int row = 1; row <= m_vsFG->rows(); ++row)
        m_vsFG->setGridRowHidden(row, false);
    if (FormType().toLower() == QLatin1String("homing"))
        UpdateHomingGrid(GetPnValueFromGrid(QStringLiteral("Pn823")));
    DisableBlankEntries();
}

void frmProperties::DisableBlankEntries() {
    for (int row = 1; row <= m_vsFG->rows(); ++row) {
        if (!cell(PC::Pn, row).isEmpty())
            continue;
        for (int col = 1; col <= ValueColumn; ++col)
            m_vsFG->gridModel()->setCellBackColor(row, col, disabledBack());
        m_vsFG->gridModel()->setCellForeColor(row, ValueColumn, LockedText);
    }
}

QString frmProperties::GetPnValueFromGrid(const QString& strPn) const {
    for (int row = 1; row <= m_vsFG->rows(); ++row)
        if (cell(PC::Pn, row) == strPn)
            return cell(PC::Value, row);
    return QString();
}

// ---- size ------------------------------------------------------------------------------------------

void frmProperties::ResizeForm() {
    // The window ends below the buttons that follow the grid of the loaded height.
    applySizeLimits();
    const int below = twips(ControlGap) * 2 + m_cmdOK->height() + twips(BottomMargin);
    resize(twips(ClientWidth) + m_extraWidth, m_vsFG->y() + m_vsFG->height() + below);
    m_loadedSize = size();
    layoutControls();
}

QSize frmProperties::sizeHint() const {
    return m_loadedSize.isValid() ? m_loadedSize : QWidget::sizeHint();
}

void frmProperties::applySizeLimits() {
    const int below = twips(ControlGap) * 2 + m_cmdOK->height() + twips(BottomMargin);
    const int fixed = twips(GridTop) + below + 2 * m_vsFG->frameWidth();
    const auto clientFor = [&](int formHeight) {
        return fixed + gridPixels(formHeight - GridHeightAllowance);
    };
    const int maximum = layoutOf().maximumFormHeight;
    setMinimumHeight(clientFor(MinimumFormHeight));
    setMaximumHeight(maximum > 0 ? qMax(clientFor(maximum), clientFor(MinimumFormHeight)) : QWIDGETSIZE_MAX);
    if (QWidget* f = documents().frame(*this); f != this) {
        const QSize frame = f->size() - size();
        f->setMinimumSize(minimumSize() + frame);
        f->setMaximumSize(maximumSize().width() + frame.width(), maximumHeight() == QWIDGETSIZE_MAX
                                                                     ? QWIDGETSIZE_MAX
                                                                     : maximumHeight() + frame.height());
    }
}

void frmProperties::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void frmProperties::layoutControls() {
    // The width stays; the grid takes the height and the separator and buttons follow it.
    const int below = twips(ControlGap) * 2 + m_cmdOK->height() + twips(BottomMargin);
    const int gridHeight = qMax(0, height() - twips(GridTop) - below);
    m_vsFG->setGeometry(twips(GridLeft), twips(GridTop), twips(GridWidth) + m_extraWidth, gridHeight);
    const int frameTop = m_vsFG->y() + gridHeight + twips(ControlGap);
    m_frame1->setGeometry(0, frameTop, twips(6600) + m_extraWidth, twips(30));
    const int buttonTop = frameTop + twips(ControlGap);
    for (QPushButton* b : {m_cmdOK, m_cmdCancel, m_cmdApply, m_cmdHelp})
        b->move(b->x(), buttonTop);
}

// ---- activation ------------------------------------------------------------------------------------

void frmProperties::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (isLoaded() && !docked())
        ErrorReporter::guarded(QStringLiteral("frmProperties.Form_Activate"), [this] { Form_Activate(); });
}

void frmProperties::Form_Activate() {
    SetApplyButton();
    UpdateUnitsInDescription();
    m_project.session().UpdateEditIconToolButtons();
    setResolution(m_project.Resolution());
}

void frmProperties::SetApplyButton() {
    m_cmdApply->setEnabled(NotCommitted());
}

// ---- the owner's calls -------------------------------------------------------------------------------

void frmProperties::PostUpload() {
    setIsDirty(false);
    setNotCommitted(true);
    if (isLoaded()) {
        SetApplyButton();
        m_vsFG->refresh();
    }
}

void frmProperties::PostUploadCommitted() {
    setNotCommitted(false);
    if (isLoaded())
        SetApplyButton();
}

void frmProperties::RefreshGrid() {
    m_vsFG->refresh();
}

void frmProperties::ReplaceValueInCell(qint16 iRow, const QString& strValue) {
    if (isLoaded())
        m_vsFG->setCellText(iRow, ValueColumn, strValue);
}

void frmProperties::setValueColors(int row, bool enabled) {
    m_vsFG->gridModel()->setCellBackColor(row, ValueColumn, enabled ? EnabledBack : disabledBack());
    m_vsFG->gridModel()->setCellForeColor(row, ValueColumn, enabled ? EnabledText : LockedText);
}

void frmProperties::UpdateHomingGrid(const QString& strMode) {
    const QString mode = strMode.toLower();
    const bool noReturn = mode == QLatin1String("no zero point return");
    const bool both = mode == QLatin1String("dec and c-phase");
    const bool oneSignal = mode == QLatin1String("dec only") || mode == QLatin1String("c-phase only");
    if (!noReturn && !both && !oneSignal)
        return;
    const int last = qMin(HomingRows, m_vsFG->rows());
    for (int row = 1; row <= last; ++row) {
        const QString pn = cell(PC::Pn, row);
        // The method row itself, and a blank row, keep what they have.
        if (pn == QLatin1String("Pn823") || pn.isEmpty())
            continue;
        if (noReturn) {
            if (pn != QLatin1String("Pn81D"))
                setValueColors(row, false);
        } else if (both) {
            setValueColors(row, true);
        } else {
            setValueColors(row, pn != QLatin1String("Pn825"));
        }
    }
}

void frmProperties::UpdateFlexibleIOGrid() {
    try {
        const bool online = m_project.session().IsOnline();
        clsPL2Pelta2* device = m_project.session().Pelta2();
        const bool newFirmware = online && device && device->IsOptionVersionNew();
        for (int row = 1; row <= m_vsFG->rows(); ++row) {
            const QString pn = cell(PC::Pn, row);
            if (pn == QLatin1String("Pn833") || pn == QLatin1String("Pn834"))
                m_vsFG->setGridRowHidden(row, online && !newFirmware);
        }
    } catch (...) {
        // The rows keep their state.
    }
}

QString frmProperties::describedWithUnits(int row) const {
    return MainModule::DescribedWithProjectUnits(&m_project, cell(PC::Description, row),
                                                 cell(PC::Units, row));
}

void frmProperties::UpdateUnitsInDescription() {
    for (int row = 1; row <= m_vsFG->rows(); ++row) {
        const QString described = describedWithUnits(row);
        if (described != cell(PC::Description, row))
            m_vsFG->setCellText(row, PC::Description - 1, described);
    }
}

// ---- the grid ----------------------------------------------------------------------------------------

bool frmProperties::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_vsFG && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backtab ||
            (key->key() == Qt::Key_Tab && key->modifiers().testFlag(Qt::ShiftModifier))) {
            const int row = m_vsFG->currentGridRow();
            if (row > 1)
                m_vsFG->setCurrentCell(row - 1, ValueColumn);
            m_vsFG->viewport()->update();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmProperties::SetGridProperties(int row, int col, bool clicked) {
    ErrorReporter::guarded(QStringLiteral("frmProperties.vsFG_EnterCell"), [this, row, col, clicked] {
        if (col != ValueColumn) {
            // The cursor always stands in the Value column.
            if (row >= 1)
                m_vsFG->setCurrentCell(row, ValueColumn);
            return;
        }
        // A click on a numeric value opens its editor at once; a list row offers its drop-down
        // when edited. Moving with the keyboard leaves the editor closed, so the arrow keys keep
        // moving between rows (typing opens it).
        if (clicked && row >= 1 && !isValueLocked(row) && !isListRow(row))
            m_vsFG->edit(m_vsFG->cellIndex(row, ValueColumn));
    });
}

QString frmProperties::toolTipFor(int row) const {
    if (row < 1 || row > m_vsFG->rows() || cell(PC::Pn, row).isEmpty())
        return QString();
    const QString description = cell(PC::Description, row);
    if (isListRow(row))
        return description;
    return description + QStringLiteral(": Minimum value is ") + m_rules.GetUserUnitValue(row, PC::Min) +
           QStringLiteral("; Maximum value is ") + m_rules.GetUserUnitValue(row, PC::Max);
}

bool frmProperties::ValidateEdit(int row, int col, QString& entry) {
    if (col != ValueColumn)
        return false;
    // An empty entry is refused without a message of its own; the checks below may still show one.
    bool accepted = !entry.isEmpty();
    const bool ran = ErrorReporter::guarded(QStringLiteral("frmProperties.vsFG_ValidateEdit"), [&] {
        if (!isListRow(row)) {
            QString message;
            Restore restore = Restore::KeepText;
            if (!m_rules.IsFloatDataValid(row, entry, message, &restore)) {
                m_vsFG->refuse(message, vb::vbOKOnly | vb::vbExclamation, restore);
                accepted = false;
                return;
            }
            // A distance or speed shows what the device gets for it, in whole device units.
            UnitKind kind;
            UnitConversion::UnitScale scale = UnitConversion::UnitScale::of(m_project);
            scale.resolution = Resolution();
            entry = EditorEntryRules::unitKindOf(cell(PC::Pn, row), kind)
                        ? UnitConversion::shownAsSent(entry, kind, scale)
                        : Utility::utility()->ChangeIndividualResolution(entry, Resolution());
            return;
        }
        const QString pn = cell(PC::Pn, row);
        const qsizetype position = splitItems(cell(PC::ListItem, row)).indexOf(entry);
        if (pn == QLatin1String("Pn800") && position != 1) {
            m_vsFG->refuse(QStringLiteral("Existing version functions only with RS422 + Echoback (RS232 + "
                                          "Echoback)!\rValue has been restored!"),
                           vb::vbOKOnly | vb::vbExclamation, Restore::Previous);
            accepted = false;
        } else if (pn == QLatin1String("Pn802") && position != 1) {
            m_vsFG->refuse(
                QStringLiteral("Existing version functions only with OK=Answer is back!\rValue has "
                               "been restored!"),
                vb::vbOKOnly | vb::vbExclamation, Restore::Previous);
            accepted = false;
        }
    });
    return ran && accepted;
}

void frmProperties::AfterEdit(int row) {
    const QString pn = cell(PC::Pn, row);
    if (pn == QLatin1String("Pn80C") || pn == QLatin1String("Pn80D"))
        emit events().PropertiesOverTravelChanged();
}

// ---- buttons -----------------------------------------------------------------------------------------

void frmProperties::cmdOK_Click() {
    ErrorReporter::guarded(QStringLiteral("frmProperties.cmdOK_Click"), [this] {
        emit events().ChangeAccepted();
        setNotCommitted(false);
        Unload();
    });
}

void frmProperties::cmdApply_Click() {
    ErrorReporter::guarded(QStringLiteral("frmProperties.cmdApply_Click"), [this] {
        emit events().ChangeAccepted();
        setNotCommitted(false);
        SetApplyButton();
    });
}

void frmProperties::cmdCancel_Click() {
    ErrorReporter::guarded(QStringLiteral("frmProperties.cmdCancel_Click"), [this] {
        if (DiscardIfConfirmed())
            Unload();
    });
}

void frmProperties::DiscardChanges() {
    // A text still in the cell editor was never entered; closing the editor must not enter it
    // into the rows read back.
    if (QWidget* editor = m_vsFG->openEditor())
        emit m_vsFG->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    emit events().ChangeCanceled();
    setNotCommitted(false);
    setIsDirty(false);
    if (isLoaded()) {
        SetApplyButton();
        // The group has read its rows back; the grid must not show the dropped values.
        m_vsFG->refresh();
    }
}

void frmProperties::cmdHelp_Click() {
    ErrorReporter::guarded(QStringLiteral("frmProperties.cmdHelp_Click"), [this] {
        Utility::help()->LaunchQX410HelpFile(helpTopic(FormType()),
                                             static_cast<qint32>(m_cmdHelp->effectiveWinId()));
    });
}

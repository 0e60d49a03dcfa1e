/*
 * Runs the grid that both parameter windows share. A typed entry passes ValidateEdit before it
 * lands in the owner's table, and CellChanged then marks the row and the window and enables Apply.
 * The owner's calls after an upload set the same flags but touch the widgets only while the window
 * is loaded. The constructor makes the grid alone, so the window built on this class must make its
 * Apply and Help buttons before the methods using them run.
 */
#include "editor/ParameterGridDialog.h"

#include "device/Session.h"
#include "editor/EditorWindow.h"
#include "editor/TuningWindow.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/UtilityBinding.h"
#include "project/clsPL2Project.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"

#include <QFrame>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>

template <class Contract>
ParameterGridDialog<Contract>::ParameterGridDialog(const char* typeName, int helpContextId, QWidget* parent)
    : ModalToolDialog<Contract>(typeName, parent), m_helpContextId(helpContextId) {
    m_vsFG = new BlockMatrixGrid(this);
    m_vsFG->setObjectName("vsFG");
    m_vsFG->verticalHeader()->hide();
    m_vsFG->setWordWrap(false);
    m_vsFG->setSelectable([](int, int col) { return col == ValueColumn; });
    m_vsFG->setValidator([this](int row, int col, QString& entry, const QString& oldText) {
        return ValidateEdit(row, col, entry, oldText);
    });
    m_vsFG->setToolTipProvider([this](int row, int) { return toolTipFor(row); });
    m_vsFG->setEditMove([this](int row, int, bool backward) {
        // Shift+Tab goes up one row (none from the first); Tab down one, always in the Value column.
        const int target = backward ? row - 1 : row + 1;
        // A target outside the data rows leaves the current cell where it is, so Tab on the last
        // row does not wrap round.
        if (target >= 1 && target <= m_vsFG->rows())
            m_vsFG->setCurrentCell(target, ValueColumn);
    });
    QObject::connect(m_vsFG, &BlockMatrixGrid::CellChanged, this, [this](int row) { CellChanged(row); });
}

template <class Contract>
QPushButton* ParameterGridDialog<Contract>::makeButton(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the grid
    // could then press one of them.
    b->setAutoDefault(false);
    return b;
}

template <class Contract>
QFrame* ParameterGridDialog<Contract>::makeSeparator(QWidget* parent, const char* name) {
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

template <class Contract> void ParameterGridDialog<Contract>::ColourHexRows() {
    static const QColor HexText(0, 0, 255);
    // Cleared first, because a row that was hexadecimal under earlier rules would otherwise stay
    // blue.
    m_vsFG->gridModel()->clearCellColors();
    for (int row = 1; row <= m_vsFG->rows(); ++row)
        if (m_rules.isHexRow(row))
            m_vsFG->gridModel()->setCellForeColor(row, ValueColumn, HexText);
}

template <class Contract> QString ParameterGridDialog<Contract>::cell(int column, int row) const {
    const BlockMatrix* table = m_vsFG->gridModel()->matrix();
    // The grid has no matrix until one is bound to it; cells read as empty until then.
    return table ? table->value(column, row) : QString();
}

template <class Contract>
void ParameterGridDialog<Contract>::setCell(int column, int row, const QString& text) {
    // Matrix columns count from 1 and grid columns from 0, so matrix column 4 is grid column 3.
    // Rows count alike in both.
    m_vsFG->gridModel()->setCellText(row, column - 1, text);
}

template <class Contract> bool ParameterGridDialog<Contract>::isListRow(int row) const {
    bool ok = false;
    const int listId = cell(ParameterColumn::ListID, row).trimmed().toInt(&ok);
    // An empty cell, a text that is no number and 0 all mean that the row has no choice list.
    return ok && listId != 0;
}

// ---- loading and showing --------------------------------------------------------------------

template <class Contract> QWidget* ParameterGridDialog<Contract>::shownOver() const {
    const Session* owner = session();
    return owner ? owner->dialogParent() : nullptr;
}

template <class Contract> void ParameterGridDialog<Contract>::Form_Activate() {
    SetApplyButton();
    UpdateUnitsInDescription();
    if (const clsPL2Project* shown = project())
        this->setResolution(shown->Resolution());
}

template <class Contract> void ParameterGridDialog<Contract>::SetApplyButton() {
    m_cmdApply->setEnabled(this->NotCommitted());
}

// ---- the owner's calls ----------------------------------------------------------------------

template <class Contract> void ParameterGridDialog<Contract>::PostUpload() {
    // The flags are set for an unloaded window as well, since Form_Activate derives the Apply
    // button from them at the next showing.
    this->setIsDirty(false);
    this->setNotCommitted(true);
    if (this->isLoaded()) {
        SetApplyButton();
        m_vsFG->refresh();
    }
}

template <class Contract> void ParameterGridDialog<Contract>::PostUploadCommitted() {
    this->setNotCommitted(false);
    if (this->isLoaded())
        SetApplyButton();
}

template <class Contract> void ParameterGridDialog<Contract>::RefreshGrid() {
    if (this->isLoaded())
        m_vsFG->refresh();
}

template <class Contract>
void ParameterGridDialog<Contract>::ReplaceValueInCell(qint16 row, const QString& value) {
    if (this->isLoaded())
        setCell(ParameterColumn::Value, row, value);
}

// ---- the grid -------------------------------------------------------------------------------

template <class Contract>
bool ParameterGridDialog<Contract>::ValidateEdit(int row, int col, QString& entry, const QString& oldText) {
    // An empty entry is turned down without a message.
    if (col != ValueColumn || entry.isEmpty())
        return false;
    // Becomes true as the very last step, so each early return below leaves the entry refused.
    bool valid = false;
    ErrorReporter::guarded(this->objectName() + QStringLiteral(".vsFG_ValidateEdit"), [&] {
        if (refusedOutright(row, entry))
            return;
        // Entries of a row with a choice list skip the limit checks altogether.
        if (!isListRow(row)) {
            QString message;
            Restore restore = Restore::KeepText;
            bool ok = false;
            // Hex rows are settled first. The hook then takes rows entered in user units, setting
            // `ok` itself, and whatever it declines is checked as an integer.
            if (m_rules.isHexRow(row)) {
                ok = m_rules.IsHexDataValid(row, entry, oldText, message);
            } else if (!checkedInUserUnits(row, entry, message, restore, ok)) {
                ok = m_rules.IsLongDataValid(row, entry, message, &restore);
                // The table gets plain digits, without blanks or the locale's group separators: an
                // accepted "1,000" under an English locale is stored as 1000.
                if (ok)
                    entry = QString::number(qint32(QLocale().toDouble(entry.trimmed())));
            }
            if (!ok) {
                m_vsFG->refuse(message, vb::vbExclamation, restore);
                return;
            }
        }
        valid = true;
    });
    return valid;
}

template <class Contract> void ParameterGridDialog<Contract>::CellChanged(int row) {
    this->setIsDirty(true);
    // The Dirty cell is what the parameter editor's save looks at to mark the row's record for
    // download.
    setCell(ParameterColumn::Dirty, row, QStringLiteral("1"));
    this->setNotCommitted(true);
    SetApplyButton();
}

// ---- buttons --------------------------------------------------------------------------------

template <class Contract> void ParameterGridDialog<Contract>::cmdCancel_Click() {
    if (this->DiscardIfConfirmed())
        this->Unload();
}

template <class Contract> void ParameterGridDialog<Contract>::DiscardChanges() {
    // The owner reads its table back from the project, which drops the edits.
    emit this->events().ChangeCanceled();
    this->setNotCommitted(false);
}

template <class Contract> void ParameterGridDialog<Contract>::cmdHelp_Click() {
    ErrorReporter::guarded(this->objectName() + QStringLiteral(".cmdHelp_Click"), [this] {
        // effectiveWinId gives the handle of the nearest native window; winId would force the
        // button to become a native window of its own.
        Utility::help()->LaunchQX410HelpFile(m_helpContextId,
                                             static_cast<qint32>(m_cmdHelp->effectiveWinId()));
    });
}

// The member bodies stand in this source file, so a window with another contract needs its own
// line here, or its link fails.
template class ParameterGridDialog<EditorWindow>;
template class ParameterGridDialog<TuningWindow>;

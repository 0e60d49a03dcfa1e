#pragma once

#include "shared/BlockMatrix.h"
#include "shared/Refusal.h"

#include <QString>
#include <QStringList>
#include <cstdint>

/// The rules a step of the index table must meet in its window: the check of each typed cell
/// before the grid takes it, the completion and reference checks of Apply and OK, the completion
/// of steps that lack only their move data, the set of known labels with the Next list, and the
/// renaming of Next references when a label changes.
///
/// Columns are the window's grid columns (1 Label .. 9 Next, 10 Dirty; grid column c shows table
/// column c + 1); rows are table rows 1..128 (step = row - 1). The rules read and write the table
/// they are given, in place. They show nothing: a refusal comes back as the message text, whose
/// lines are joined by a carriage return.
class IndexRowRules {
public:
    enum GridColumn : int {
        Step = 0,
        Label = 1,
        Position = 2,
        Speed = 3,
        RDST = 4,
        RSPD = 5,
        POut = 6,
        Event = 7,
        Loop = 8,
        Next = 9,
        Dirty = 10,
    };

    /// Device limits in counts and the project's factors and decimals the user-unit ranges follow.
    struct Units {
        std::int32_t maximum = 99999999;
        std::int32_t minimumPosition = -99999999;
        std::int32_t minimumSpeed = 1;
        double distanceFactor = 1;
        double speedFactor = 1;
        qint16 resolution = 0;
    };

    explicit IndexRowRules(BlockMatrix* table = nullptr);

    void setTable(BlockMatrix* table) { m_table = table; }
    void setUnits(const Units& units) { m_units = units; }
    const Units& units() const { return m_units; }

    /// The check of a typed cell: trims `text`, rewrites a number into the project's form (Speed,
    /// RDST, RSPD with the resolution's decimals, Loop without leading zeros, Position distances
    /// and Event timers likewise). An empty text passes unchecked. False with `message` for a
    /// refused entry; `restore`, when given, says whether the message restores the previous value
    /// (a Speed, RDST or RSPD out of range) or leaves the text for correction.
    bool ValidateEdit(int row, int col, QString& text, QString& message, Restore* restore = nullptr) const;
    /// Speed, RDST or RSPD `value` inside its column's user-unit range (both ends included).
    bool WithinAllowableRange(const QString& value, QString& error, int col) const;

    /// Position, Speed, RDST, RSPD, POut, Event, Loop and Next all hold text.
    bool IsRowComplete(int row) const;
    /// POut, Event, Loop and Next hold text: the step lacks at most its move data.
    bool IsRowCompleteMinus(int row) const;
    /// Fills an empty Position or RDST with "-" and an empty Speed or RSPD with 1 at `digits`
    /// decimals; the download mark is left alone.
    void AutoFillNoDistance(int row, qint16 digits);

    /// Starts the set of known labels afresh, holding "END" alone.
    void resetLabels();
    bool InLabelCollection(const QString& label) const { return m_labels.contains(label); }
    const QStringList& labels() const { return m_labels; }

    /// Apply's completion check over every step, completing steps that lack only move data (at
    /// `autoFillDigits` decimals) and registering the labels of complete steps. Stops at the
    /// first labelled incomplete step with its message.
    bool AreRowsComplete(QString& message, qint16 autoFillDigits);
    /// No label is carried by two steps (a Next naming it would reach the first alone); false with
    /// the message naming the label and both steps for the first that is.
    bool AreLabelsUnique(QString& message) const;
    /// Every Next names "END" or a known label that some step still carries; stops at the first
    /// that does not, with its message.
    bool AreNextsValid(QString& message) const;

    /// The Next drop-down after an accepted edit of `row`: "END" and every label in row order.
    /// Registers the row's label when the row is complete.
    QStringList GetNewNextComboList(int row);
    /// After the label of `row` changed from `oldLabel`: every Next that named the old label
    /// names the new one (and is emptied when the label was cleared). No-op for an empty old label.
    /// Returns the rows whose Next changed.
    QList<int> ChangeExistingLabelReferences(int row, const QString& oldLabel);

    /// The Position text the position dialog's result makes (choice 0..5); any other choice (a
    /// cancelled dialog) keeps `previous`.
    static QString UpdateCellPosition(int choice, const QString& distance, const QString& previous);

    /// Forms of a typed Position, POut or Event cell; false when the text does not fit. A Position
    /// distance or an Event timer is rewritten into its stored form.
    bool checkPositionText(QString& text, QString& message) const;
    static bool checkPOutText(const QString& text, QString& message);
    static bool checkEventText(QString& text, QString& message);

    /// The range message of a value outside `lower`..`upper` (user units), as the cell checks and
    /// the position dialog word it.
    static QString rangeMessage(const QString& value, double lower, double upper, qint16 digits);

private:
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    void registerLabel(const QString& label);
    bool checkNumber(QString& text, QString& message, int col, const char* numericMessage,
                     Restore* restore) const;

    BlockMatrix* m_table;
    Units m_units;
    QStringList m_labels;
};

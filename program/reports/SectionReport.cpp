/*
 * Turns the project's tables into rows of cell texts for the sections of a printed report.
 * makeSectionReport picks the class for a slot, and ActiveReport_ReportStart lets that class fill
 * arTemp through readRows and sets the row cursor i. Detail_Format then hands out one row per call
 * until it returns false. Some sections put the project's units into their column captions inside
 * readRows, so captions are final only after the start.
 */
#include "reports/SectionReport.h"

#include "project/clsPL2Project.h"
#include "shared/Columns.h"

#include <cmath>
#include <optional>

namespace {

namespace P = ParameterColumn;

// The two numbers of a column are its left edge and width in twips, and each column starts where
// the one before ends: 1080 + 4320 = 5400, 5400 + 2430 = 7830. The last value is the table column
// the cell is read from. Changing one width means moving the columns after it.
QList<ReportColumn> parameterColumns() {
    return {
        {QStringLiteral("Label3"), QStringLiteral("Number"), 90, 990, QStringLiteral("Field1"), P::Pn},
        {QStringLiteral("Label4"), QStringLiteral("Description"), 1080, 4320, QStringLiteral("Field2"),
         P::Description},
        {QStringLiteral("lblValue"), QStringLiteral("Value"), 5400, 2430, QStringLiteral("Field3"), P::Value},
        {QStringLiteral("Label5"), QStringLiteral("Units"), 7830, 1530, QStringLiteral("Field4"), P::Units}};
}

// Without a Units column, Value takes over its room: 2430 + 1530 = 3960, so both layouts end at
// 9360.
QList<ReportColumn> groupColumns() {
    return {{QStringLiteral("Label3"), QStringLiteral("Number"), 90, 990, QStringLiteral("Field1"), P::Pn},
            {QStringLiteral("Label4"), QStringLiteral("Description"), 1080, 4320, QStringLiteral("Field2"),
             P::Description},
            {QStringLiteral("lblValue"), QStringLiteral("Value"), 5400, 3960, QStringLiteral("Field3"),
             P::Value}};
}

// Fields printed in the font chosen for the report's language; FieldFont gives the others Arial.
// The names must match those in the column lists.
const QStringList kParameterValueFields = {QStringLiteral("Field2"), QStringLiteral("Field3"),
                                           QStringLiteral("Field4")};
const QStringList kGroupValueFields = {QStringLiteral("Field2"), QStringLiteral("Field3")};

// A missing item gives a default table, so callers need no null check of their own before reading.
BlockMatrix tableOf(const ProjectItem* item) {
    return item ? item->GetBlockMatrix() : BlockMatrix();
}

/// A section over one parameter table, printed as it is; unit words replaced when asked.
class ParameterTableSection : public SectionReport {
public:
    /// The section of `kind`'s table; a table in user units gets a Units column with the
    /// project's unit texts.
    ParameterTableSection(ChildKind kind, bool units)
        : SectionReport(
              QStringLiteral("rptPL2") + QLatin1String(ChildKinds::row(kind).reportName),
              QLatin1String(ChildKinds::row(kind).reportTitle), units ? parameterColumns() : groupColumns(),
              units ? kParameterValueFields : kGroupValueFields, units ? QList<int>{7830} : QList<int>{}),
          m_kind(kind), m_units(units) {}

private:
    void readRows(const ReportContext& context) override {
        // The cast gives null when the child is not a ProjectItem, and tableOf turns that into a
        // default table.
        arTemp = tableOf(qobject_cast<const ProjectItem*>(context.project->child(m_kind)));
        if (m_units)
            replaceUnitWords(*context.project);
    }
    ChildKind m_kind;
    // True when the layout has a Units column; the unit words are then replaced after the table is
    // read.
    bool m_units;
};

// Prints a selection of the Editor's table: the rows whose number is in TuningParameters, in the
// order of the Editor's table and not of that list.
class rptPL2Tuning : public SectionReport {
public:
    rptPL2Tuning()
        : SectionReport(QStringLiteral("rptPL2Tuning"), QStringLiteral("Gain Tuning Parameters"),
                        parameterColumns(), kParameterValueFields) {}

private:
    void readRows(const ReportContext& context) override {
        const BlockMatrix source = tableOf(context.project->Editor());
        // Keeps the source's full width although four columns are copied, so the ParameterColumn
        // numbers stay valid in arTemp.
        arTemp = BlockMatrix(source.Columns(), 0);
        for (int r = 1; r <= source.Rows(); ++r) {
            if (!TuningParameters().contains(source.cell(P::Pn, r)))
                continue;
            const int row = arTemp.Rows() + 1;
            // Adds one row at a time, which relies on resize keeping the rows already copied.
            arTemp.resize(source.Columns(), row);
            for (int c : {int(P::Pn), int(P::Description), int(P::Value), int(P::Units)})
                arTemp.setCell(c, row, source.cell(c, r));
        }
    }
};

// Builds its table from the report context instead of a project table. The base class calls
// readRows only when a project is set, so without one this section prints no rows either.
class rptPL2Communications : public SectionReport {
public:
    rptPL2Communications()
        : SectionReport(QStringLiteral("rptPL2Communications"), QStringLiteral("Communications Settings"),
                        {{QStringLiteral("Label3"), QStringLiteral("Description"), 90, 4500,
                          QStringLiteral("Field1"), P::Description},
                         {QStringLiteral("Label4"), QStringLiteral("Value"), 4590, 4770,
                          QStringLiteral("Field2"), P::Value}},
                        {QStringLiteral("Field1"), QStringLiteral("Field2")}) {}

private:
    void readRows(const ReportContext& context) override {
        arTemp = BlockMatrix(P::Count, 4);
        // Any echo value other than 0 prints Yes. The port is counted from 0 in the context, so 2
        // prints as COM port 3.
        const QString rows[4][2] = {
            {QStringLiteral("Echo"), context.echo != 0 ? QStringLiteral("Yes") : QStringLiteral("No")},
            {QStringLiteral("Baud Rate"), QString::number(context.baudRate)},
            {QStringLiteral("COM Port"), QString::number(context.com + 1)},
            {QStringLiteral("Axis"), context.axis},
        };
        // The array counts from 0 and the table from 1, hence r + 1 below.
        for (int r = 0; r < 4; ++r) {
            arTemp.setCell(P::Description, r + 1, rows[r][0]);
            arTemp.setCell(P::Value, r + 1, rows[r][1]);
        }
    }
};

// Its list of value fields is empty, so both columns print in Arial whatever the language. The Row
// ID column has source 0, which makes Detail_Format print a row number instead of a table cell.
class rptPL2Jog : public SectionReport {
public:
    rptPL2Jog()
        : SectionReport(
              QStringLiteral("rptPL2Jog"), QStringLiteral("Jog Table"),
              {{QStringLiteral("Label3"), QStringLiteral("Row ID"), 90, 990, QStringLiteral("Field1"), 0},
               {QStringLiteral("lblSpeed"), QStringLiteral("Speed"), 1080, 8325, QStringLiteral("Field2"),
                JogColumn::Speed}},
              {}) {}

private:
    void readRows(const ReportContext& context) override {
        // Set at each start, so a changed project unit shows in the next report.
        setColumnCaption(QStringLiteral("lblSpeed"),
                         QStringLiteral("Speed (") + context.project->SpeedUnits() + QStringLiteral(")"));
        arTemp = tableOf(context.project->Jog());
    }
};

// Borrows the value fields of the group layout: both limits are in Field2 and Field3 and follow
// the language font, while the row number in Field1 stays in Arial.
class rptPL2Zone : public SectionReport {
public:
    rptPL2Zone()
        : SectionReport(
              QStringLiteral("rptPL2Zone"), QStringLiteral("Zone Table"),
              {{QStringLiteral("Label3"), QStringLiteral("Row ID"), 90, 990, QStringLiteral("Field1"), 0},
               {QStringLiteral("lblLower"), QStringLiteral("Lower Limit"), 1080, 4185,
                QStringLiteral("Field2"), ZoneColumn::Lower},
               {QStringLiteral("lblUpper"), QStringLiteral("Upper Limit"), 5220, 4140,
                QStringLiteral("Field3"), ZoneColumn::Upper}},
              kGroupValueFields) {}

private:
    void readRows(const ReportContext& context) override {
        // With mm as the distance unit the captions read "Lower Limit (mm)" and "Upper Limit
        // (mm)".
        const QString unit = QStringLiteral(" (") + context.project->DistanceUnits() + QStringLiteral(")");
        setColumnCaption(QStringLiteral("lblLower"), QStringLiteral("Lower Limit") + unit);
        setColumnCaption(QStringLiteral("lblUpper"), QStringLiteral("Upper Limit") + unit);
        arTemp = tableOf(context.project->Zone());
    }
};

// Only the Label and Next columns, Field2 and Field10, use the language font; the columns between
// them print in Arial. The medium boundaries repeat the left edges of the columns from Speed
// (2880) to Next (8010), so moving one of those columns means changing its boundary too.
class rptPL2Index : public SectionReport {
public:
    rptPL2Index()
        : SectionReport(
              QStringLiteral("rptPL2Index"), QStringLiteral("Index Table"),
              {{QStringLiteral("Label3"), QStringLiteral("Step"), 90, 360, QStringLiteral("Field1"), 0},
               {QStringLiteral("Label4"), QStringLiteral("Label"), 450, 1350, QStringLiteral("Field2"),
                IndexColumn::Label},
               {QStringLiteral("lblPosition"), QStringLiteral("Position"), 1800, 1080,
                QStringLiteral("Field3"), IndexColumn::Position},
               {QStringLiteral("lblSpeed"), QStringLiteral("Speed"), 2880, 1080, QStringLiteral("Field4"),
                IndexColumn::Speed},
               {QStringLiteral("lblRDST"), QStringLiteral("RDST"), 3960, 1080, QStringLiteral("Field5"),
                IndexColumn::RDST},
               {QStringLiteral("lblRSPD"), QStringLiteral("RSPD"), 5040, 1080, QStringLiteral("Field6"),
                IndexColumn::RSPD},
               {QStringLiteral("Label8"), QStringLiteral("POut"), 6120, 630, QStringLiteral("Field7"),
                IndexColumn::POut},
               {QStringLiteral("Label9"), QStringLiteral("Event"), 6750, 810, QStringLiteral("Field8"),
                IndexColumn::Event},
               {QStringLiteral("Label10"), QStringLiteral("Loop"), 7560, 450, QStringLiteral("Field9"),
                IndexColumn::Loop},
               {QStringLiteral("Label11"), QStringLiteral("Next"), 8010, 1350, QStringLiteral("Field10"),
                IndexColumn::Next}},
              {QStringLiteral("Field2"), QStringLiteral("Field10")},
              {2880, 3960, 5040, 6120, 6750, 7560, 8010}) {}

private:
    void readRows(const ReportContext& context) override {
        arTemp = tableOf(context.project->Position());
        const QString d = context.project->DistanceUnits();
        // "mm/sec" prints as "mm/s" to fit the column; a speed per minute keeps its unit whole
        // ("in/min"), since "in/m" reads as per metre.
        const QString speed = context.project->SpeedUnits();
        // "mm/sec" has six characters and keeps four. A text shorter than two becomes empty,
        // because left() with a negative length would return it whole.
        const QString s = speed.endsWith(QLatin1String("/min")) ? speed
                          : speed.size() < 2                    ? QString()
                                                                : speed.left(speed.size() - 2);
        setColumnCaption(QStringLiteral("lblPosition"),
                         QStringLiteral("Position(") + d + QStringLiteral(")"));
        setColumnCaption(QStringLiteral("lblSpeed"), QStringLiteral("Speed(") + s + QStringLiteral(")"));
        setColumnCaption(QStringLiteral("lblRDST"), QStringLiteral("RDST(") + d + QStringLiteral(")"));
        setColumnCaption(QStringLiteral("lblRSPD"), QStringLiteral("RSPD(") + s + QStringLiteral(")"));
    }
};

// Rebuilds the item's table for reading: some rows are dropped, some lose their number, two stored
// indexes are turned into a name and a count, and two rows are moved to the top.
class rptPL2MechanicalSystem : public SectionReport {
public:
    rptPL2MechanicalSystem()
        : SectionReport(QStringLiteral("rptPL2MechanicalSystem"),
                        QStringLiteral("Mechanical System Settings"), parameterColumns(),
                        kParameterValueFields, {7830}) {}

private:
    void readRows(const ReportContext& context) override {
        const MechanicalSystemItem* mech = context.project->MechanicalSystem();
        const BlockMatrix source = tableOf(mech);
        const int iUBound = source.Columns();
        arTemp = BlockMatrix(iUBound, 0);
        // Compared as whole texts, so "Pn82E" is dropped while "Pn82E.0" to "Pn82E.3" are still
        // printed as rows of their own.
        static const QStringList storedOnly = {QStringLiteral("Pn829"), QStringLiteral("Pn82A"),
                                               QStringLiteral("Pn82E"), QStringLiteral("Pn82F"),
                                               QStringLiteral("Pn830")};
        // These rows print their description and value with no number. "Pn82E.2" and "Pn82E.3"
        // need no entry here, because their branches below do not set the number.
        static const QStringList unnumbered = {QStringLiteral("Pn82B"),   QStringLiteral("Pn82C"),
                                               QStringLiteral("Pn82D"),   QStringLiteral("Pn82E.0"),
                                               QStringLiteral("Pn82E.1"), QStringLiteral("Pn82F.0")};
        for (int j = 1; j <= source.Rows(); ++j) {
            const QString pn = source.cell(P::Pn, j);
            if (storedOnly.contains(pn))
                continue;
            const int row = arTemp.Rows() + 1;
            arTemp.resize(iUBound, row);
            arTemp.setCell(P::Description, row, source.cell(P::Description, j));
            arTemp.setCell(P::Units, row, source.cell(P::Units, j));
            const QString value = source.cell(P::Value, j);
            // The table stores an index here and the report prints the system's name for it; a
            // text that indexOf cannot read leaves the value blank.
            if (pn == QLatin1String("Pn82E.2")) {
                const auto index = indexOf(value);
                arTemp.setCell(P::Value, row, index ? mech->GetMechanicalSystemFromIndex(*index) : QString());
            } else if (pn == QLatin1String("Pn82E.3")) {
                // A damaged cell prints no count rather than the count of a guessed encoder.
                const auto index = indexOf(value);
                arTemp.setCell(P::Value, row,
                               index ? QString::number(mech->GetEncoderCountFromIndex(*index)) : QString());
            } else {
                arTemp.setCell(P::Value, row, value);
                if (!unnumbered.contains(pn))
                    arTemp.setCell(P::Pn, row, pn);
            }
        }
        replaceUnitWords(*context.project);
        // The order of these two calls matters, as each puts its row first. From A, Encoder Count,
        // System the first gives Encoder Count, A, System and the second System, Encoder Count, A.
        MoveToFrontOfBlockMatrixByDescription(QStringLiteral("Encoder Count"));
        MoveToFrontOfBlockMatrixByDescription(QStringLiteral("System"));
    }

    /// The stored index as a whole number (rounded as the device rounds a half: to even).
    static std::optional<qint16> indexOf(const QString& text) {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        // The range is tested before rounding, so 32767.4 is refused although it would round to
        // 32767. Within it, 2.5 gives 2 and 3.5 gives 4.
        if (!ok || v < -32768 || v > 32767)
            return std::nullopt;
        return static_cast<qint16>(std::nearbyint(v));
    }

    // Moves the first row with this description, in upper or lower case, to row 1 and keeps the
    // order of the others. Without a match the table stays as it is.
    void MoveToFrontOfBlockMatrixByDescription(const QString& strDesc) {
        int r = 0;
        for (int k = 1; k <= arTemp.Rows(); ++k) {
            if (arTemp.cell(P::Description, k).toLower() == strDesc.toLower()) {
                r = k;
                break;
            }
        }
        if (r == 0)
            return;
        // Saved first, because the shift overwrites row r. The loop runs upwards from r - 1 so
        // that each row is copied before it is replaced: for r = 3, row 2 goes to 3, then row 1 to
        // 2.
        const QVector<QString> kept = arTemp.rowCells(r);
        for (int k = r - 1; k >= 1; --k)
            arTemp.setRowCells(k + 1, arTemp.rowCells(k));
        arTemp.setRowCells(1, kept);
    }
};

} // namespace

// Stores the layout only; there are no rows to print until ActiveReport_ReportStart has run.
SectionReport::SectionReport(QString name, QString title, QList<ReportColumn> columns,
                             QStringList valueFields, QList<int> mediumBoundaries)
    : m_name(std::move(name)), m_title(std::move(title)), m_columns(std::move(columns)),
      m_valueFields(std::move(valueFields)), m_mediumBoundaries(std::move(mediumBoundaries)) {}

// Meaningful after the start, which is where the language sets the value font.
QString SectionReport::FieldFont(const QString& field) const {
    return m_valueFields.contains(field) ? m_valueFont : QStringLiteral("Arial");
}

// Goes by the field name alone, so Field2 is slightly larger in every section, whatever column it
// holds.
double SectionReport::FieldPointSize(const QString& field) {
    return field == QLatin1String("Field2") ? 8.25 : 8.0;
}

// The match is exact and case-sensitive, so a number written "Pn10a" would not be found.
const QStringList& SectionReport::TuningParameters() {
    static const QStringList ids = {
        QStringLiteral("Pn100"), QStringLiteral("Pn101"), QStringLiteral("Pn102"), QStringLiteral("Pn103"),
        QStringLiteral("Pn107"), QStringLiteral("Pn108"), QStringLiteral("Pn109"), QStringLiteral("Pn10A"),
        QStringLiteral("Pn110"), QStringLiteral("Pn401"), QStringLiteral("Pn408"), QStringLiteral("Pn409")};
    return ids;
}

void SectionReport::ActiveReport_ReportStart(const ReportContext& context) {
    // Any other language code leaves the value font as it was.
    if (context.language == 1)
        m_valueFont = QStringLiteral("Symbol");
    else if (context.language == 2)
        m_valueFont = QStringLiteral("Arial");
    // Emptied first, so a start without a project prints nothing instead of the rows of an earlier
    // run.
    arTemp = BlockMatrix();
    if (context.project)
        readRows(context);
    // Table rows count from 1. Starting again rereads the table and rewinds to its first row.
    i = 1;
}

bool SectionReport::Detail_Format(QStringList& cells) {
    // Cleared before the end test, so the caller gets no stale cells with the final false.
    cells.clear();
    if (i > arTemp.Rows())
        return false;
    // Source 0 stands for the row number counted from 0: the first row, i = 1, prints "0".
    for (const ReportColumn& c : m_columns)
        cells << (c.source == 0 ? QString::number(i - 1) : arTemp.value(c.source, i));
    ++i;
    return true;
}

// Finds the column by its label, which stays the same, so a caption can be replaced again at the
// next start. An unknown label changes nothing.
void SectionReport::setColumnCaption(const QString& label, const QString& caption) {
    for (ReportColumn& c : m_columns)
        if (c.label == label)
            c.caption = caption;
}

void SectionReport::replaceUnitWords(const clsPL2Project& project) {
    // A table too narrow to have a Units column is left alone.
    if (arTemp.Columns() < P::Units)
        return;
    for (int r = 1; r <= arTemp.Rows(); ++r) {
        // The whole cell must be one of the three words, in any case: "Speed" is replaced, while a
        // real unit such as "rpm" stays.
        const QString w = arTemp.cell(P::Units, r).toLower();
        if (w == QLatin1String("distance"))
            arTemp.setCell(P::Units, r, project.DistanceUnits());
        else if (w == QLatin1String("speed"))
            arTemp.setCell(P::Units, r, project.SpeedUnits());
        else if (w == QLatin1String("acceleration"))
            arTemp.setCell(P::Units, r, project.AccelerationUnits());
    }
}

// Slot 0 has no ChildKind because its settings come from the context. A slot that belongs to no
// kind gives nullptr, so callers must test the result.
std::unique_ptr<SectionReport> makeSectionReport(int slot) {
    if (slot == 0)
        return std::make_unique<rptPL2Communications>();
    ChildKind kind{};
    if (!ChildKinds::byReportCategory(slot, kind))
        return nullptr;
    // The kinds named here need their own columns or row handling. A new kind falls to the
    // default, which fits only a table in the parameter layout.
    switch (kind) {
    case ChildKind::MechanicalSystem:
        return std::make_unique<rptPL2MechanicalSystem>();
    case ChildKind::Tuning:
        return std::make_unique<rptPL2Tuning>();
    case ChildKind::Position:
        return std::make_unique<rptPL2Index>();
    case ChildKind::Jog:
        return std::make_unique<rptPL2Jog>();
    case ChildKind::Zone:
        return std::make_unique<rptPL2Zone>();
    default:
        // The other sections print their kind's parameter table as it is; the tables in user
        // units (those a resolution change re-expresses) with their units.
        return std::make_unique<ParameterTableSection>(kind, ChildKinds::row(kind).resolutionOrder > 0);
    }
}

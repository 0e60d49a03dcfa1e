#pragma once

// A project made from the shipped template, with the real mechanical system, index, jog and zone
// tables and doubles of the other children, each holding sample values; the main window's link
// settings Echo on, 19200 baud, COM1, axis 3; and helpers that read a laid-out report back.

#include "../mechanical/TemplateProject.h"

#include "indextable/clsPL2Position.h"
#include "reports/rptPL2Main.h"
#include "shared/Columns.h"
#include "tables/clsPL2Jog.h"
#include "tables/clsPL2Zone.h"

#include <QMap>
#include <algorithm>

namespace ReportFixture {

/// Letter paper in twips.
inline const QSize kLetter(12240, 15840);

inline BlockMatrix parameterRows(const QList<QStringList>& rows) {
    BlockMatrix m(ParameterColumn::Count, static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        m.setCell(ParameterColumn::Category, r + 1, QStringLiteral("c"));
        m.setCell(ParameterColumn::Pn, r + 1, rows[r].value(0));
        m.setCell(ParameterColumn::Description, r + 1, rows[r].value(1));
        m.setCell(ParameterColumn::Value, r + 1, rows[r].value(2));
        m.setCell(ParameterColumn::Units, r + 1, rows[r].value(3));
        m.setCell(ParameterColumn::Default, r + 1, QStringLiteral("99"));
    }
    return m;
}

inline ProjectChildFactory sampleChildren(CallLog& log) {
    ProjectChildFactory f = doublesFactory(log);
    f.set(ChildKind::MechanicalSystem,
          [](clsPL2Project& p) { return std::make_unique<clsPL2MechanicalSystem>(&p); });
    f.set(ChildKind::Position, [](clsPL2Project& p) { return std::make_unique<clsPL2Position>(p); });
    f.set(ChildKind::Jog, [](clsPL2Project& p) { return std::make_unique<clsPL2Jog>(p); });
    f.set(ChildKind::Zone, [](clsPL2Project& p) { return std::make_unique<clsPL2Zone>(p); });
    return f;
}

class SampleProject {
public:
    CallLog childLog;
    ProjectChildFactory children = sampleChildren(childLog);
    MechanicalFixture::TemplateProject t{true, nullptr, &children};
    clsPL2Project& project = *t.project;

    SampleProject() {
        t.state.setEcho(1);
        t.state.setBaudRate(19200);
        t.state.setCOM(0);
        t.state.setAxis(QStringLiteral("3"));
        Children c(project);
        *c.editor->LoadFromProject() = parameterRows({
            {"Pn000", "Function Selection", "0", ""},
            {"Pn100", "Speed Loop Gain", "40.0", "Hz"},
            {"Pn81B", "Forward Software Limit", "100.000", "Distance"},
            {"Pn101", "Speed Loop Integral Time", "20.00", "ms"},
            {"Pn820", "Feed Speed", "10.000", "SPEED"},
            {"Pn409", "Torque Filter", "100", "Hz"},
            {"Pn821", "Acceleration", "5.000", "acceleration"},
        });
        *c.interfaceGroup->LoadFromProject() =
            parameterRows({{"Pn800", "Serial Settings", "RS422", ""}, {"Pn801", "Baud Rate", "19200", ""}});
        *c.flexibleIO->LoadFromProject() = parameterRows({{"Pn80A", "Input 1", "START", ""}});
        *c.overTravel->LoadFromProject() =
            parameterRows({{"Pn81B", "Forward Software Limit", "100.000", "distance"}});
        *c.homing->LoadFromProject() = parameterRows({{"Pn81E", "Homing Speed", "2.000", "speed"}});

        BlockMatrix& index = *project.Position()->LoadFromProject();
        index.setCell(IndexColumn::Label, 1, QStringLiteral("Start"));
        index.setCell(IndexColumn::Position, 1, QStringLiteral("12.500"));
        index.setCell(IndexColumn::Next, 128, QStringLiteral("End"));
        project.Jog()->LoadFromProject()->setCell(JogColumn::Speed, 16, QStringLiteral("7.000"));
        project.Zone()->LoadFromProject()->setCell(ZoneColumn::Upper, 32, QStringLiteral("3.250"));

        BlockMatrix& mech = t.table();
        for (int r = 1; r <= mech.Rows(); ++r) {
            if (mech.cell(ParameterColumn::Pn, r) == QLatin1String("Pn82E.2"))
                mech.setCell(ParameterColumn::Value, r, QStringLiteral("3"));
            if (mech.cell(ParameterColumn::Pn, r) == QLatin1String("Pn82E.3"))
                mech.setCell(ParameterColumn::Value, r, QStringLiteral("1"));
        }
        setUnits(QStringLiteral("deg"), QStringLiteral("deg/min"), QStringLiteral("deg/min^2"));
    }

    void setUnits(const QString& distance, const QString& speed, const QString& acceleration) {
        project.setDistanceUnits(distance);
        project.setSpeedUnits(speed);
        project.setAccelerationUnits(acceleration);
    }
};

/// The report of the `chosen` categories for `project`, laid out on Letter paper.
inline ReportDocument run(clsPL2Project& project, const QList<int>& chosen, QSize page = kLetter) {
    rptPL2Main report;
    report.setProject(&project);
    report.setPrintCount(11);
    QList<bool> items(11, false);
    for (int k : chosen)
        items[k] = true;
    report.setPrintReportItems(items);
    return report.Run(page);
}

/// The detail rows a section printed, in order, each as its field texts left to right.
inline QList<QStringList> rowsOf(const ReportDocument& doc, const QString& section) {
    QList<QStringList> rows;
    for (const ReportPage& page : doc.pages) {
        QMap<int, QMap<int, QString>> byTop;
        for (const ReportText& t : page.texts)
            if (t.section == section && t.name.startsWith(QLatin1String("Field")))
                byTop[t.rect.top()][t.rect.left()] = t.text;
        for (const auto& row : byTop)
            rows << QStringList(row.begin(), row.end());
    }
    return rows;
}

/// The heading captions of a section on page `page` (0-based), left to right; empty when none.
inline QStringList headingsOn(const ReportDocument& doc, int page, const QString& section) {
    QMap<int, QString> byLeft;
    for (const ReportText& t : doc.pages.value(page).texts)
        if (t.section == section && t.background.isValid())
            byLeft[t.rect.left()] = t.text;
    return byLeft.values();
}

/// The texts of one control name on a page.
inline QStringList textsOn(const ReportDocument& doc, int page, const QString& name) {
    QStringList out;
    for (const ReportText& t : doc.pages.value(page).texts)
        if (t.name == name)
            out << t.text;
    return out;
}

/// The pages (0-based) on which each section's title prints, by section name.
inline QMap<QString, int> titlePages(const ReportDocument& doc) {
    QMap<QString, int> out;
    for (int p = 0; p < doc.pages.size(); ++p)
        for (const ReportText& t : doc.pages[p].texts)
            if (t.name == QLatin1String("Label2") && !t.section.isEmpty())
                out.insert(t.section, p);
    return out;
}

} // namespace ReportFixture

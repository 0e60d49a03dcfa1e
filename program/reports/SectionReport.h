#pragma once

#include "shared/BlockMatrix.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class clsPL2Project;

/// What a section reads while it starts: the project being printed and the main window's link
/// settings and language.
struct ReportContext {
    const clsPL2Project* project = nullptr;
    qint32 language = 2;
    qint16 echo = 0;
    qint32 baudRate = 0;
    qint16 com = 0;
    QString axis;
};

/// One column of a section: its heading label and its detail field.
struct ReportColumn {
    QString label;   ///< heading label's control name
    QString caption; ///< heading text
    int left = 0;    ///< twips, within the section
    int width = 0;
    QString field;  ///< detail field's control name
    int source = 0; ///< column of the row's table; 0 prints the row number minus 1
};

/// A section of the project report: a title, a row of column headings and one ruled row per row
/// of its own copy of a project table, read once when the section starts.
class SectionReport {
public:
    virtual ~SectionReport() = default;

    /// The section's design name ("rptPL2Index").
    const QString& Name() const { return m_name; }
    /// The title label's text.
    const QString& Title() const { return m_title; }
    /// Heading labels and detail fields, left to right.
    const QList<ReportColumn>& Columns() const { return m_columns; }
    /// Inner column boundaries whose detail rules are medium rather than thin.
    const QList<int>& MediumDetailBoundaries() const { return m_mediumBoundaries; }
    /// The font of a detail field: the value font for the fields that carry values, "Arial"
    /// otherwise.
    QString FieldFont(const QString& field) const;
    /// Detail fields print at 8 pt, the second one at 8.25 pt.
    static double FieldPointSize(const QString& field);

    /// The heading section starts on a new page; the project report clears it for its first
    /// printed section.
    bool NewPage() const { return m_newPage; }
    void setNewPage(bool value) { m_newPage = value; }

    /// Reads the rows to print; then the detail rows are formatted from the first.
    void ActiveReport_ReportStart(const ReportContext& context);
    /// The cells of the next row, by column, and moves on; false once every row was printed.
    bool Detail_Format(QStringList& cells);
    /// Formatting starts again at the first row (the report is laid out again for another sheet).
    void rewind() { i = 1; }

    /// The rows the section prints (its copy, after the start).
    const BlockMatrix& Rows() const { return arTemp; }

    /// Gain-tuning parameters, in no particular order; the section keeps the editor's.
    static const QStringList& TuningParameters();

protected:
    SectionReport(QString name, QString title, QList<ReportColumn> columns, QStringList valueFields,
                  QList<int> mediumBoundaries = {});
    virtual void readRows(const ReportContext& context) = 0;
    void setColumnCaption(const QString& label, const QString& caption);
    /// "distance", "speed" and "acceleration" in the Units column (any case) become the
    /// project's unit texts.
    void replaceUnitWords(const clsPL2Project& project);

    BlockMatrix arTemp;
    qint16 i = 1;

private:
    QString m_name;
    QString m_title;
    QList<ReportColumn> m_columns;
    QStringList m_valueFields;
    QList<int> m_mediumBoundaries;
    QString m_valueFont = QStringLiteral("Arial");
    bool m_newPage = true;
};

/// The section report of category `slot`: 0 the communication settings, any other the section of
/// the kind whose report category it is; null for any other slot.
std::unique_ptr<SectionReport> makeSectionReport(int slot);

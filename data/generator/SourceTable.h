#pragma once

#include "platform/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

/// One database table as its text source holds it (see data/README.md for the format):
/// tab-separated, "#" comment lines, a header of "name:type" columns and a last column "sample"
/// that names which values of the row are our own plausible samples ("*" all, empty none, or a
/// comma list of field names). An empty cell is a field without value, `""` the empty text.
struct SourceTable {
    struct Column {
        QString name;
        FieldType type = FieldType::Text;
    };
    struct Row {
        int line = 0;
        QVariantList values; ///< one per column; null for an empty cell
        QStringList sample;  ///< field names marked as samples ("*" = all)
    };

    QString name; ///< the table name: the file name without ".tsv"
    QString file; ///< the file's path, for messages
    QList<Column> columns;
    std::vector<Row> rows;

    int column(const QString& field) const;
    QVariant value(const Row& row, const QString& field) const;
    QString text(const Row& row, const QString& field) const { return value(row, field).toString(); }
    /// "file:line: " for messages about a row.
    QString where(const Row& row) const;
};

/// Reads one source file. Problems (unreadable file, bad header, wrong cell count, a cell that is
/// not of its column's type, an unknown field in the sample column) are added to `errors` as
/// "file:line: text"; the table keeps the rows that were readable.
SourceTable readSourceTable(const QString& path, QStringList& errors);

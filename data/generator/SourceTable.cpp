/*
 * Turns one tab-separated text file into a SourceTable and answers lookups on it by field name.
 * The first line that is neither blank nor a comment fixes the columns; later ones become rows
 * whose values stand in the same order, so a column's index also finds its value. Problems are
 * appended to errors and reading goes on, so one run can report many of them. A caller has to look
 * at errors to learn that rows were dropped.
 */
#include "SourceTable.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

// Exact, case-sensitive search from the left: of two columns with the same name the first is
// found, and -1 means there is none.
int SourceTable::column(const QString& field) const {
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name == field) {
            return i;
        }
    }
    return -1;
}

// An unknown field and an empty cell both give a null QVariant; a caller that must tell them apart
// asks column() first. The index fits the row because the reader appends one value per column.
QVariant SourceTable::value(const Row& row, const QString& field) const {
    const int index = column(field);
    return index < 0 ? QVariant() : row.values.at(index);
}

QString SourceTable::where(const Row& row) const {
    return QStringLiteral("%1:%2: ").arg(file).arg(row.line);
}

SourceTable readSourceTable(const QString& path, QStringList& errors) {
    SourceTable table;
    table.file = path;
    table.name = QFileInfo(path).completeBaseName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errors << QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString());
        return table;
    }
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    int lineNumber = 0;
    bool haveHeader = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Counted before the skip below, so that messages give the line's true position in the
        // file, starting from 1.
        ++lineNumber;
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // Empty parts are kept, so a row with nothing in its sample column still needs the last
        // tab: with two columns before "sample", a row must split into 3 cells.
        const QStringList cells = line.split(QLatin1Char('\t'));
        const QString where = QStringLiteral("%1:%2: ").arg(path).arg(lineNumber);
        if (!haveHeader) {
            // Set even when the header is faulty, or the next data line would be taken for the
            // header.
            haveHeader = true;
            if (cells.isEmpty() || cells.last() != QLatin1String("sample")) {
                errors << where + QStringLiteral("the header must end with the column \"sample\"");
            }
            // The bound leaves out the last cell. A column with a bad name or type is reported but
            // still added, which keeps the indexes and the expected cell count in step with the
            // file.
            for (int i = 0; i + 1 < cells.size(); ++i) {
                const QStringList parts = cells.at(i).split(QLatin1Char(':'));
                SourceTable::Column column;
                column.name = parts.first();
                const QString type = parts.size() > 1 ? parts.at(1) : QStringLiteral("text");
                if (!identifier.match(column.name).hasMatch() || parts.size() > 2) {
                    errors << where + QStringLiteral("\"%1\" is not a valid column").arg(cells.at(i));
                }
                if (type == QLatin1String("int")) {
                    column.type = FieldType::Integer;
                } else if (type == QLatin1String("real")) {
                    column.type = FieldType::Real;
                } else if (type != QLatin1String("text")) {
                    errors << where + QStringLiteral("unknown column type \"%1\"").arg(type);
                }
                // Looked up before the append, since afterwards the column would find itself.
                if (table.column(column.name) >= 0) {
                    errors << where + QStringLiteral("column \"%1\" appears twice").arg(column.name);
                }
                table.columns << column;
            }
            continue;
        }
        if (cells.size() != table.columns.size() + 1) {
            errors << where + QStringLiteral("%1 cells, the header has %2")
                                  .arg(cells.size())
                                  .arg(table.columns.size() + 1);
            continue;
        }
        SourceTable::Row row;
        row.line = lineNumber;
        bool rowOk = true;
        for (int i = 0; i < table.columns.size(); ++i) {
            const QString& cell = cells.at(i);
            const SourceTable::Column& column = table.columns.at(i);
            if (cell.isEmpty()) {
                row.values << QVariant();
            } else if (cell == QLatin1String("\"\"")) {
                // An empty but non-null string, which keeps this apart from the QVariant() of an
                // empty cell.
                row.values << QVariant(QString(""));
            } else if (column.type == FieldType::Integer) {
                bool ok = false;
                // Accepts "12" but not "12.0". After a failure the 0 is still appended so that
                // later values keep their index; rowOk then drops the whole row, once its other
                // cells have been checked too.
                const qlonglong number = cell.toLongLong(&ok);
                if (!ok) {
                    errors << where +
                                  QStringLiteral("%1 \"%2\" is not a whole number").arg(column.name, cell);
                    rowOk = false;
                }
                row.values << QVariant(number);
            } else if (column.type == FieldType::Real) {
                bool ok = false;
                const double number = cell.toDouble(&ok);
                if (!ok) {
                    errors << where + QStringLiteral("%1 \"%2\" is not a number").arg(column.name, cell);
                    rowOk = false;
                }
                row.values << QVariant(number);
            } else {
                row.values << QVariant(cell);
            }
        }
        const QString sample = cells.last().trimmed();
        if (!sample.isEmpty()) {
            row.sample = sample.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (QString& field : row.sample) {
                field = field.trimmed();
                if (field != QLatin1String("*") && table.column(field) < 0) {
                    errors << where + QStringLiteral("the sample column names the unknown field \"%1\"")
                                          .arg(field);
                    rowOk = false;
                }
            }
        }
        if (rowOk) {
            table.rows.push_back(std::move(row));
        }
    }
    if (!haveHeader) {
        errors << QStringLiteral("%1: no header line").arg(path);
    }
    return table;
}

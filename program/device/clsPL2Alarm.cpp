/*
 * Loads alarm names, displays and codes from two database tables into rows in memory and answers
 * the lookups from those rows alone. The first table creates the rows with name and id, and the
 * second adds display and code to the row with the same id, so the two passes can't be swapped.
 * The lookups scan from the front.
 */
#include "device/clsPL2Alarm.h"

#include "platform/Database.h"
#include "platform/ErrorReporter.h"

#include <QVariant>

namespace {
bool isHexDigits(const QString& text) {
    // Empty text has to fail here, because the loop below would accept it without looking at a
    // character.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

bool isNumericField(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// An id field may be stored as a number while the table keeps its text: compare numerically then.
bool sameId(const QString& cell, const QVariant& field) {
    // A numeric field of 5 matches the cells "5" and " 5.0 ", while a cell that is no number
    // matches no numeric field. A text field has to agree character by character, so "05" does not
    // match "5".
    if (isNumericField(field)) {
        bool ok = false;
        const double number = cell.trimmed().toDouble(&ok);
        return ok && number == field.toDouble();
    }
    return cell == field.toString();
}

QString fieldText(const Recordset& rs, const QString& field) {
    const QVariant value = rs.Fields(field);
    return value.isNull() ? QString() : value.toString();
}
} // namespace

QString clsPL2Alarm::hexOf(qint32 value) {
    // The cast to unsigned makes -1 come out as "FFFFFFFF" instead of "-1".
    return QString::number(static_cast<quint32>(value), 16).toUpper();
}

bool clsPL2Alarm::ReadFromDB() {
    try {
        const QString connect =
            QStringLiteral(";DATABASE=") + strDatabasePath + QStringLiteral(";PWD=") + m_password;
        Database dbDB = Database::open(QString(), true, false, connect);
        m_loaded = true;
        {
            Recordset rstRS = dbDB.OpenRecordset(QStringLiteral("alarmname"));
            while (!rstRS.Eof()) {
                Row row;
                row[Name] = fieldText(rstRS, QStringLiteral("alarm_name"));
                row[NameId] = fieldText(rstRS, QStringLiteral("alarm_name_id"));
                arAlarmList.push_back(row);
                rstRS.MoveNext();
            }
            rstRS.Close();
        }
        {
            Recordset rstRS = dbDB.OpenRecordset(QStringLiteral("RKTME_QX410_DispAl"));
            while (!rstRS.Eof()) {
                const QVariant id = rstRS.Fields(QStringLiteral("alarm_name_id"));
                // Several display rows may name the same id: the last one read wins.
                for (Row& row : arAlarmList) {
                    // A missing id was stored as an empty text, which the empty text of a null id
                    // would equal. The null test keeps such rows from being joined.
                    if (!id.isNull() && sameId(row[NameId], id)) {
                        const QString display = fieldText(rstRS, QStringLiteral("alarm_display"));
                        const QString code = fieldText(rstRS, QStringLiteral("alarm_code"));
                        // An empty field leaves what an earlier display row wrote, so display and
                        // code of one alarm may stem from different rows.
                        if (!display.isEmpty())
                            row[Display] = display;
                        if (!code.isEmpty())
                            row[Code] = code;
                        break;
                    }
                }
                rstRS.MoveNext();
            }
            rstRS.Close();
        }
        dbDB.Close();
        return true;
    } catch (const RuntimeError& e) {
        ErrorReporter::report(QStringLiteral("clsPL2Alarm.ReadFromDB"), e.description());
        return false;
    }
}

QString clsPL2Alarm::GetAlarmCode(const QString& strDisplay) const {
    if (!strDisplay.startsWith(QLatin1Char('A')))
        return strDisplay;
    const QString cut = strDisplay.left(4);
    if (cut.right(1).toLower() == QLatin1String("x"))
        return cut;
    const QString digits = cut.right(2);
    // The length has to be tested as well: "A9F" also ends in two hexadecimal digits but is no
    // full display.
    if (cut.size() < 4 || !isHexDigits(digits))
        return cut;
    const int number = digits.toInt(nullptr, 16);
    if (number != 0x9F && number != 0xE0 && number != 0xE2 && number != 0xEF)
        return cut;
    for (const Row& row : arAlarmList) {
        if (row[Display] == cut) {
            bool ok = false;
            // The table keeps codes as decimal text, so a stored "159" is returned as "9F".
            const qint32 code = row[Code].trimmed().toInt(&ok);
            return ok ? hexOf(code) : QString();
        }
    }
    return QString();
}

QString clsPL2Alarm::GetAlarmID(const QString& strDisplay) const {
    // Rows that got no display hold an empty text there, and an empty search text would find the
    // first of them.
    if (strDisplay.isEmpty())
        return QString();
    for (const Row& row : arAlarmList) {
        if (row[Display] == strDisplay)
            return row[NameId];
    }
    return QString();
}

QString clsPL2Alarm::GetAlarmName(const QString& strDisplay) const {
    if (strDisplay.isEmpty())
        return QString();
    for (const Row& row : arAlarmList) {
        if (row[Display] == strDisplay)
            return row[Name];
    }
    return QString();
}

QString clsPL2Alarm::GetErrorName(const QString& strDisplay) const {
    for (const Row& row : arAlarmList) {
        if (row[Code].isEmpty())
            continue;
        bool ok = false;
        const qint32 code = row[Code].trimmed().toInt(&ok);
        // The stored decimal code is converted for the comparison: "2561" becomes "A01" and is
        // found by that text.
        if (ok && hexOf(code) == strDisplay)
            return row[Name];
    }
    return QString();
}

QString clsPL2Alarm::GetErrorPanelDisplay(const QString& strCode) const {
    // Codes are compared as stored text, not as numbers, so "07" does not find "7".
    for (const Row& row : arAlarmList) {
        if (row[Code] == strCode)
            return row[Display];
    }
    return QString();
}

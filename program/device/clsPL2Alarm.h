#pragma once

#include <QString>
#include <array>
#include <vector>

/// The alarm table: panel displays ("A.9F"), alarm names and the numeric alarm or error codes of
/// the servo parameter database, read once at start-up and then only looked up.
///
/// Lookups never fail: text that matches nothing, text a device sent that is not in the expected
/// form, or a table that was never loaded give the empty text (or, for GetAlarmCode, the display
/// itself as described there). All comparisons are exact, case-sensitive text comparisons, and each
/// lookup stops at the first row that matches, in the order the database delivered the names.
class clsPL2Alarm {
public:
    enum Column { Name = 0, NameId = 1, Code = 2, Display = 3 };
    using Row = std::array<QString, 4>;

    /// Path of the servo parameter database working copy.
    void DatabasePath(const QString& path) { strDatabasePath = path; }
    /// Password for the database's connect text (from the machine settings, never built in).
    void ConnectPassword(const QString& password) { m_password = password; }

    /// Reads `alarmname` and `RKTME_QX410_DispAl` into the table. An error (no database, a missing
    /// table or field) is reported as an unexpected error and gives false; rows read before it stay.
    bool ReadFromDB();

    /// The display itself, or for the displays A.9F, A.E0, A.E2 and A.EF the code of its row in
    /// upper-case hexadecimal (the empty text when no row or no code is found). Displays are cut to
    /// four characters; text that does not start with "A" comes back unchanged.
    QString GetAlarmCode(const QString& strDisplay) const;
    /// The name id of the first row showing this display; empty for none or for the empty text.
    QString GetAlarmID(const QString& strDisplay) const;
    /// The name of the first row showing this display; empty for none or for the empty text.
    QString GetAlarmName(const QString& strDisplay) const;
    /// The name of the first row whose code, written in upper-case hexadecimal without leading zeros
    /// (negative codes as eight-digit two's complement), equals `strDisplay`.
    QString GetErrorName(const QString& strDisplay) const;
    /// The panel display of the first row whose code (decimal text) equals `strCode`.
    QString GetErrorPanelDisplay(const QString& strCode) const;

    /// The table in memory (rows in database order).
    const std::vector<Row>& rows() const { return arAlarmList; }
    bool isLoaded() const { return m_loaded; }

    /// The hexadecimal form the lookups compare with: upper case, no leading zeros, a negative
    /// number as its 32-bit two's complement.
    static QString hexOf(qint32 value);

private:
    QString strDatabasePath;
    QString m_password;
    std::vector<Row> arAlarmList;
    bool m_loaded = false;
};

#pragma once

#include <QString>
#include <QStringList>

/// The choice lists of the servo parameter database: item k (counted from 1) holds the names of
/// choice set k joined by "|", the form in which the parameter grids take a drop-down list. A
/// parameter's device value is the 0-based position of the chosen name.
///
/// Sets are grouped by their `dec_data_id`, names in ascending `dec_id`: a set number that no row
/// carries gives an empty item, so one missing set never shifts the lists after it.
class clsPL2ComboList {
public:
    /// Path of the working copy (set before GetComboLists).
    void DatabasePath(const QString& path) { strDatabasePath = path; }
    /// Password for the connect text (from the machine settings, never built in).
    void ConnectPassword(const QString& password) { m_password = password; }

    /// The lists, the first at index 0 (choice set 1). Shared, read-only.
    const QStringList& ComboList() const { return colComboList; }
    /// List k (from 1); the empty text for a k the collection does not hold.
    QString item(int k) const {
        return k >= 1 && k <= colComboList.size() ? colComboList.at(k - 1) : QString();
    }

    /// Reads the table `strComboListTable` and appends its lists to the collection. True when every
    /// list was read. On an error (database or table missing, a row without a set number or with one
    /// outside 1..32767, an empty table) shows "clsComboList.GetComboLists: " and the description
    /// and gives false; the sets numbered below the one being read when the error struck are
    /// appended, the rest are not.
    bool GetComboLists(const QString& strComboListTable);

private:
    QString strDatabasePath;
    QString m_password;
    QStringList colComboList;
};

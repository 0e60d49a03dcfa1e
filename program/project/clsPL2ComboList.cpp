#include "project/clsPL2ComboList.h"

#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"

#include <QMap>
#include <cmath>

namespace {
const QString kSource = QStringLiteral("clsPL2ComboList");

/// The set number of a row, taken as a 16-bit integer the way the table has always been read.
int setNumber(const QVariant& value) {
    if (value.isNull()) {
        throw RuntimeError(94, kSource, QStringLiteral("Invalid use of Null (a choice has no dec_data_id)."));
    }
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok) {
        throw RuntimeError(13, kSource,
                           QStringLiteral("Type mismatch (dec_data_id \"%1\").").arg(value.toString()));
    }
    const double rounded = std::nearbyint(number);
    if (rounded < 1 || rounded > 32767) {
        throw RuntimeError(
            6, kSource,
            QStringLiteral("Overflow (dec_data_id %1 is outside 1 to 32767).").arg(value.toString()));
    }
    return static_cast<int>(rounded);
}
} // namespace

bool clsPL2ComboList::GetComboLists(const QString& strComboListTable) {
    QMap<int, QStringList> sets;
    // Appends sets 1 .. last; a set number that no row carries gives an empty list.
    auto append = [&](int last) {
        for (int k = 1; k <= last; ++k) {
            colComboList << sets.value(k).join(QLatin1Char('|'));
        }
    };
    try {
        {
            Database db = Database::open(QString(), true, false,
                                         QStringLiteral(";DATABASE=") + strDatabasePath +
                                             QStringLiteral(";PWD=") + m_password);
            Recordset rs = db.OpenRecordset(strComboListTable, QStringLiteral("dec_id"));
            if (rs.RecordCount() == 0) {
                throw RuntimeError(3021, kSource,
                                   QStringLiteral("No current record (the choice table is empty)."));
            }
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                // A choice without a name is an empty choice of its list.
                sets[setNumber(rs.Fields(QStringLiteral("dec_data_id")))]
                    << rs.Fields(QStringLiteral("dec_name")).toString();
            }
            db.Close();
        }
        append(sets.lastKey());
        return true;
    } catch (const RuntimeError& e) {
        // The sets before the one being read when the error struck are complete and stay usable; the
        // one being read may lack names and is left out.
        if (!sets.isEmpty()) {
            append(sets.lastKey() - 1);
        }
        MsgBox(QStringLiteral("clsComboList.GetComboLists: ") + e.description(), vb::vbOKOnly);
    }
    return false;
}

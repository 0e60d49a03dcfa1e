/*
 * Prepares the parameter database in steps that pass their results on through the Session. The
 * working copy is built first, then its path and three table names are recorded, and the choice
 * lists and the alarm table are loaded last. The two loaders take the path and names from the
 * session, so they have to run after the step that records them.
 */
#include "project/StartupDatabase.h"

#include "device/Session.h"
#include "device/clsPL2Alarm.h"
#include "device/clsPL2Pelta2.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "project/Zadbase.h"
#include "project/clsPL2ComboList.h"
#include "project/clsPL2Database.h"

namespace StartupDatabase {

QString parameterDatabasePassword() {
    return Registry::readOr(Registry::LocalMachine, Registry::programKey(),
                            QStringLiteral("ParameterDatabasePassword"), QString());
}

void BuildDatabase(Session& session) {
    // Works on a local copy of the stored size, which stands when the session has no Pelta2
    // object. The session is captured by reference, so it must outlive every call of this
    // function.
    auto motorSize = [&session]() {
        QString size = session.Link().LastMotorSize;
        if (clsPL2Pelta2* device = session.Pelta2()) {
            device->GetMotorSizeWhileOffline(size);
        }
        return size;
    };
    auto database = std::make_shared<clsPL2Database>(session.Language(), motorSize);
    session.setDatabase(database);
    database->GetParameterDatabase();
}

bool GetTableNames(Session& session) {
    try {
        Database db = Database::open(QString(), true, false,
                                     QStringLiteral(";DATABASE=") + session.ZADatabasePath() +
                                         QStringLiteral(";PWD=") + parameterDatabasePassword());
        Recordset rs = db.OpenRecordset(QStringLiteral("tablemanager"));
        rs.MoveFirst();
        // A name from the file is used only for a table the file really holds.
        auto existingTable = [&](const QString& field) {
            const QString name = rs.text(field);
            if (!db.hasTable(name)) {
                // Caught below in this same function, so the caller sees only false and the log
                // gets the text.
                throw RuntimeError(3078, QStringLiteral("frmMain"),
                                   QStringLiteral("Table '%1' named by %2 not found.").arg(name, field));
            }
            return name;
        };
        // Stored one by one: if nibble_table names a missing table, the parameter table is already
        // set while the choice table is not, which is why tableNamesRead tests all three.
        session.setParametersTable(existingTable(QStringLiteral("userparameter_table")));
        session.setNibbleTable(existingTable(QStringLiteral("nibble_table")));
        session.setDecDataTable(existingTable(QStringLiteral("dec_table")));
        db.Close();
        return true;
    } catch (const RuntimeError& e) {
        qCWarning(lcDatabase) << "definition table names not read:" << e.description();
    }
    return false;
}

bool tableNamesRead(const Session& session) {
    return !session.ParametersTable().isEmpty() && !session.NibbleTable().isEmpty() &&
           !session.DecDataTable().isEmpty();
}

void SetDBAndTables(Session& session) {
    // Must come before GetTableNames, which opens the database at the path held by the session.
    session.setZADatabasePath(zadbase().workingCopyPath());
    if (!GetTableNames(session)) {
        MsgBox(QStringLiteral("The servo parameter database could not be prepared.") + QLatin1Char('\r') +
                   QStringLiteral("Parameter definitions, choice lists and alarm names are not available."),
               vb::vbExclamation);
    }
}

void GetComboLists(Session& session) {
    auto lists = std::make_shared<clsPL2ComboList>();
    lists->DatabasePath(session.ZADatabasePath());
    lists->ConnectPassword(parameterDatabasePassword());
    // Stored before the check, so the session has a list object even when nothing is loaded.
    session.setComboList(lists);
    if (tableNamesRead(session)) {
        lists->GetComboLists(session.DecDataTable());
    }
}

void GetAlarmDefinitions(Session& session) {
    auto alarm = std::make_unique<clsPL2Alarm>();
    alarm->DatabasePath(session.ZADatabasePath());
    alarm->ConnectPassword(parameterDatabasePassword());
    // The move below empties the unique_ptr, so the address is taken first; the session owns the
    // object from then on.
    clsPL2Alarm* table = alarm.get();
    session.setAlarm(std::move(alarm));
    if (tableNamesRead(session)) {
        table->ReadFromDB();
    }
}

} // namespace StartupDatabase

#include "project/StartupDatabase.h"

#include "device/clsPL2Alarm.h"
#include "device/clsPL2Pelta2.h"
#include "mainwindow/MainWindowState.h"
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

void BuildDatabase(MainWindowState& state) {
    auto motorSize = [&state]() {
        QString size = state.LastMotorSize();
        if (clsPL2Pelta2* device = state.Pelta2()) {
            device->GetMotorSizeWhileOffline(size);
        }
        return size;
    };
    auto database = std::make_shared<clsPL2Database>(state.Language(), motorSize);
    state.setDatabase(database);
    database->GetParameterDatabase();
}

bool GetTableNames(MainWindowState& state) {
    try {
        Database db = Database::open(QString(), true, false,
                                     QStringLiteral(";DATABASE=") + state.ZADatabasePath() +
                                         QStringLiteral(";PWD=") + parameterDatabasePassword());
        Recordset rs = db.OpenRecordset(QStringLiteral("tablemanager"));
        rs.MoveFirst();
        // A name from the file is used only for a table the file really holds.
        auto existingTable = [&](const QString& field) {
            const QString name = rs.text(field);
            if (!db.hasTable(name)) {
                throw RuntimeError(3078, QStringLiteral("frmMain"),
                                   QStringLiteral("Table '%1' named by %2 not found.").arg(name, field));
            }
            return name;
        };
        state.setParametersTable(existingTable(QStringLiteral("userparameter_table")));
        state.setNibbleTable(existingTable(QStringLiteral("nibble_table")));
        state.setDecDataTable(existingTable(QStringLiteral("dec_table")));
        db.Close();
        return true;
    } catch (const RuntimeError& e) {
        qCWarning(lcDatabase) << "definition table names not read:" << e.description();
    }
    return false;
}

bool tableNamesRead(const MainWindowState& state) {
    return !state.ParametersTable().isEmpty() && !state.NibbleTable().isEmpty() &&
           !state.DecDataTable().isEmpty();
}

void SetDBAndTables(MainWindowState& state) {
    state.setZADatabasePath(zadbase().workingCopyPath());
    if (!GetTableNames(state)) {
        MsgBox(QStringLiteral("The servo parameter database could not be prepared.") + QLatin1Char('\r') +
                   QStringLiteral("Parameter definitions, choice lists and alarm names are not available."),
               vb::vbExclamation);
    }
}

void GetComboLists(MainWindowState& state) {
    auto lists = std::make_shared<clsPL2ComboList>();
    lists->DatabasePath(state.ZADatabasePath());
    lists->ConnectPassword(parameterDatabasePassword());
    state.setComboList(lists);
    if (tableNamesRead(state)) {
        lists->GetComboLists(state.DecDataTable());
    }
}

void GetAlarmDefinitions(MainWindowState& state) {
    auto alarm = std::make_unique<clsPL2Alarm>();
    alarm->DatabasePath(state.ZADatabasePath());
    alarm->ConnectPassword(parameterDatabasePassword());
    clsPL2Alarm* table = alarm.get();
    state.setAlarm(std::move(alarm));
    if (tableNamesRead(state)) {
        table->ReadFromDB();
    }
}

} // namespace StartupDatabase

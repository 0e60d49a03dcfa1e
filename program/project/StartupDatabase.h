#pragma once

#include <QString>

class Session;

/// The main window's start-up procedures that prepare the servo parameter database, in the order
/// the start-up calls them: BuildDatabase, (one pass of the message loop), SetDBAndTables,
/// GetComboLists, GetAlarmDefinitions. Each fills the session; the window's
/// overrides of the same names call these.
namespace StartupDatabase {

/// The parameter database password: the machine value "ParameterDatabasePassword" (empty when the
/// machine settings lack it). Never logged or shown.
QString parameterDatabasePassword();

/// Makes the working copy: creates the database object (kept by the session, which removes the copy
/// when it releases it) and has it build the copy for the motor capacity the device object reports
/// (or the last one stored). Its result is not examined; a failure has shown its own box.
void BuildDatabase(Session& session);

/// Records the working copy's path (always ending in "tempVexInfo.mdb", also when the copy failed)
/// and reads the three definition table names. When they cannot be read, one warning is shown and
/// the later steps leave the choice lists and the alarm table empty; start-up goes on.
void SetDBAndTables(Session& session);

/// Reads the first row of `tablemanager`: the parameter, hex-digit and choice tables, each kept in
/// the session right after its own read. A name is taken only when that table exists. True when all
/// three were read; false on any failure, without a message.
bool GetTableNames(Session& session);

/// True when SetDBAndTables read all three table names.
bool tableNamesRead(const Session& session);

/// Creates the choice lists and, when the table names were read, loads them.
void GetComboLists(Session& session);

/// Creates the alarm table and, when the table names were read, loads it.
void GetAlarmDefinitions(Session& session);

} // namespace StartupDatabase

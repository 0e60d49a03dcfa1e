#pragma once

#include <QString>

class MainWindowState;

/// The main window's start-up procedures that prepare the servo parameter database, in the order
/// the start-up calls them: BuildDatabase, (one pass of the message loop), SetDBAndTables,
/// GetComboLists, GetAlarmDefinitions. Each fills the main window's shared state; the window's
/// overrides of the same names call these.
namespace StartupDatabase {

/// The parameter database password: the machine value "ParameterDatabasePassword" (empty when the
/// machine settings lack it). Never logged or shown.
QString parameterDatabasePassword();

/// Makes the working copy: creates the database object (kept by the state, which removes the copy
/// when it releases it) and has it build the copy for the motor capacity the device object reports
/// (or the last one stored). Its result is not examined; a failure has shown its own box.
void BuildDatabase(MainWindowState& state);

/// Records the working copy's path (always ending in "tempVexInfo.mdb", also when the copy failed)
/// and reads the three definition table names. When they cannot be read, one warning is shown and
/// the later steps leave the choice lists and the alarm table empty; start-up goes on.
void SetDBAndTables(MainWindowState& state);

/// Reads the first row of `tablemanager`: the parameter, hex-digit and choice tables, each kept in
/// the state right after its own read. A name is taken only when that table exists. True when all
/// three were read; false on any failure, without a message.
bool GetTableNames(MainWindowState& state);

/// True when SetDBAndTables read all three table names.
bool tableNamesRead(const MainWindowState& state);

/// Creates the choice lists and, when the table names were read, loads them.
void GetComboLists(MainWindowState& state);

/// Creates the alarm table and, when the table names were read, loads it.
void GetAlarmDefinitions(MainWindowState& state);

} // namespace StartupDatabase

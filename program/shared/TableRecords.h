#pragma once

#include <QString>
#include <QVariant>
#include <exception>

class Recordset;
class clsPL2Pelta2;

/// What the index, zone and jog tables share in reading and writing their records of the
/// project's working copy and in reaching the device.
namespace TableRecords {

/// The field's text; a field that holds no value gives the empty text.
QString field(const Recordset& rs, const char* name);
/// Assigns a field of the record being edited; a null QVariant stores no value.
void setField(Recordset& rs, const char* name, const QVariant& value);
/// The record's download mark (field `Dirty`) is "1": changed and not yet in the device.
bool isMarked(const Recordset& rs);
/// Shows "<prefix><description>" in an OK box, for an unexpected error of a table operation.
void showError(const char* prefix, const std::exception& e);
/// The main window's device object; null without a main window or before it is made.
clsPL2Pelta2* device();

} // namespace TableRecords

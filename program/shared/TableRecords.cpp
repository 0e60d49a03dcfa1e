#include "shared/TableRecords.h"

#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "shared/ToolWindow.h"

namespace TableRecords {

QString field(const Recordset& rs, const char* name) {
    const QVariant v = rs.Fields(QLatin1String(name));
    return v.isNull() ? QString() : v.toString();
}

void setField(Recordset& rs, const char* name, const QVariant& value) {
    rs.setField(QLatin1String(name), value);
}

bool isMarked(const Recordset& rs) {
    return field(rs, "Dirty").trimmed() == QLatin1String("1");
}

void showError(const char* prefix, const std::exception& e) {
    const auto* runtime = dynamic_cast<const RuntimeError*>(&e);
    const QString description = runtime ? runtime->description() : QString::fromLocal8Bit(e.what());
    MsgBox(QLatin1String(prefix) + description, vb::vbOKOnly);
}

void prepareUpload(RowTransfer& transfer, BlockMatrix& matrix, ToolWindow* window) {
    transfer.setRowNumbering(RowTransfer::RowNumbering::AfterStopTest);
    // A failed or stopped upload leaves the table as it was, not half the device's.
    transfer.setRestoreOnFailure(&matrix);
    transfer.setBeforeComplete([window] {
        if (window)
            window->PostUpload();
        return RowTransfer::Finish::Complete;
    });
}

} // namespace TableRecords

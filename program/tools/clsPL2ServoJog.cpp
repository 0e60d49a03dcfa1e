#include "tools/clsPL2ServoJog.h"

#include "device/Session.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "project/clsPL2Project.h"
#include "shared/MiscRecords.h"
#include "tools/frmServoJog.h"

#include <QWidget>
#include <cmath>
#include <limits>
#include <optional>

namespace {
const QString kKey = QStringLiteral("testrunspeed");

bool isSpeedRecord(const Recordset& rs) {
    return MiscRecords::isNamed(rs, kKey);
}

/// A stored speed as the window takes a typed one: a finite number, as a 32-bit whole number (a
/// half going to the even neighbour) of at least 1. Nothing for any other text.
std::optional<qint32> storedSpeed(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value);
    if (rounded > std::numeric_limits<qint32>::max() || rounded < 1)
        return std::nullopt;
    return static_cast<qint32>(rounded);
}
} // namespace

clsPL2ServoJog::clsPL2ServoJog(clsPL2Project& project, QObject* parent)
    : ServoJogItem(parent), m_project(project) {}

clsPL2ServoJog::~clsPL2ServoJog() {
    if (frm) {
        // Released with the project: the window goes without saving or telling anyone.
        frm->disconnect(this);
        delete frm.data();
    }
}

bool clsPL2ServoJog::ReadFromDB() {
    try {
        Database db = Database::open(DatabasePath());
        Recordset rs = db.OpenRecordset(MiscRecords::kTable);
        // Every matching record is visited; the last one wins. A speed the window would refuse is
        // named by the project and never used.
        bool found = false;
        qint32 speed = 0;
        QList<StoredValueFault> faults;
        for (; !rs.Eof(); rs.MoveNext()) {
            if (isSpeedRecord(rs)) {
                const QString text = rs.text(QStringLiteral("value"));
                if (const std::optional<qint32> read = storedSpeed(text)) {
                    speed = *read;
                    found = true;
                } else {
                    faults = {StoredValueFault{MiscRecords::kTable, kKey, QStringLiteral("value"), text}};
                    found = false;
                }
            }
        }
        db.Close();
        setStoredValueFaults(faults);
        if (found)
            setSpeed(speed);
        return true;
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("clsServoJog.ReadToDB: ") + QString::fromLocal8Bit(e.what()), vb::vbOKOnly);
        return false;
    }
}

bool clsPL2ServoJog::SaveToDB() {
    try {
        Database db = Database::open(DatabasePath());
        Recordset rs = db.OpenRecordset(MiscRecords::kTable);
        for (; !rs.Eof(); rs.MoveNext()) {
            if (isSpeedRecord(rs)) {
                rs.Edit();
                rs.setField(QStringLiteral("value"), QString::number(Speed()));
                rs.Update();
            }
        }
        db.Close();
        return true;
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("clsServoJog.SaveToDB: ") + QString::fromLocal8Bit(e.what()), vb::vbOKOnly);
        return false;
    }
}

bool clsPL2ServoJog::Show_() {
    try {
        if (!window())
            return false;
        frm->Load();
        if (frm->isLoaded())
            frm->exec();
        m_project.setNeedsSaving(m_project.NeedsSaving() || NeedsSaving());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void clsPL2ServoJog::Unload_() {
    if (frm && frm->isLoaded())
        frm->Unload();
}

void clsPL2ServoJog::BringToFront() {
    if (frm && frm->isVisible()) {
        frm->raise();
        frm->activateWindow();
    }
}

frmServoJog* clsPL2ServoJog::window() {
    // Built when first wanted; once made, a window the main window deleted is not made again.
    if (!m_windowMade) {
        m_windowMade = true;
        frm = new frmServoJog(m_project, m_project.session().dialogParent());
        connect(frm, &frmServoJog::ServoJogClosed, this, &clsPL2ServoJog::frm_ServoJogClosed);
    }
    return frm;
}

void clsPL2ServoJog::frm_ServoJogClosed() {
    setSpeed(frm->Speed());
    setNeedsSaving(frm->NeedsSaving());
    // Written at every closing, changed or not.
    SaveToDB();
    raiseClosed();
}

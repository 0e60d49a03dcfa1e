/*
 * Takes the database library through copy, open, create and close at start-up, and through removal
 * at the end. Each library call goes through step(), which turns its status or raised error into
 * true or false, with a message box where one is wanted. The flags blnDBCopied and blnDBOpened
 * change only when a step succeeds, so they tell the destructor what is still to be undone.
 */
#include "project/clsPL2Database.h"

#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "project/Zadbase.h"

#include <cmath>
#include <limits>

namespace {
/// The motor capacity text as a 32-bit whole number, rounded like the conversion the library's
/// callers have always used (halves to the even neighbour).
qint32 capacityOf(const QString& text) {
    // Empty text is not a number and raises 13. Halves go to the even neighbour: "750.5" gives 750
    // and "751.5" gives 752.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) {
        throw RuntimeError(13, QStringLiteral("clsPL2Database"), runtimeErrorText(13));
    }
    const double rounded = std::nearbyint(value);
    // Compared as a double, before the cast, because converting an out-of-range value is
    // undefined; "3000000000" raises 6.
    if (rounded < std::numeric_limits<qint32>::min() || rounded > std::numeric_limits<qint32>::max()) {
        throw RuntimeError(6, QStringLiteral("clsPL2Database"), runtimeErrorText(6));
    }
    return static_cast<qint32>(rounded);
}
} // namespace

clsPL2Database::clsPL2Database(qint32 language, std::function<QString()> motorSize, ZadbLibrary& library)
    : m_library(library), m_motorSize(std::move(motorSize)), eLang(language) {}

clsPL2Database::clsPL2Database(qint32 language, std::function<QString()> motorSize)
    : clsPL2Database(language, std::move(motorSize), zadbase()) {}

clsPL2Database::~clsPL2Database() {
    // A start-up that stopped after the open still has the copy closed first, and one that stopped
    // after the copy still has it deleted.
    if (blnDBOpened) {
        // Closing comes first because Zadbase refuses to remove a copy that is still open.
        CloseZADatabase();
    }
    if (blnDBCopied) {
        RemoveParameterDatabase();
    }
}

bool clsPL2Database::GetParameterDatabase() {
    // The first failure ends the chain. When the table creation fails, the close is skipped too,
    // and the copy stays open until the destructor closes it.
    return CopyZADatabase() && OpenZADatabase() && UparaCreateZADatabase() && CloseZADatabase();
}

bool clsPL2Database::RemoveParameterDatabase() {
    return RemoveZADatabase();
}

bool clsPL2Database::step(const char* name, const QString& failureTitle, const std::function<qint32()>& call,
                          bool* flag, bool flagOnSuccess) {
    try {
        const qint32 status = call();
        if (status == 0) {
            if (flag) {
                *flag = flagOnSuccess;
            }
            return true;
        }
        qCWarning(lcDatabase) << name << "failed with status" << status;
        if (!failureTitle.isEmpty()) {
            MsgBox(runtimeErrorText(status), vb::vbOKOnly, failureTitle);
        }
        return false;
    } catch (const RuntimeError& e) {
        MsgBox(QString::fromLatin1(name) + QStringLiteral(": ") + e.description(), vb::vbOKOnly);
    } catch (const std::exception& e) {
        MsgBox(QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()),
               vb::vbOKOnly);
    }
    return false;
}

bool clsPL2Database::CopyZADatabase() {
    return step(
        "CopyZADatabase", QStringLiteral("Initial Error"),
        [&] { return m_library.ZadbCopy(static_cast<qint16>(eLang)); }, &blnDBCopied, true);
}

bool clsPL2Database::OpenZADatabase() {
    return step(
        "OpenZADatabase", QStringLiteral("Open Error"), [&] { return m_library.ZadbOpen(); }, &blnDBOpened,
        true);
}

bool clsPL2Database::UparaCreateZADatabase() {
    // No title and no flag: a failure status is only logged, and the copied and opened states stay
    // as they were.
    return step("UparaCreateZADatabase", QString(), [&] {
        // Read inside the step, so an error from the size callback or from capacityOf is shown by
        // step() and the library is not called.
        const qint32 capacity = capacityOf(m_motorSize ? m_motorSize() : QString());
        // Zadbase accepts just model 2, option 0x600 and axis 1, and ignores the four 0xFFFF
        // arguments.
        return m_library.ZadbUparaCreate(static_cast<qint16>(eLang), 2, 0xFFFF, 0xFFFF, capacity, 0x600,
                                         0xFFFF, 0xFFFF, 1);
    });
}

bool clsPL2Database::CloseZADatabase() {
    return step(
        "CloseZADatabase", QStringLiteral("Close Error"), [&] { return m_library.ZadbClose(); }, &blnDBOpened,
        false);
}

bool clsPL2Database::RemoveZADatabase() {
    return step(
        "RemoveZADatabase", QStringLiteral("Remove Error"), [&] { return m_library.ZadbRemove(); },
        &blnDBCopied, false);
}

/*
 * Helpers shared by the project's windows: result codes are passed to the session for their text
 * or message box, open tool windows are looked up in WindowList, and grid descriptions get the
 * project's units. strToolWindow is empty until InitStrings() fills it from ChildKinds.
 */
#include "project/MainModule.h"

#include "device/Session.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/WindowList.h"
#include "project/clsPL2Project.h"

QStringList MainModule::strToolWindow;

QString MainModule::ErrorText(const Session& session, std::int32_t lngResult) {
    return session.ErrorText(lngResult);
}

void MainModule::DisplayError(const Session& session, std::int32_t lngResult, const QString& strMsg) {
    session.DisplayError(lngResult, strMsg);
}

bool MainModule::IsToolWindowOpened(const QString& strType) {
    const QString wanted = strType.toLower();
    for (const WindowList::Entry& entry : WindowList::loaded()) {
        const QString type = entry.typeName.toLower();
        if (type == QLatin1String("frmproperties")) {
            // One window type hosts the four property-grid groups; its caption's first word
            // ("Flexible", "Over", "Homing", "Interface") names the group.
            const QString caption = entry.caption();
            // A caption "Over Travel" gives "over", which matches any wanted type containing it. A
            // caption without a blank gives -1 and matches nothing.
            const qsizetype blank = caption.indexOf(QLatin1Char(' '));
            if (blank >= 0 && wanted.contains(caption.left(blank).toLower()))
                return true;
        } else if (type == wanted) {
            return true;
        }
    }
    return false;
}

bool MainModule::IsToolWindowOpened(ChildKind kind) {
    for (const WindowList::Entry& entry : WindowList::loaded()) {
        ChildKind shown{};
        // `shown` is compared only once byWindow() has recognised the window; its initial value
        // would otherwise pass for a real kind.
        if (ChildKinds::byWindow(entry.typeName, entry.caption(), shown) && shown == kind)
            return true;
    }
    return false;
}

void MainModule::InitStrings() {
    strToolWindow = ChildKinds::uploadKeys();
}

QString MainModule::DescribedWithProjectUnits(const clsPL2Project* project, QString description,
                                              const QString& unitKind) {
    if (!project)
        return description;
    const QString kind = unitKind.toLower();
    QString units;
    if (kind == QLatin1String("distance"))
        units = project->DistanceUnits();
    else if (kind == QLatin1String("speed"))
        units = project->SpeedUnits();
    else if (kind == QLatin1String("acceleration"))
        units = project->AccelerationUnits();
    else
        return description;
    // Reached only for a recognised unit kind, so other descriptions keep the units they came
    // with. `description` is the function's own copy; with "mm" as the distance units the result
    // ends in " (mm)".
    TrimCurrentUnits(description);
    return description + QStringLiteral(" (") + units + QLatin1Char(')');
}

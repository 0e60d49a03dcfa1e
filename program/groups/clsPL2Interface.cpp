/*
 * Sets up the property group for three Pn rows and leaves loading, editing and sending to the base
 * class, stepping in only before a row is written.
 */
#include "groups/clsPL2Interface.h"

clsPL2Interface::clsPL2Interface(clsPL2Project& project, const WindowFactory& makeWindow)
    : PropertyGroup(project,
                    {QStringLiteral("Interface"),
                     QStringLiteral("Interface Configuration"),
                     {QStringLiteral("Pn800"), QStringLiteral("Pn801"), QStringLiteral("Pn802")}},
                    makeWindow) {}

void clsPL2Interface::beforeWrite(int row, const QString& controllerValue) {
    // Pn800 and Pn802 pass silently; for Pn801 " 2 " is announced as 2, while text that is no
    // number would become 0, itself a valid index.
    if (cell(ParameterColumn::Pn, row) != QLatin1String("Pn801"))
        return;
    // The download has checked that the stored value is a whole number.
    emit InterfaceDownloadPn801(controllerValue.trimmed().toInt());
}

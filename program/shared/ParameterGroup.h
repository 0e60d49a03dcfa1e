#pragma once

#include "shared/ProjectItem.h"

#include <QStringList>

/// A project item over a ParameterColumn table (one row per parameter): the parameter editor,
/// gain tuning, mechanical system, flexible I/O, interface, over-travel and homing groups.
/// The path and table names are plain stored texts, set by the project when it opens.
class ParameterGroup : public ProjectItem {
    Q_OBJECT
public:
    using ProjectItem::ProjectItem;

    /// Full path of the project's working copy (its `tblParameters`).
    void setSaveDBPath(const QString& path) { m_saveDBPath = path; }
    const QString& SaveDBPath() const { return m_saveDBPath; }
    /// Name of the parameter-definition table of the servo parameter database.
    void setParametersTable(const QString& name) { m_parametersTable = name; }
    const QString& ParametersTable() const { return m_parametersTable; }

    /// Number of parameter rows of the group's table.
    virtual qint16 RowsInArray() const = 0;
    /// Copies the Value cells of rows it shares (matched by Pn) from the parameter editor's
    /// table, after the editor saved or uploaded.
    virtual void UpdateBlockMatrix() = 0;
    /// Fills the choice column of each list parameter from the choice lists (item k, counted
    /// from 1, is list k's items joined by "|"). Groups without list parameters do nothing.
    virtual void SetComboLists(const QStringList& colComboList) { Q_UNUSED(colComboList); }

private:
    QString m_saveDBPath;
    QString m_parametersTable;
};

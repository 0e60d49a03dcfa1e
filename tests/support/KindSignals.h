#pragma once

#include "shared/ProjectItem.h"

class clsPL2Project;

#include <QObject>
#include <QString>

/// One child's generic events without the kind, so that a test watching one child reads its
/// status, rows and window events as plain arguments (spy.at(0).at(0) is the status text).
class KindSignals : public QObject {
    Q_OBJECT
public:
    /// The watcher of `child`, made on first use and owned by the child.
    static KindSignals* of(ProjectChild* child);
    static KindSignals* of(ProjectChild& child) { return of(&child); }
    /// The watcher of the project's relay of the events of `kind`, owned by the project.
    static KindSignals* of(clsPL2Project* project, ChildKind kind);
    static KindSignals* of(clsPL2Project& project, ChildKind kind) { return of(&project, kind); }

signals:
    void status(const QString& strStatus);
    void downloading(qint16 iCurrentRow, qint16 iTotalRows);
    void uploading(qint16 iCurrentRow, qint16 iTotalRows);
    void closed();
    void applied();

private:
    explicit KindSignals(ProjectChild* child);
    KindSignals(clsPL2Project* project, ChildKind kind);
};

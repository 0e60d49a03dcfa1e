/*
 * Passes on the events of a project child as signals without the kind, taken either from the child
 * itself or from the project's relay filtered to one kind. Both lookups return an existing watcher
 * before making one, so repeated calls share it, and its QObject parent deletes it.
 */
#include "support/KindSignals.h"

#include "project/clsPL2Project.h"

KindSignals* KindSignals::of(ProjectChild* child) {
    // Direct children only, since a watcher deeper in the tree belongs to another object.
    if (auto* existing = child->findChild<KindSignals*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new KindSignals(child);
}

KindSignals::KindSignals(ProjectChild* child) : QObject(child) {
    // Direct, like the project's own connections, so a watcher sees each event inside its raise.
    connect(
        child, &ProjectChild::statusChanged, this, [this](ChildKind, const QString& s) { emit status(s); },
        Qt::DirectConnection);
    connect(
        child, &ProjectChild::transferProgress, this,
        [this](ChildKind, bool upload, qint16 row, qint16 total) {
            if (upload)
                emit uploading(row, total);
            else
                emit downloading(row, total);
        },
        Qt::DirectConnection);
    connect(
        child, &ProjectChild::closed, this, [this] { emit closed(); }, Qt::DirectConnection);
    connect(
        child, &ProjectChild::applied, this, [this] { emit applied(); }, Qt::DirectConnection);
}

KindSignals* KindSignals::of(clsPL2Project* project, ChildKind kind) {
    const QString name = QLatin1String(ChildKinds::row(kind).name);
    if (auto* existing = project->findChild<KindSignals*>(name, Qt::FindDirectChildrenOnly))
        return existing;
    return new KindSignals(project, kind);
}

// Connects status, transfer and closing events only, so applied() is emitted just by a watcher
// made from a child.
KindSignals::KindSignals(clsPL2Project* project, ChildKind kind) : QObject(project) {
    // Must equal the name the lookup searches for: it tells the watchers of one project apart by
    // kind, and without it each call would add another.
    setObjectName(QLatin1String(ChildKinds::row(kind).name));
    connect(
        project, &clsPL2Project::childStatus, this,
        [this, kind](ChildKind k, const QString& s) {
            if (k == kind)
                emit status(s);
        },
        Qt::DirectConnection);
    connect(
        project, &clsPL2Project::childTransferring, this,
        [this, kind](ChildKind k, bool upload, qint16 row, qint16 total) {
            // The project relays several kinds through one signal, so rows of other kinds are
            // dropped here.
            if (k != kind)
                return;
            if (upload)
                emit uploading(row, total);
            else
                emit downloading(row, total);
        },
        Qt::DirectConnection);
    connect(
        project, &clsPL2Project::childClosed, this,
        [this, kind](ChildKind k) {
            if (k == kind)
                emit closed();
        },
        Qt::DirectConnection);
}

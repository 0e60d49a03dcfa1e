/*
 * Keeps one process-wide list of windows in load order, held by QPointer so that a destroyed
 * window turns null instead of dangling. add(), remove() and loaded() sweep such entries out,
 * while typeName() only skips them. findByType() and activeChildType() search the copy that
 * loaded() returns, the latter starting from the widget the installed provider hands out. Nothing
 * locks the shared list.
 */
#include "platform/WindowList.h"

#include <QObject>
#include <algorithm>

namespace {
struct Registry {
    QList<WindowList::Entry> entries;
    std::function<QWidget*()> activeProvider;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

void dropDead() {
    auto& entries = registry().entries;
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const WindowList::Entry& e) { return !e.window; }),
        entries.end());
}
} // namespace

void WindowList::add(QWidget* window, const QString& typeName) {
    if (!window)
        return;
    dropDead();
    // A window added twice keeps its first place in the load order, which decides which window
    // findByType() returns.
    for (Entry& entry : registry().entries) {
        if (entry.window == window) {
            entry.typeName = typeName;
            return;
        }
    }
    registry().entries.append(Entry{QPointer<QWidget>(window), typeName});
}

void WindowList::remove(QWidget* window) {
    auto& entries = registry().entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [window](const Entry& e) { return !e.window || e.window == window; }),
                  entries.end());
}

void WindowList::clear() {
    registry().entries.clear();
    registry().activeProvider = nullptr;
}

QList<WindowList::Entry> WindowList::loaded() {
    dropDead();
    return registry().entries;
}

QString WindowList::typeName(const QWidget* window) {
    for (const Entry& entry : registry().entries) {
        // The null test matters for a null `window`: the entry of a destroyed window would
        // otherwise compare equal to it and lend its type name.
        if (entry.window && entry.window == window)
            return entry.typeName;
    }
    return QString();
}

QWidget* WindowList::findByType(const QString& typeName) {
    for (const Entry& entry : loaded()) {
        if (entry.typeName.compare(typeName, Qt::CaseInsensitive) == 0)
            return entry.window;
    }
    return nullptr;
}

void WindowList::setActiveChildProvider(std::function<QWidget*()> provider) {
    registry().activeProvider = std::move(provider);
}

QWidget* WindowList::activeChild() {
    return registry().activeProvider ? registry().activeProvider() : nullptr;
}

QString WindowList::activeChildType() {
    QWidget* active = activeChild();
    if (!active)
        return QString();
    const QList<Entry> entries = loaded();
    const auto typeOf = [&entries](const QWidget* widget) -> const Entry* {
        for (const Entry& entry : entries) {
            if (entry.window == widget)
                return &entry;
        }
        return nullptr;
    };
    if (const Entry* self = typeOf(active))
        return self->typeName;
    // The frame may hand out the MDI subwindow around a registered window.
    for (const Entry& entry : entries) {
        // With several registered windows inside the active widget, the one loaded first wins.
        if (active->isAncestorOf(entry.window))
            return entry.typeName;
    }
    // Or a widget inside one: the nearest registered window around it. The frame itself is
    // registered too and surrounds every child, so it must come last, never first.
    for (QWidget* around = active->parentWidget(); around; around = around->parentWidget()) {
        // From a button in a frmPosition that lies inside frmMain, the walk meets frmPosition
        // first and stops there.
        if (const Entry* entry = typeOf(around))
            return entry->typeName;
    }
    return QString();
}

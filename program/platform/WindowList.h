#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

/// The program's loaded windows, in the order they were loaded, each with its type name
/// ("frmMain", "frmPosition", "frmProperties", ...). Procedures that look for a window by type or
/// caption walk this list instead of the widget tree, so a window counts from its registration
/// (its load) until it is destroyed or removes itself (its unload), whether shown or hidden.
///
/// A window registers itself in its constructor:
///     WindowList::add(this, "frmPosition");
/// or holds a `WindowList::Registration` member for the same effect with removal in its destructor.
/// The caption is always read live from the widget's windowTitle().
namespace WindowList {

struct Entry {
    QPointer<QWidget> window;
    QString typeName;
    QString caption() const { return window ? window->windowTitle() : QString(); }
};

/// Registers a loaded window; removed again automatically when the widget is destroyed.
/// A second add of the same widget only updates its type name.
void add(QWidget* window, const QString& typeName);
/// Unregisters a window (its unload) before it is destroyed; unknown windows are ignored.
void remove(QWidget* window);
/// Forgets every window (tests).
void clear();

/// The loaded windows in load order (destroyed ones left out).
QList<Entry> loaded();
/// The type name of a registered window; empty when it is not registered.
QString typeName(const QWidget* window);
/// The first loaded window of this type (case-insensitive); null for none.
QWidget* findByType(const QString& typeName);

/// The active child window of the main window. The frame installs the provider (normally its
/// MDI area's active subwindow's widget); without a provider there is no active child.
void setActiveChildProvider(std::function<QWidget*()> provider);
QWidget* activeChild();
/// Type name of the active child window; empty when there is none or it is not registered.
QString activeChildType();

/// RAII registration for a window class member.
class Registration {
public:
    Registration(QWidget* window, const QString& typeName) : m_window(window) { add(window, typeName); }
    ~Registration() { remove(m_window); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    QWidget* m_window;
};

} // namespace WindowList

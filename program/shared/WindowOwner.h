#pragma once

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <utility>

/// How a project item owns its tool window. The window is made on first use, not with the item,
/// so that opening a project builds no window the user does not open; from then on it lives as
/// long as the item, and its flags keep their values from one showing to the next.
///
/// Everything the item asks of its window (window(), or the owner used as a pointer) makes it;
/// only Unload and BringToFront, which a window never made has nothing for, use made(). The item hands over,
/// with the maker, what a new window must be told and connected to (`adopt`, run once); connections made with
/// forward() are cut before the window is destroyed, so nothing it raises while going reaches the item.
template <class Window> class WindowOwner {
public:
    using Maker = std::function<std::unique_ptr<Window>()>;
    using Adopt = std::function<void(Window&)>;

    WindowOwner() = default;
    WindowOwner(Maker maker, Adopt adopt) : m_maker(std::move(maker)), m_adopt(std::move(adopt)) {}
    WindowOwner(const WindowOwner&) = delete;
    WindowOwner& operator=(const WindowOwner&) = delete;
    ~WindowOwner() { destroy(); }

    /// The window, made (and adopted) on the first call; null when there is no maker or it made
    /// none, which is asked only once.
    Window* window() const {
        if (!m_asked) {
            m_asked = true;
            if (m_maker)
                m_window = m_maker();
            if (m_window && m_adopt)
                m_adopt(*m_window);
        }
        return m_window.get();
    }
    /// The window if it has been made; never makes it.
    Window* made() const { return m_window.get(); }

    /// The owner uses its window as through a pointer: a test for a window, or a call on it, makes
    /// the window first.
    Window* get() const { return window(); }
    Window* operator->() const { return window(); }
    explicit operator bool() const { return window() != nullptr; }

    /// Connects a signal of the window (or of an object it holds) to the item, directly: the
    /// window's statement after raising an event sees its result.
    template <class Sender, class Signal, class Receiver, class Slot>
    void forward(const Sender* sender, Signal signal, const Receiver* receiver, Slot&& slot) {
        m_connections.append(
            QObject::connect(sender, signal, receiver, std::forward<Slot>(slot), Qt::DirectConnection));
    }

    /// Loads and shows the window by `how`; false without a window or when `how` throws.
    template <class How> bool show(How&& how) {
        Window* w = window();
        if (!w)
            return false;
        try {
            return how(*w);
        } catch (...) {
            return false;
        }
    }
    void unload() {
        if (Window* w = made())
            w->Unload();
    }
    void bringToFront() {
        if (Window* w = made())
            w->BringToFront();
    }

    /// Cuts the window's connections to the item and destroys it; the item's destructor calls this
    /// first, while the item the window reports to still exists.
    void destroy() {
        for (const QMetaObject::Connection& connection : std::as_const(m_connections))
            QObject::disconnect(connection);
        m_connections.clear();
        m_window.reset();
    }

private:
    Maker m_maker;
    Adopt m_adopt;
    mutable bool m_asked = false;
    mutable std::unique_ptr<Window> m_window;
    QList<QMetaObject::Connection> m_connections;
};

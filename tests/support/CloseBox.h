#pragma once

// The close box of a window pressed as the user presses it: the close that the window system sends
// to a window of its own, or a click on the close button drawn in the caption of its frame in the
// main window's document area. Header only.

#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QWindow>

namespace CloseBox {

/// The close button of a document-area frame, in the frame's coordinates, found as the frame finds
/// it: its caption's controls as the style lays them out, hit-tested at the button's centre.
inline QPoint buttonOf(QMdiSubWindow* frame) {
    QStyleOptionTitleBar options;
    options.initFrom(frame);
    options.subControls = QStyle::SC_All;
    options.titleBarFlags = frame->windowFlags();
    options.titleBarState = frame->windowState();
    // The frame draws its caption inside a 4-pixel border, as tall as the style's caption plus it.
    const int border = 4;
    const int height = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &options, frame) + border;
    options.rect = QRect(border, border, frame->width() - 2 * border, height - border);
    const QRect button =
        frame->style()->subControlRect(QStyle::CC_TitleBar, &options, QStyle::SC_TitleBarCloseButton, frame);
    if (!button.isValid() ||
        frame->style()->hitTestComplexControl(QStyle::CC_TitleBar, &options, button.center(), frame) !=
            QStyle::SC_TitleBarCloseButton)
        return {};
    return button.center();
}

/// Presses the close box of the frame `window` is shown in. False when the window shows in no
/// frame with a close box that can be found.
inline bool press(QWidget* window) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        const QPoint button = buttonOf(frame);
        if (button.isNull())
            return false;
        QPointer<QMdiSubWindow> guard(frame);
        QTest::mouseMove(frame, button);
        QTest::mousePress(frame, Qt::LeftButton, Qt::NoModifier, button);
        if (guard)
            QTest::mouseRelease(frame, Qt::LeftButton, Qt::NoModifier, button);
        return true;
    }
    QWindow* handle = window->window()->windowHandle();
    if (!handle)
        return false;
    // What the window system delivers when its close box is pressed.
    handle->close();
    return true;
}

} // namespace CloseBox

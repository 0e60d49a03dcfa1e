#include "device/clsPL2InitialSettings.h"

#include "device/frmInitialSettings.h"
#include "platform/WindowList.h"

#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <algorithm>

clsPL2InitialSettings::clsPL2InitialSettings(QWidget* over)
    : m_over(over), frm(std::make_unique<frmInitialSettings>()) {}

clsPL2InitialSettings::~clsPL2InitialSettings() = default;

void clsPL2InitialSettings::BringToFront() {
    frm->raise();
    frm->activateWindow();
}

bool clsPL2InitialSettings::Show_Settings(const QString& sAxis, std::int32_t lBaud, std::int16_t iCOM) {
    frm->setAxis(sAxis);
    frm->setBaud(lBaud);
    frm->setCOM(iCOM);
    WindowList::add(frm.get(), "frmInitialSettings");
    frm->Form_Load();
    placeOver();
    frm->show();
    return true;
}

void clsPL2InitialSettings::Unload_Settings() {
    frm->close();
    WindowList::remove(frm.get());
}

void clsPL2InitialSettings::placeOver() {
    if (!m_over)
        return;
    // Left to itself a window manager puts a window of no owner wherever the screen is free, which
    // with the main window and the splash screen up can be a corner, partly off the screen. As a
    // window of the main window's it stays above it.
    frm->winId();
    if (QWindow* own = frm->windowHandle(); own && m_over->windowHandle())
        own->setTransientParent(m_over->windowHandle());
    // The frame the window manager adds is not known before the window shows: room is kept for
    // the main window's, and at least for a title bar and borders of the size the style draws.
    const int border = frm->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int titleBar = frm->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRect inner = m_over->geometry();
    const QRect outer = m_over->frameGeometry();
    const QMargins frame(
        std::max(border, inner.left() - outer.left()), std::max(titleBar + border, inner.top() - outer.top()),
        std::max(border, outer.right() - inner.right()), std::max(border, outer.bottom() - inner.bottom()));
    QRect placed = QRect(QPoint(), frm->size()).marginsAdded(frame);
    placed.moveCenter(m_over->frameGeometry().center());
    if (const QScreen* screen = m_over->screen()) {
        const QRect available = screen->availableGeometry();
        placed.moveLeft(std::clamp(placed.left(), available.left(),
                                   std::max(available.left(), available.right() + 1 - placed.width())));
        placed.moveTop(std::clamp(placed.top(), available.top(),
                                  std::max(available.top(), available.bottom() + 1 - placed.height())));
    }
    frm->move(placed.topLeft());
}

#pragma once

#include <QPointer>

#include "device/frmProductInfo.h"

/// Owner of the product information window, created once at start-up with the device object and
/// kept until exit. It keeps the same window object from one showing to the next.
class clsPL2ProductInfo {
public:
    /// The window shows what `session`'s device object reads.
    explicit clsPL2ProductInfo(Session& session, QWidget* parent = nullptr);
    ~clsPL2ProductInfo();
    clsPL2ProductInfo(const clsPL2ProductInfo&) = delete;
    clsPL2ProductInfo& operator=(const clsPL2ProductInfo&) = delete;

    /// Loads the window (reading the facts when online), shows it modally and unloads it when the
    /// user closes it; returns then.
    void Show();

    frmProductInfo* form() const { return frm; }

private:
    // Guarded: the window is a child of the main window, which may delete it first at exit.
    QPointer<frmProductInfo> frm;
};

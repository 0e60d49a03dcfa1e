#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class QWidget;
class frmInitialSettings;

/// Owner of the start-up settings window: created with its window object, shows it modeless with
/// the settings the main window read, and unloads it when start-up is over.
class clsPL2InitialSettings {
public:
    /// The window shows centred over `over` (the main window) and is kept above it; without one
    /// the window system places it.
    explicit clsPL2InitialSettings(QWidget* over = nullptr);
    ~clsPL2InitialSettings();
    clsPL2InitialSettings(const clsPL2InitialSettings&) = delete;
    clsPL2InitialSettings& operator=(const clsPL2InitialSettings&) = delete;

    /// Raises the window above the others (the splash screen shares the screen with it).
    void BringToFront();
    /// Writes the values into the window, loads it and shows it modeless; returns true.
    bool Show_Settings(const QString& sAxis, std::int32_t lBaud, std::int16_t iCOM);
    /// Closes the window; the object may show it again.
    void Unload_Settings();

    frmInitialSettings* form() const { return frm.get(); }

private:
    /// Centred over the window it belongs to, whole on that window's screen.
    void placeOver();

    QWidget* m_over = nullptr;
    std::unique_ptr<frmInitialSettings> frm;
};

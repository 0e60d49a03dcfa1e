#pragma once

// The fonts a window is checked at: the machine's default and one wider than any the program is
// tuned to, so that a layout sized in pixels shows up on any machine, not only on one whose
// fonts are narrower than the designer's.

#include <QApplication>
#include <QFont>
#include <QString>
#include <vector>

/// Scales the application font for as long as it lives (windows made meanwhile take it).
class ScopedApplicationFont {
public:
    explicit ScopedApplicationFont(double scale) : m_saved(QApplication::font()) {
        QFont font = m_saved;
        font.setPointSizeF(m_saved.pointSizeF() * scale);
        QApplication::setFont(font);
    }
    ~ScopedApplicationFont() { QApplication::setFont(m_saved); }
    ScopedApplicationFont(const ScopedApplicationFont&) = delete;
    ScopedApplicationFont& operator=(const ScopedApplicationFont&) = delete;

private:
    QFont m_saved;
};

/// The scales a text-fit test runs at, with a name for its messages.
struct FontScale {
    const char* name;
    double scale;
};

inline const std::vector<FontScale>& checkedFontScales() {
    static const std::vector<FontScale> scales = {{"default font", 1.0}, {"wider font", 1.3}};
    return scales;
}

#pragma once

#include "shared/ToolWindow.h"

#include <cstdint>
#include <functional>
#include <memory>

class clsPL2Zone;
class clsPL2Jog;

/// What the zone and jog tables need of their editor windows: the ToolWindow contract, showing and
/// unloading, the column captions, and the window's one-cell buffer, which copies, cuts and pastes
/// the window's active cell. The window checks typed values against the device limits its owner
/// hands over (divided by the project's conversion factor).
class CellTableWindow : public ToolWindow {
public:
    /// Loads the window (binding its grid to the owner's table) and shows it modeless; false when
    /// it cannot be loaded or shown.
    virtual bool Show() = 0;
    virtual void Unload() = 0;
    virtual void BringToFront() = 0;
    /// Rewrites the column captions with the project's current unit names.
    virtual void UpdateUnitsInHeader() = 0;

    /// The active cell can be copied or cut / the cell buffer holds a value.
    virtual bool CanCopyCell() const { return m_canCopyCell; }
    virtual void setCanCopyCell(bool value) { m_canCopyCell = value; }
    virtual bool CanPasteCell() const { return m_canPasteCell; }
    virtual void setCanPasteCell(bool value) { m_canPasteCell = value; }
    /// The table cell (row 1.., column 1..) the user works on.
    virtual int ActiveRow() const = 0;
    virtual int ActiveCol() const = 0;
    virtual void CopyCellContentsIntoBuffer(int iRow, int iCol) = 0;
    /// Copies the cell into the buffer, then empties it.
    virtual void CutCellContentsIntoBuffer(int iRow, int iCol) = 0;
    virtual void PasteCellContentsFromBuffer(int iRow, int iCol) = 0;

    /// Device limits in counts for the window's own checks.
    std::int32_t MaximumControllerValue() const { return m_maximum; }
    void setMaximumControllerValue(std::int32_t value) { m_maximum = value; }
    std::int32_t MinimumControllerValue() const { return m_minimum; }
    void setMinimumControllerValue(std::int32_t value) { m_minimum = value; }

private:
    bool m_canCopyCell = false;
    bool m_canPasteCell = false;
    std::int32_t m_maximum = 0;
    std::int32_t m_minimum = 0;
};

/// The registered maker of one table kind's window. Until one is set, a new table of that kind
/// has no window: Show_ returns false and nothing can be copied or pasted. An empty maker removes
/// it.
template <class Owner> struct CellTableWindowMaker {
    using Maker = std::function<std::unique_ptr<CellTableWindow>(Owner& owner)>;
    static void set(Maker maker) { registered() = std::move(maker); }
    static const Maker& get() { return registered(); }

private:
    static Maker& registered() {
        static Maker maker;
        return maker;
    }
};

namespace ZoneWindows {
using Maker = CellTableWindowMaker<clsPL2Zone>::Maker;
inline void setMaker(Maker maker) {
    CellTableWindowMaker<clsPL2Zone>::set(std::move(maker));
}
inline const Maker& maker() {
    return CellTableWindowMaker<clsPL2Zone>::get();
}
} // namespace ZoneWindows

namespace JogWindows {
using Maker = CellTableWindowMaker<clsPL2Jog>::Maker;
inline void setMaker(Maker maker) {
    CellTableWindowMaker<clsPL2Jog>::set(std::move(maker));
}
inline const Maker& maker() {
    return CellTableWindowMaker<clsPL2Jog>::get();
}
} // namespace JogWindows

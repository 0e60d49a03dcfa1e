#pragma once

#include "shared/ToolWindow.h"

#include <cstdint>
#include <functional>
#include <memory>

class clsPL2Position;

/// What the index table needs of its editor window: the ToolWindow contract, showing and
/// unloading, the column captions, and the window's row buffer, which copies, cuts and pastes
/// whole steps at the window's active row. The window keeps the device limits it checks entries
/// against; its owner hands them over when it creates the window.
class PositionWindow : public ToolWindow {
public:
    /// Loads the window (binding its grid to the owner's table) and shows it modeless; false when
    /// it cannot be loaded or shown.
    virtual bool Show() = 0;
    virtual void Unload() = 0;
    virtual void BringToFront() = 0;
    /// Rewrites the column captions with the project's current unit names.
    virtual void UpdateUnitsInHeader() = 0;

    /// A row can be copied or cut / the row buffer holds a row.
    virtual bool CanCopyRow() const { return m_canCopyRow; }
    virtual void setCanCopyRow(bool value) { m_canCopyRow = value; }
    virtual bool CanPasteRow() const { return m_canPasteRow; }
    virtual void setCanPasteRow(bool value) { m_canPasteRow = value; }
    /// The table row (1..128) the user works on.
    virtual int ActiveRow() const = 0;
    virtual void CopyRowContentsIntoBuffer(int row) = 0;
    /// Copies the row into the buffer, then empties it.
    virtual void CutRowContentsIntoBuffer(int row) = 0;
    virtual void PasteRowContentsFromBuffer(int row) = 0;

    /// Device limits in counts for the window's own checks.
    std::int32_t MaximumControllerValue() const { return m_maximum; }
    std::int32_t MinimumControllerValuePosition() const { return m_minimumPosition; }
    std::int32_t MinimumControllerValueSpeed() const { return m_minimumSpeed; }
    void setControllerLimits(std::int32_t maximum, std::int32_t minimumPosition, std::int32_t minimumSpeed) {
        m_maximum = maximum;
        m_minimumPosition = minimumPosition;
        m_minimumSpeed = minimumSpeed;
    }

private:
    bool m_canCopyRow = false;
    bool m_canPasteRow = false;
    std::int32_t m_maximum = 0;
    std::int32_t m_minimumPosition = 0;
    std::int32_t m_minimumSpeed = 0;
};

namespace PositionWindows {
/// Makes the editor window of an index table (not yet loaded or shown).
using Maker = std::function<std::unique_ptr<PositionWindow>(clsPL2Position& owner)>;
/// The maker every new index table uses; until one is set a table has no window (Show_ returns
/// false and nothing can be copied or pasted). An empty maker removes it.
void setMaker(Maker maker);
const Maker& maker();
} // namespace PositionWindows

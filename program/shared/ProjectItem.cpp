#include "shared/ProjectItem.h"

#include "shared/RowTransfer.h"
#include "shared/ToolWindow.h"

#include <algorithm>
#include <utility>

bool ProjectItem::HoldsUnsavedChanges() const {
    const ToolWindow* window = madeWindow();
    return NeedsSaving() || (window && window->NotCommitted());
}

bool ProjectItem::takeWindowChanges(const std::function<bool()>& save) {
    ToolWindow* window = madeWindow();
    if (!window || !window->IsDirty())
        return false;
    setNeedsSaving(true);
    setIsDirty(true);
    if (save())
        window->setIsDirty(false);
    return true;
}

bool ProjectItem::commitUploaded(const std::function<bool()>& save) {
    const bool neededSaving = NeedsSaving();
    const bool wasDirty = IsDirty();
    // A value the upload kept in place of the module's is still to go.
    const QList<UntakenValue> outOfRange = std::exchange(m_outOfRange, {});
    const bool kept = std::any_of(outOfRange.begin(), outOfRange.end(),
                                  [](const UntakenValue& value) { return value.marked; });
    setNeedsSaving(true);
    setIsDirty(kept);
    if (save())
        return true;
    setNeedsSaving(neededSaving);
    setIsDirty(wasDirty);
    DiscardUploadedData();
    // The upload read its rows, but the project did not take them: its ending says so.
    raiseStatus(RowTransfer::statusText(RowTransfer::Upload, RowTransfer::Ending::Failed));
    return false;
}

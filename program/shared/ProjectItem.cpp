#include "shared/ProjectItem.h"

bool ProjectItem::commitUploaded(const std::function<bool()>& save) {
    const bool neededSaving = NeedsSaving();
    const bool wasDirty = IsDirty();
    setNeedsSaving(true);
    setIsDirty(false);
    if (save())
        return true;
    setNeedsSaving(neededSaving);
    setIsDirty(wasDirty);
    DiscardUploadedData();
    return false;
}

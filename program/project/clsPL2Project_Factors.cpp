// The project's units and conversion factors, and a change of them carried into every stored value:
// another time base or machine unit, another resolution, an upload that brought the module's
// units. A change is recorded whole in the working copy or not at all.

#include "device/Session.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/WindowList.h"
#include "project/clsPL2Project.h"
#include "shared/ToolWindow.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
/// The project takes over what a data set's flags say.
void takeFlagsOf(clsPL2Project& project, const ProjectChild* child) {
    const auto* item = qobject_cast<const ProjectItem*>(child);
    if (!item)
        return;
    project.setNeedsSaving(project.NeedsSaving() || item->NeedsSaving());
    project.setIsDirty(project.IsDirty() || item->IsDirty());
}

/// What a change of the working copy may alter in memory: every data set's table with its
/// download marks, its flags and its window's number of decimals, and the project's own flags.
/// A change the working copy did not take puts it all back, so that no window, mark or flag
/// speaks of values the project does not hold.
class HeldState {
public:
    explicit HeldState(clsPL2Project& project) : m_project(project) {
        m_dirty = project.IsDirty();
        m_needsSaving = project.NeedsSaving();
        for (const ChildKindRow& row : ChildKinds::all()) {
            auto* item = qobject_cast<ProjectItem*>(project.child(row.kind));
            if (!item)
                continue;
            Item held{item, item->GetBlockMatrix(), item->IsDirty(), item->NeedsSaving(), {}, {}};
            if (auto* dependent = dynamic_cast<ResolutionDependent*>(item))
                held.invalidated = dependent->Invalidated();
            if (const ToolWindow* window = item->madeWindow())
                held.windowResolution = window->Resolution();
            m_items.push_back(std::move(held));
        }
        // The owed home offset is re-expressed with the rows and goes back with them.
        if (const HomingItem* homing = project.Homing())
            m_owedOffset = homing->OwedHomeOffset();
    }

    void restore() const {
        for (const Item& held : m_items) {
            ProjectItem* item = held.item;
            item->setIsDirty(held.dirty);
            item->setNeedsSaving(held.needsSaving);
            if (held.invalidated)
                dynamic_cast<ResolutionDependent&>(*item).setInvalidated(*held.invalidated);
            // The mechanical system's open window holds the change the user is still deciding on.
            if (item->kind() == ChildKind::MechanicalSystem)
                continue;
            *item->LoadFromProject() = held.table;
            ToolWindow* window = item->madeWindow();
            if (!window)
                continue;
            if (held.windowResolution)
                window->setResolution(*held.windowResolution);
            if (m_project.session().Opened(item->kind()))
                window->RefreshGrid();
        }
        if (HomingItem* homing = m_project.Homing())
            homing->RestoreOwedHomeOffset(m_owedOffset);
        m_project.setIsDirty(m_dirty);
        m_project.setNeedsSaving(m_needsSaving);
    }

private:
    struct Item {
        ProjectItem* item;
        BlockMatrix table;
        bool dirty;
        bool needsSaving;
        std::optional<bool> invalidated;
        std::optional<qint16> windowResolution;
    };
    clsPL2Project& m_project;
    std::vector<Item> m_items;
    bool m_dirty = false;
    bool m_needsSaving = false;
    std::optional<HomingItem::OwedOffset> m_owedOffset;
};
} // namespace

// ---- units and conversion factors --------------------------------------------------------------

void clsPL2Project::GetConversionFactors() {
    if (m_timeUnits == QLatin1String("seconds"))
        m_factor[3] = 60;
    else if (m_timeUnits == QLatin1String("minutes"))
        m_factor[3] = 1;
    m_factor[0] = std::pow(10.0, m_resolution);
    m_factor[1] = m_factor[3] * m_factor[0] / 1000;
    m_factor[2] = m_factor[1] * m_factor[3] / 60 / 1000;
}

void clsPL2Project::UpdateMechanicalSystemValues(bool blnIsMachineUnits) {
    if (const MechanicalSystemItem* mechanicalSystem = MechanicalSystem()) {
        m_resolution = mechanicalSystem->Resolution();
        m_distanceUnits = mechanicalSystem->DistanceUnits();
        m_timeUnits = mechanicalSystem->TimeUnits();
        m_speedUnits = mechanicalSystem->SpeedUnits();
        m_accelerationUnits = mechanicalSystem->AccelerationUnits();
    }
    UpdateUnitsInToolWindows();
    if (!blnIsMachineUnits)
        GetConversionFactors();
}

void clsPL2Project::UpdateUnitsInToolWindows() {
    for (const WindowList::Entry& w : WindowList::loaded()) {
        ChildKind kind{};
        if (!ChildKinds::byWindow(w.typeName, w.caption(), kind))
            continue;
        ProjectChild* c = child(kind);
        if (auto* table = qobject_cast<ProjectTable*>(c))
            table->UpdateUnitsDisplayed();
        else if (auto* homing = qobject_cast<HomingItem*>(c))
            homing->UpdateUnitsDisplayed();
        else if (auto* overTravel = qobject_cast<OverTravelItem*>(c))
            overTravel->UpdateUnitsDisplayed();
    }
}

bool clsPL2Project::GetInvalidatedItems(QString& strList) {
    // Every flag is read before the first is cleared.
    QList<ChildKind> limited;
    for (ChildKind kind : ChildKinds::inOrder(&ChildKindRow::resolutionOrder))
        if (auto* c = dynamic_cast<ResolutionDependent*>(child(kind)); c && c->Invalidated())
            limited << kind;
    for (ChildKind kind : limited) {
        if (const char* name = ChildKinds::row(kind).uploadKey)
            strList += QStringLiteral(", ") + QLatin1String(name);
        dynamic_cast<ResolutionDependent*>(child(kind))->setInvalidated(false);
    }
    if (strList.startsWith(QStringLiteral(", ")))
        strList.remove(0, 2);
    return !limited.isEmpty();
}

// ---- a change of factors -----------------------------------------------------------------------

void clsPL2Project::reportLimited() {
    if (m_writingAsOne) {
        m_limitsToReport = true;
        return;
    }
    QString list;
    if (GetInvalidatedItems(list))
        emit InvalidatedResolutionUpdate(list);
}

bool clsPL2Project::CarryResolutionChange(bool withSystem, float D_Length) {
    takeFlagsOf(*this, MechanicalSystem());
    // A refused write ends the walk: the whole change is then not taken (WriteAsOne).
    // What had to be limited shows in the Invalidated flags.
    bool written = true;
    for (ChildKind kind :
         ChildKinds::inOrder(withSystem ? &ChildKindRow::systemOrder : &ChildKindRow::resolutionOrder)) {
        auto* c = dynamic_cast<ResolutionDependent*>(child(kind));
        if (!c)
            continue;
        written = withSystem ? c->SystemAndResolutionChanged(m_resolution, D_Length)
                             : c->ChangeResolution(m_resolution);
        if (!written)
            break;
    }
    if (written)
        m_storedFactors = m_factor;
    if (!withSystem)
        reportLimited();
    return written;
}

bool clsPL2Project::CarryFactorChange(const QList<ChildKind>& brought) {
    // The time factor is left out: no stored value converts with it alone.
    if (!m_storedFactors || std::equal(m_factor.begin(), m_factor.begin() + 3, m_storedFactors->begin())) {
        m_storedFactors = m_factor;
        return true;
    }
    // The user values stay as shown; only their counts follow. What had to be limited shows in the
    // Invalidated flags.
    bool written = true;
    for (ChildKind kind : ChildKinds::inOrder(&ChildKindRow::resolutionOrder)) {
        auto* c = dynamic_cast<ResolutionDependent*>(child(kind));
        if (!c || brought.contains(kind))
            continue;
        // A refused write ends the work: the data sets after it keep their counts until it is done.
        written = c->ConvertStoredValues();
        takeFlagsOf(*this, child(kind));
        if (!written)
            break;
    }
    if (written)
        m_storedFactors = m_factor;
    reportLimited();
    return written;
}

bool clsPL2Project::WriteAsOne(const std::function<bool()>& work) {
    if (m_projectDatabasePath.isEmpty() || m_writingAsOne)
        return work();
    const std::optional<std::array<double, 4>> storedFactors = m_storedFactors;
    const HeldState held(*this);
    bool written = false;
    {
        m_writingAsOne = true;
        m_limitsToReport = false;
        const auto done = qScopeGuard([this] { m_writingAsOne = false; });
        try {
            WritesTogether together(m_projectDatabasePath);
            written = work();
            if (written)
                together.commit();
        } catch (const RuntimeError& e) {
            MsgBox(QStringLiteral("clsPL2Project.WriteAsOne: ") + e.description(), vb::vbOKOnly);
            written = false;
        }
    }
    if (written) {
        if (std::exchange(m_limitsToReport, false))
            reportLimited();
        return true;
    }
    m_limitsToReport = false;
    m_storedFactors = storedFactors;
    held.restore();
    return false;
}

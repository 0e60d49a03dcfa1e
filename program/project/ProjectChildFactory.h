#pragma once

#include "shared/ChildKind.h"

#include <array>
#include <functional>
#include <memory>

class ProjectChild;
class clsPL2Project;

/// How a project makes its children: one maker per kind. A kind without a maker is simply absent
/// from the project (its accessor returns null and every sequence skips it). The program's own
/// makers are set up beside the start-up; tests set doubles for the kinds they look at.
class ProjectChildFactory {
public:
    /// Makes the child of one kind for `project`; the child's kind() must be that kind.
    using Maker = std::function<std::unique_ptr<ProjectChild>(clsPL2Project& project)>;

    /// Sets the maker of `kind`; an empty one leaves the kind out.
    void set(ChildKind kind, Maker maker) { m_makers[ChildKinds::index(kind)] = std::move(maker); }
    const Maker& maker(ChildKind kind) const { return m_makers[ChildKinds::index(kind)]; }
    /// A maker for `kind` is set.
    bool makes(ChildKind kind) const { return static_cast<bool>(maker(kind)); }

    /// The makers a project made without a factory uses: the program's own, set once at start-up
    /// (none before, so such a project has no children).
    static const ProjectChildFactory& program();
    static void setProgram(const ProjectChildFactory& factory);

private:
    std::array<Maker, kChildKindCount> m_makers;
};

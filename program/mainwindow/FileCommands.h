#pragma once

#include <QString>
#include <functional>
#include <memory>

class Session;
class clsPL2Project;

/// Settings of the main window's project file commands that tests replace.
namespace FileCommands {

/// Makes the project object that New, Open, a recent file or a named file opens into. The
/// default makes the program's own project; tests make one with test doubles of its children.
/// The project belongs to the main window's session.
using ProjectMaker = std::function<std::shared_ptr<clsPL2Project>(Session& session)>;
void setProjectMaker(ProjectMaker maker); ///< empty restores the default
std::shared_ptr<clsPL2Project> makeProject(Session& session);

/// The program folder that holds the project template "Quindalore.qdw" and "VexInfo.mdb": the
/// executable's folder unless set (tests point it at the build's program folder).
QString programFolder();
void setProgramFolder(const QString& folder); ///< empty restores the default

/// The file filter of the project dialogs.
QString projectFilter();
/// `path` with ".qdx" added when the typed name has no such extension (any letter case).
QString withProjectExtension(const QString& path);

} // namespace FileCommands

#pragma once

#include <QString>

namespace desktop {

// The program's version as the build gives it (the project's one version
// number): what the About box, `orlanview --version` and the package show.
QString VersionText();
// The same as a plain C string, for use before any Qt object exists.
const char *VersionCString();

} // namespace desktop

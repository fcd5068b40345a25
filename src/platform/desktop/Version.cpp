#include "Version.h"

#ifndef OV_VERSION
#error "OV_VERSION comes from the project's version in CMake"
#endif

namespace desktop {

const char *VersionCString() {
  return OV_VERSION;
}

QString VersionText() {
  return QStringLiteral(OV_VERSION);
}

} // namespace desktop

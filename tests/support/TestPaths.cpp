#include "TestPaths.h"

#include <cstdlib>

namespace ov::test {

std::string fixture(const std::string &name) {
  const char *dir = std::getenv("OV_FIXTURE_DIR");
  return std::string(dir && *dir ? dir : OV_FIXTURE_DIR) + "/" + name;
}

} // namespace ov::test

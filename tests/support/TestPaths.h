#pragma once

#include <string>

namespace ov::test {

// Full path of a generated media file (see scripts/make_media.sh).
std::string fixture(const std::string &name);

} // namespace ov::test

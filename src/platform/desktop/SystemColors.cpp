#include "SystemColors.h"

namespace syscolor {

uint32_t ColorToRGB(TColor color) {
  const auto value = static_cast<uint32_t>(color);
  if (value & 0x80000000u)
    return SysColorRGB(static_cast<uint8_t>(value & 0xFF));
  return value & 0x00FFFFFFu;
}

} // namespace syscolor

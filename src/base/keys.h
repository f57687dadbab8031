// Virtual-key codes and hotkey modifier bits the launcher's key rules speak of (the Windows
// values; the Linux edition maps its key symbols onto them).
#pragma once

#include <cstdint>

namespace qelmar {

constexpr std::uint32_t kVkTab = 0x09;
constexpr std::uint32_t kVkReturn = 0x0D;
constexpr std::uint32_t kVkEscape = 0x1B;
constexpr std::uint32_t kVkF5 = 0x74;

constexpr std::uint32_t kModAlt = 1;
constexpr std::uint32_t kModControl = 2;
constexpr std::uint32_t kModShift = 4;

}  // namespace qelmar

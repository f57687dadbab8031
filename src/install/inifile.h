// Initialization-file text with the rules of the Windows private-profile functions:
// section and key names match without regard to case, values are trimmed of blanks (and of
// one pair of enclosing quotes), the first matching section and key win. Lines that are
// not touched are kept byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qelmar::ini {

std::optional<std::string> Lookup(std::string_view content, std::string_view section,
                                  std::string_view key);

// The content with [section] key set to value.
std::string Update(std::string_view content, std::string_view section, std::string_view key,
                   std::string_view value);

}  // namespace qelmar::ini

/*
 * Turns the leading number of a settings text into an int, clamping anything beyond the int range
 * to its nearest bound.
 */
#include "install/settings.h"

#include <climits>

#include "base/text.h"

namespace qelmar {

int SettingToInt(const std::string& text) {
    long v = LeadingLong(text);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace qelmar

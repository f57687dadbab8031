// The settings file systemset.ini: one value as text, with a default.
#pragma once

#include <string>

namespace qelmar {

constexpr size_t kSettingMaxChars = 259;

// A settings file larger than this, or anything at its path but a regular file, reads as
// an empty file and is never rewritten.
constexpr size_t kSettingsFileMaxBytes = size_t{1} << 20;

// Reads [section] key from the settings file (GetDataFolder() + "res//systemset.ini").
// Names match without regard to case, blanks around the value are dropped, a missing file,
// section or key gives `defaultValue`. The result is cut to 259 characters.
std::string ReadSetting(const std::string& section, const std::string& key,
                        const std::string& defaultValue);

// Writes [section] key=value: replaces the key's value in place, adds a missing key at the
// end of its section, a missing section at the end of the file, creates a missing file.
// A failure is not reported; the value is then simply not saved. A read-only file is left
// as it is; a rewritten file keeps its permissions.
void WriteSetting(const std::string& section, const std::string& key, const std::string& value);

// Decimal text to integer the way the settings values are read: leading blanks, an
// optional sign, the leading digits; 0 when there are none.
int SettingToInt(const std::string& text);

}  // namespace qelmar

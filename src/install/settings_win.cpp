#include <windows.h>

#include "base/winstr.h"
#include "install/paths.h"
#include "install/settings.h"

namespace qelmar {

std::string ReadSetting(const std::string& section, const std::string& key,
                        const std::string& defaultValue) {
    wchar_t buf[kSettingMaxChars + 1] = {};
    GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(),
                             Widen(defaultValue).c_str(), buf, kSettingMaxChars + 1,
                             Widen(SettingsFilePath()).c_str());
    return Narrow(buf);
}

void WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(value).c_str(),
                               Widen(SettingsFilePath()).c_str());
}

}  // namespace qelmar

#include <windows.h>

#include "base/fileutil.h"
#include "base/winstr.h"
#include "install/paths.h"
#include "install/settings.h"

namespace qelmar {

namespace {

// The profile functions read whatever is at the path, whole and as often as asked: only a
// regular file of a settings file's size is handed to them. Anything else there reads as
// an empty file and is never written.
bool UsableSettingsFile(const std::string& path) {
    return !PathExists(path) || IsReadableFileWithin(path, kSettingsFileMaxBytes);
}

}  // namespace

std::string ReadSetting(const std::string& section, const std::string& key,
                        const std::string& defaultValue) {
    const std::string path = SettingsFilePath();
    if (!UsableSettingsFile(path)) {
        std::wstring value = Widen(defaultValue);
        if (value.size() > kSettingMaxChars) value.resize(kSettingMaxChars);
        return Narrow(value);
    }
    wchar_t buf[kSettingMaxChars + 1] = {};
    GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(),
                             Widen(defaultValue).c_str(), buf, kSettingMaxChars + 1,
                             Widen(path).c_str());
    return Narrow(buf);
}

void WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    const std::string path = SettingsFilePath();
    // Windows refuses to write a read-only file; Wine run by the superuser writes it anyway.
    if (!UsableSettingsFile(path) || !MayReplaceFile(path)) return;
    // A file over the cap would read as empty: every other setting would be lost. A write
    // adds at most a section line and a key line.
    RegularFile file(path);
    const std::uint64_t added = section.size() + key.size() + value.size() + 8;
    if (file && file.Size() + added > kSettingsFileMaxBytes) return;
    WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(value).c_str(),
                               Widen(path).c_str());
}

}  // namespace qelmar

#include "base/fileutil.h"
#include "base/text.h"
#include "install/inifile.h"
#include "install/paths.h"
#include "install/settings.h"

namespace qelmar {

namespace {

// Cuts the text to at most `limit` UTF-16 code units, as a 260-character buffer would.
std::string CutToChars(const std::string& text, size_t limit) {
    std::u16string wide = Utf8ToUtf16(text);
    if (wide.size() <= limit) return text;
    wide.resize(limit);
    return Utf16ToUtf8(wide);
}

}  // namespace

std::string ReadSetting(const std::string& section, const std::string& key,
                        const std::string& defaultValue) {
    std::optional<std::string> content = ReadFileBytes(SettingsFilePath(), kSettingsFileMaxBytes);
    std::optional<std::string> value;
    if (content) value = ini::Lookup(*content, section, key);
    return CutToChars(value ? *value : defaultValue, kSettingMaxChars);
}

void WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    const std::string path = SettingsFilePath();
    std::optional<std::string> content = ReadFileBytes(path, kSettingsFileMaxBytes);
    // Something there that cannot be read as a settings file (no access, a folder, a FIFO,
    // an oversized file) is left alone rather than replaced.
    if (!content && PathExists(path)) return;
    std::string updated = ini::Update(content ? *content : std::string(), section, key, value);
    // A file over the cap would read as empty: every other setting would be lost.
    if (updated.size() > kSettingsFileMaxBytes) return;
    WriteFileAtomically(path, updated);
}

}  // namespace qelmar

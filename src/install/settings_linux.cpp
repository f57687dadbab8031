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
    std::optional<std::string> content = ReadFileBytes(SettingsFilePath());
    std::optional<std::string> value;
    if (content) value = ini::Lookup(*content, section, key);
    return CutToChars(value ? *value : defaultValue, kSettingMaxChars);
}

void WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    const std::string path = SettingsFilePath();
    std::optional<std::string> content = ReadFileBytes(path);
    // A file that exists but cannot be read is left alone rather than replaced.
    if (!content && PathExists(path)) return;
    WriteFileAtomically(path, ini::Update(content ? *content : std::string(), section, key, value));
}

}  // namespace qelmar

/*
 * Builds update-log lines as UTF-16LE bytes with a time stamp, appends them through the platform's
 * exclusive append, and deletes the log once it passes its size limit.
 */
#include "update/updatelog.h"

#include <filesystem>

#include "base/fileutil.h"
#include "base/text.h"
#include "install/paths.h"

namespace qelmar {

std::string FormatUpdateLogLine(const LogTime* t, const std::string& message) {
    // With %2d a missing time prints as " 0- 0- 0 -1:-1:-1".
    LogTime fallback{0, 0, 0, -1, -1, -1};
    if (!t) t = &fallback;
    std::string line = Format("%2d-%2d-%2d %2d:%2d:%2d : \t%s\t", t->year, t->month, t->day,
                              t->hour, t->minute, t->second, "UpdateModule");
    line += message;  // verbatim: a '%' in the message is not a format
    line += "\r\n";
    std::u16string wide = Utf8ToUtf16(line);
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    // Low byte first: 'A' (0x0041) becomes the bytes 41 00.
    for (char16_t unit : wide) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

int AppendUpdateLogLine(const std::string& path, const std::string& message) {
    LogTime now{};
    bool haveTime = LocalTimeNow(&now);
    return AppendExclusive(path, FormatUpdateLogLine(haveTime ? &now : nullptr, message)) ? 0 : -1;
}

int WriteUpdateLog(const std::string& message) {
    return AppendUpdateLogLine(UpdateLogPath(), message);
}

void CheckUpdateLogSize() {
    std::error_code ec;
    const auto path = FsPath(UpdateLogPath());
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    // A log whose size cannot be read, a missing one included, is left alone; a failed remove is
    // ignored.
    if (!ec && size > kUpdateLogLimit) std::filesystem::remove(path, ec);
}

}  // namespace qelmar

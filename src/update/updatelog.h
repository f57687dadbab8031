// The update log res/update.log: UTF-16LE lines, CR LF, appended one at a time.
#pragma once

#include <cstdint>
#include <string>

namespace qelmar {

constexpr std::uint64_t kUpdateLogLimit = 10485760;  // bytes

struct LogTime {
    int year, month, day, hour, minute, second;
};

// The bytes of one line (UTF-16LE, CR LF included). Without a time the date prints as
// 0 and the time of day as -1.
std::string FormatUpdateLogLine(const LogTime* time, const std::string& message);

// Appends one line stamped with the local time to `path`; the message is written
// verbatim. 0 when written, -1 when not (the folder is never created).
int AppendUpdateLogLine(const std::string& path, const std::string& message);

// Appends to the launcher's update log (GetDataFolder() + "res" + sep + "update.log").
int WriteUpdateLog(const std::string& message);

// Deletes the update log when it is larger than kUpdateLogLimit.
void CheckUpdateLogSize();

// Platform: the local time now; false when it cannot be read.
bool LocalTimeNow(LogTime* out);

// Platform: opens the file for reading and writing with no sharing (creating it empty when
// missing), appends the bytes at its end. False when nothing was written.
bool AppendExclusive(const std::string& path, const std::string& bytes);

}  // namespace qelmar

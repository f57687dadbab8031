// The debug output channel: diagnostic lines of the cache cleaner and of link clicks.
// Windows: OutputDebugString. Linux: g_debug under the log domain "Qelmar" (shown with
// G_MESSAGES_DEBUG=Qelmar).
#pragma once

#include <functional>
#include <string>

namespace qelmar {

constexpr char kDebugLogDomain[] = "Qelmar";

// Writes one line as it stands (the lines carry their own "\r\n").
void DebugOutput(const std::string& text);

// Lines go to `sink` instead of the channel while it is set; an empty function restores the
// channel. For tests that read what a component writes.
void SetDebugOutputSink(std::function<void(const std::string&)> sink);

}  // namespace qelmar

/*
 * Sends a debug line to GLib's debug log, trailing CR and LF stripped, one message per call.
 */
#include <glib.h>

#include "gamewindow/debugout.h"

namespace qelmar {

void WriteDebugChannel(const std::string& text) {
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    g_log(kDebugLogDomain, G_LOG_LEVEL_DEBUG, "%s", line.c_str());
}

}  // namespace qelmar

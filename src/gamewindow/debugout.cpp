/*
 * Routes each debug line to the replaceable sink when one is set, otherwise to the platform write;
 * the mutex guards the sink, which is called while the lock is held.
 */
#include "gamewindow/debugout.h"

#include <mutex>

namespace qelmar {

void WriteDebugChannel(const std::string& text);  // platform file

namespace {
std::mutex g_sinkLock;
std::function<void(const std::string&)> g_sink;
}  // namespace

void DebugOutput(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(g_sinkLock);
        if (g_sink) {
            g_sink(text);
            return;
        }
    }
    WriteDebugChannel(text);
}

void SetDebugOutputSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    g_sink = std::move(sink);
}

}  // namespace qelmar

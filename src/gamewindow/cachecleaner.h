// Cleaning of the embedded browser's cache: every cached entry but cookies, and everything
// inside the browser's disk-cache folder. Progress and failures go to the debug channel only.
#pragma once

#include <string>

namespace qelmar {

// What the cleaning procedure needs of the browser and of the game window.
class CacheCleaningHost {
public:
    virtual ~CacheCleaningHost() = default;
    // Removes every cached entry except cookies; true when there was at least one.
    virtual bool CleanUrlCache() = 0;
    // The browser's disk-cache folder; "" when there is none. Creates nothing.
    virtual std::string InternetCacheFolder() = 0;
    // Tells the game window that cleaning has finished and waits until it has handled it.
    virtual void ReportFinished() = 0;
};

// The worker's procedure: the entries, then the folder, then the report (always sent).
int CleanCacheThread(CacheCleaningHost& host);

// Deletes everything inside `path` except files named desktop.ini (any letter case) and the
// folders that keep one; read-only entries are made writable first. The tree is walked by
// handle: symbolic links and junctions are removed, never followed, also when one takes a
// folder's place while the cleaning runs. False when the folder cannot be listed.
bool CleanFolder(const std::string& path);

// Debug lines of the cleaner.
std::string UrlCacheFirstProbeLine(bool found, int recordSize);
std::string UrlCacheSecondProbeLine(bool found, int recordSize);

}  // namespace qelmar

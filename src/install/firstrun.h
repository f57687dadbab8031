// First-run set-up: fills the res folder from the archive carried in the program.
#pragma once

#include <string>

namespace qelmar {

constexpr int kArchiveResourceId = 269;
constexpr int kFirstRunDoneMarker = 1001;

// `dataFolder` is the data folder without a trailing separator. Does nothing once
// [Setting] start reads 1001; otherwise extracts the archive into res (keeping an
// existing systemset.ini), deletes res/data.zip and writes start=1001.
void RunFirstRunSetup(const std::string& dataFolder);

// Whether an archive entry name may be extracted: a relative path that stays inside the
// target folder (no "..", nor what Windows reads as ".." such as "..." or ".. ", no drive,
// no leading separator).
bool IsSafeEntryName(const std::string& name);

// Extracts every entry of a ZIP archive held in memory into `folder`. `keepExisting` is
// an entry name that is skipped when a file of that name already exists there. Entries
// are written to a temporary file and renamed into place. False when the archive does
// not open.
bool ExtractArchiveFromMemory(const unsigned char* data, size_t size, const std::string& folder,
                              const std::string& keepExisting);

}  // namespace qelmar

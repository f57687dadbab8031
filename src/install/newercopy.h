// A launcher started from outside the data folder (the Debian package's copy in /usr/bin,
// a download) lets the installed launcher run instead when that one is newer: the
// self-update keeps the installed launcher current, and a start from elsewhere would
// otherwise download and hand over the same update again every time.
#pragma once

#include <string>

namespace qelmar {

// Whether `path` lies inside `folder` (in it or below it) as the file system sees both:
// links resolved, "." and ".." steps and repeated or trailing separators dropped. A path
// that cannot be resolved lies nowhere.
bool LiesInsideFolder(const std::string& path, const std::string& folder);

// Whether the launcher `running` should start `installed` instead of going on itself:
// `running` lies outside `dataFolder`, `installed` is another file, and the version of
// `installed` is higher, component by component.
bool ShouldStartInstalledCopy(const std::string& running, const std::string& dataFolder,
                              const std::string& installed);

// For a normal start: when ShouldStartInstalledCopy holds for the running launcher and the
// installed launcher, starts the installed launcher with this process's own arguments and
// returns true; this process then ends without showing anything. A start that fails is
// said on stderr and gives false: the running launcher carries on.
bool StartNewerInstalledCopy();

}  // namespace qelmar

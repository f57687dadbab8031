// The last step of a self-update, run by the temporary launcher started with "-d".
#pragma once

#include <string>

namespace qelmar {

// "-d <installed launcher>": copies this program over the installed launcher, logs the
// result and starts it. Returns when there is nothing to do or the copy failed; the
// process then goes on as a normal start.
void FinishUpdateHandOver(const std::string& commandLine);

}  // namespace qelmar

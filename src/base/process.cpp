/*
 * Finds where the program part of a Windows command line ends, tracking double quotes.
 */
#include "base/process.h"

namespace qelmar {

std::string CommandLineAfterProgram(const std::string& line) {
    bool quoted = false;
    size_t i = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == ' ' || c == '\t'))
            break;
    }
    // For `"a b\q.exe" -x` the loop stops at the blank after the closing quote and returns " -x".
    return line.substr(i);
}

}  // namespace qelmar

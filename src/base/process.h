// Process helpers with one interface on both editions.
#pragma once

#include <string>
#include <vector>

namespace qelmar {

unsigned long CurrentProcessId();

// Whether a process with this id runs now (one whose state cannot be read counts as running).
bool ProcessIsRunning(unsigned long pid);

// Full path of the running program file (UTF-8).
std::string RunningProgramPath();

// Starts `program` and does not wait for it. The new process's command line is `words`
// joined by single blanks, unquoted, exactly as the launcher's stages expect it (on Windows
// that is the whole command line; on Linux the words are its arguments, which the
// start-up joins again). No words: the process sees only its own path.
// Returns false when the process could not be started.
bool StartProcess(const std::string& program, const std::vector<std::string>& words);

// Starts `program` with this process's own arguments and does not wait for it: on Linux
// the same argv[1..], word for word; on Windows the whole command line with only its
// program part replaced by `program`, quoted. False when it could not be started.
bool StartProcessWithOwnArguments(const std::string& program);

// What follows the program part of a Windows command line, as the C runtime splits it off:
// the program part runs to the first blank or tab outside double quotes. The rest is kept
// exactly, its leading blank included.
std::string CommandLineAfterProgram(const std::string& line);

}  // namespace qelmar

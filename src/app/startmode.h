// The four ways a launcher process runs, chosen from its whole command line.
#pragma once

#include <string>

namespace qelmar {

enum class StartMode {
    Normal,           // the game window (login first)
    HandOver,         // "-d <installed launcher>": finish a self-update
    FirstUninstall,   // the line ends in "-u": ask, then start the second stage
    SecondUninstall,  // the line starts with "-u": remove the installation
};

// Tests, in this order and case-sensitively: the first two characters are "-d"; the
// last two are "-u"; the first two are "-u"; anything else is a normal start.
StartMode ChooseStartMode(const std::string& commandLine);

// What each mode runs; the editions supply the real stages.
class StartStages {
public:
    virtual ~StartStages() = default;
    virtual void FinishUpdateHandOver(const std::string& commandLine) = 0;
    virtual void StartUninstall() = 0;
    virtual void FinishUninstall(const std::string& commandLine) = 0;
    virtual void RunGameWindow() = 0;
    // A launcher started from outside the data folder whose installed copy is newer starts
    // that copy with the same arguments; true when it did (this process then ends).
    virtual bool StartNewerInstalledCopy() = 0;
};

// Runs the process's mode. A normal start first lets a newer installed launcher run in its
// place. A hand-over that returns (nothing to do, or the copy failed) goes on with the
// game window.
void RunStartMode(const std::string& commandLine, StartStages& stages);

}  // namespace qelmar

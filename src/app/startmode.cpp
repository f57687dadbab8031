#include "app/startmode.h"

namespace qelmar {

StartMode ChooseStartMode(const std::string& line) {
    // Comparing bytes of UTF-8 gives the same answer as comparing UTF-16 units here: the
    // two-character marks are ASCII, and ASCII bytes only ever stand for themselves.
    const std::string head = line.substr(0, 2);
    const std::string tail = line.size() < 2 ? line : line.substr(line.size() - 2);
    if (head == "-d") return StartMode::HandOver;
    if (tail == "-u") return StartMode::FirstUninstall;
    if (head == "-u") return StartMode::SecondUninstall;
    return StartMode::Normal;
}

void RunStartMode(const std::string& commandLine, StartStages& stages) {
    switch (ChooseStartMode(commandLine)) {
        case StartMode::HandOver:
            stages.FinishUpdateHandOver(commandLine);
            stages.RunGameWindow();
            break;
        case StartMode::FirstUninstall:
            stages.StartUninstall();
            break;
        case StartMode::SecondUninstall:
            stages.FinishUninstall(commandLine);
            break;
        case StartMode::Normal:
            if (stages.StartNewerInstalledCopy()) break;
            stages.RunGameWindow();
            break;
    }
}

}  // namespace qelmar

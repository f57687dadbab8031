#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startmode.h"

namespace qelmar {
namespace {

TEST(StartMode, ChosenFromTheWholeLine) {
    const struct {
        const char* line;
        StartMode mode;
    } cases[] = {
        {"\"C:\\Users\\p\\plenk\\somu\\qelmar.exe\" 1", StartMode::Normal},
        {"\"C:\\Users\\p\\plenk\\somu\\qelmar.exe\" -u", StartMode::FirstUninstall},
        {"-u C:\\Users\\p\\plenk\\somu\\qelmar.exe", StartMode::SecondUninstall},
        {"-d C:\\Users\\p\\plenk\\somu\\qelmar.exe", StartMode::HandOver},
        {"C:\\Users\\p\\plenk\\somu\\qelmar.exe", StartMode::Normal},
        {"-d", StartMode::HandOver},  // nothing to hand over: the stage returns at once
        {"-u", StartMode::FirstUninstall},  // the trailing test comes first
        {"-u C:\\a b\\qelmar.exe -u", StartMode::FirstUninstall},
        {"-d C:\\x -u", StartMode::HandOver},
        {"-dX:\\qelmar.exe", StartMode::HandOver},
        {"-D", StartMode::Normal},
        {"-U", StartMode::Normal},
        {"/u", StartMode::Normal},
        {"x -U", StartMode::Normal},
        {"", StartMode::Normal},
        {"-", StartMode::Normal},
        {" -d", StartMode::Normal},
        {"游戏 -u", StartMode::FirstUninstall},
        {"-u游戏", StartMode::SecondUninstall},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseStartMode(c.line), c.mode) << '"' << c.line << '"';
}

class RecordingStages : public StartStages {
public:
    std::vector<std::string> calls;
    bool newerInstalledCopyStarts = false;
    void FinishUpdateHandOver(const std::string& line) override { calls.push_back("handover:" + line); }
    void StartUninstall() override { calls.push_back("start-uninstall"); }
    void FinishUninstall(const std::string& line) override { calls.push_back("finish-uninstall:" + line); }
    void RunGameWindow() override { calls.push_back("game"); }
    bool StartNewerInstalledCopy() override {
        calls.push_back("newer-copy");
        return newerInstalledCopyStarts;
    }
};

TEST(StartMode, EachModeRunsItsStages) {
    const struct {
        const char* line;
        bool newerInstalledCopyStarts;
        std::vector<std::string> calls;
    } cases[] = {
        {"", false, {"newer-copy", "game"}},
        {"1", false, {"newer-copy", "game"}},
        // A newer installed launcher took the start over: nothing shown here.
        {"1", true, {"newer-copy"}},
        {"", true, {"newer-copy"}},
        // A hand-over that returns goes on with the game window; the stages other than the
        // normal start never hand the start to the installed launcher.
        {"-d /data/qelmar", true, {"handover:-d /data/qelmar", "game"}},
        {"-d", true, {"handover:-d", "game"}},
        // The uninstall stages end the process: no game window after them.
        {"/data/qelmar -u", true, {"start-uninstall"}},
        {"-u /data/my games/qelmar", true, {"finish-uninstall:-u /data/my games/qelmar"}},
    };
    for (const auto& c : cases) {
        RecordingStages stages;
        stages.newerInstalledCopyStarts = c.newerInstalledCopyStarts;
        RunStartMode(c.line, stages);
        EXPECT_EQ(stages.calls, c.calls) << '"' << c.line << '"' << c.newerInstalledCopyStarts;
    }
}

}  // namespace
}  // namespace qelmar

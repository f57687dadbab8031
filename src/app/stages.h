// The launcher's real stages behind each start mode.
#pragma once

#include "app/startmode.h"
#include "gamewindow/gamewindow.h"
#include "install/newercopy.h"
#include "install/uninstall.h"
#include "update/handover.h"

namespace qelmar {

// Each override forwards to the free function of the same name in qelmar. The qualification is
// needed because, unqualified, the name would find this member and call itself forever.
class LauncherStages : public StartStages {
public:
    void FinishUpdateHandOver(const std::string& line) override { qelmar::FinishUpdateHandOver(line); }
    void StartUninstall() override { qelmar::StartUninstall(); }
    void FinishUninstall(const std::string& line) override { qelmar::FinishUninstall(line); }
    void RunGameWindow() override { qelmar::RunGameWindow(); }
    // Its result decides whether a normal start stops here or goes on to the game window.
    bool StartNewerInstalledCopy() override { return qelmar::StartNewerInstalledCopy(); }
};

}  // namespace qelmar

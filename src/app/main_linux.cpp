// Entry of the Linux edition. The command line is the arguments after the program's own
// path, joined by single blanks; the launcher's stages pass each other their words as
// arguments, so a stage sees exactly the line it was given.
#include <string>

#include "app/stages.h"
#include "widgets/gtkutil_linux.h"

namespace {

// The stages that show windows start GTK on the X display first; without one the launcher
// ends with exit code 1, the reason said on stderr. The hand-over's copy and the uninstall's
// second stage show nothing and run without a display.
class LinuxStages : public qelmar::LauncherStages {
public:
    void StartUninstall() override {
        if (HaveDisplay()) LauncherStages::StartUninstall();
    }
    void RunGameWindow() override {
        if (HaveDisplay()) LauncherStages::RunGameWindow();
    }

    int exitCode = 0;

private:
    bool HaveDisplay() {
        if (qelmar::StartGtkOnX11()) return true;
        exitCode = 1;
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    LinuxStages stages;
    qelmar::RunStartMode(line, stages);
    return stages.exitCode;
}

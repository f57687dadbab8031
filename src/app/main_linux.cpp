// Entry of the Linux edition. The command line is the arguments after the program's own
// path, joined by single blanks; the launcher's stages pass each other their words as
// arguments, so a stage sees exactly the line it was given.
#include <string>

#include "app/stages.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    qelmar::LauncherStages stages;
    qelmar::RunStartMode(line, stages);
    return 0;
}

// Runs the launcher's install step alone and ends: the end-to-end test starts it as a
// launcher of a chosen version and knows the step is over when the process has ended.
#include "install/install.h"

int main() {
    qelmar::InstallLauncher();
    return 0;
}

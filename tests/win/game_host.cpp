// Hosts the real game window (its Win32 view, COstrel_ZrDlg, the tray icon, the hotkeys,
// the mask and the page view) without the login before it, which Wine's browser control
// cannot complete. Started with the game address, or with nothing, as the launcher starts
// itself again after a server selection. Each start appends "started <pid>" to the file
// named by QELMAR_GAME_HOST_LOG, so that a test sees the restart.
//
// Usage: game_host.exe [game address]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/winstr.h"
#include "gamewindow/gamewindowview.h"

int wmain(int argc, wchar_t** argv) {
    OleInitialize(nullptr);
    if (const wchar_t* log = _wgetenv(L"QELMAR_GAME_HOST_LOG")) {
        if (FILE* f = _wfopen(log, L"a")) {
            std::fprintf(f, "started %lu\n", GetCurrentProcessId());
            std::fclose(f);
        }
    }
    qelmar::RunGameWindowView(argc > 1 ? qelmar::Narrow(argv[1]) : std::string(), nullptr);
    return 0;
}

// Entry of the Windows edition: platform set-up in a fixed order, then the start mode
// chosen from the whole, unsplit command line.
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>
#include <objbase.h>

#include "app/stages.h"
#include "base/winstr.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);

    // The browser control and the shell-link calls need an apartment on the UI thread.
    OleInitialize(nullptr);

    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);

    qelmar::LauncherStages stages;
    qelmar::RunStartMode(qelmar::Narrow(GetCommandLineW()), stages);

    Gdiplus::GdiplusShutdown(gdiplusToken);
    OleUninitialize();
    return 0;
}

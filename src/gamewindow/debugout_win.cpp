/*
 * Passes each debug line, widened, to the Windows debugger output unchanged.
 */
#include <windows.h>

#include "base/winstr.h"
#include "gamewindow/debugout.h"

namespace qelmar {

void WriteDebugChannel(const std::string& text) { OutputDebugStringW(Widen(text).c_str()); }

}  // namespace qelmar

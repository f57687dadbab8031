#include <windows.h>

#include "base/winstr.h"
#include "widgets/messagebox.h"

namespace qelmar {

// A plain system question until the skinned box is drawn.
int CCustomMessageBox::DoModal() {
    int answer = MessageBoxW(static_cast<HWND>(owner_), Widen(text_).c_str(),
                             Widen(caption_).c_str(), MB_OKCANCEL | MB_ICONQUESTION);
    return answer == IDOK ? kIdOk : kIdCancel;
}

}  // namespace qelmar

// The skinned yes/no message box: 256 x 110, modal over its owner.
#pragma once

#include <string>

namespace qelmar {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// The owner window of a dialog: GtkWindow* on Linux, HWND on Windows; null for none.
using NativeWindow = void*;

class CCustomMessageBox {
public:
    explicit CCustomMessageBox(NativeWindow owner = nullptr) : owner_(owner) {}
    void SetText(const std::string& caption, const std::string& text) {
        caption_ = caption;
        text_ = text;
    }
    // Shows the box and waits: kIdOk for OK, kIdCancel for Cancel or the close cross.
    int DoModal();

private:
    NativeWindow owner_;
    std::string caption_;
    std::string text_;
};

}  // namespace qelmar

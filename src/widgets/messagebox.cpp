/*
 * Holds the edition-independent parts of the skinned message box: the exit question, the two text
 * styles, the fixed layout of buttons and text and the on-screen placement. The GTK and Win32
 * views both use these.
 */
#include "widgets/messagebox.h"

#include <algorithm>

#include "base/text.h"
#include "install/texts.h"

namespace qelmar {

const char kExitCaption[] = "关闭提示";

// The launcher's display name is inserted into the question at run time.
std::string ExitQuestion() { return Format("是否退出%s？", LoadText(kTextDisplayName).c_str()); }

const TextStyle kMessageBoxCaptionStyle{13, true, 0xFFFFFFFF, TextAlign::kCentre,
                                        TextTrimming::kEllipsisCharacter};
const TextStyle kMessageBoxTextStyle{11, false, 0xFFFFECF7, TextAlign::kCentre,
                                     TextTrimming::kEllipsisCharacter};

MessageBoxLayout LayOutMessageBox(int width, int height) {
    MessageBoxLayout layout;
    // The close cross is anchored to the right edge and the buttons to the bottom edge. For 256 x
    // 110 that puts the cross at x 237 and both buttons at y 66. Each button's images are listed
    // as normal, hover, pressed.
    layout.close = {kIdMessageBoxClose, {width - 19, 10, 9, 9}, 318, 318, 318};
    layout.ok = {kIdOk, {36, height - 44, 82, 34}, 316, 315, 315};
    layout.cancel = {kIdCancel, {138, height - 44, 82, 34}, 314, 313, 313};
    // The text rectangles stay fixed whatever the width or height.
    layout.caption = {78, 8, 100, 25};
    layout.message = {28, 35, 200, 30};
    return layout;
}

BoxRect PlaceMessageBox(const BoxRect* owner, const BoxRect& workArea, int width, int height) {
    // With no owner, the box is centred in the work area.
    const BoxRect& over = owner ? *owner : workArea;
    BoxRect box{over.x + (over.width - width) / 2, over.y + (over.height - height) / 2, width,
                height};
    // Inside the work area; its top-left corner wins when the box is larger.
    box.x = std::max(std::min(box.x, workArea.x + workArea.width - width), workArea.x);
    box.y = std::max(std::min(box.y, workArea.y + workArea.height - height), workArea.y);
    return box;
}

}  // namespace qelmar

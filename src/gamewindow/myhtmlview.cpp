#include "gamewindow/myhtmlview.h"

#include "base/text.h"

namespace qelmar {

std::string LinkClickLine(const std::string& href) {
    return Format("单击事件:%s\r\n", href.c_str());
}

}  // namespace qelmar

/*
 * Cuts the version check's reply at its first zero byte and trailing blanks, then judges whether
 * that text is a download address.
 */
#include "update/checkreply.h"

#include "base/text.h"

namespace qelmar {

std::string CheckReplyText(std::string bytes) {
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    const size_t last = bytes.find_last_not_of(" \t\r\n");
    bytes.resize(last == std::string::npos ? 0 : last + 1);
    return ReplyBytesToText(bytes);
}

bool IsDownloadAddress(const std::string& reply) {
    return Utf8ToUtf16(reply).size() >= 6 && LeadingLong(reply) >= 0;
}

}  // namespace qelmar

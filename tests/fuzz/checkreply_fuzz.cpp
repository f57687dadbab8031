// The interface server's reply to the version check: the body's bytes as text, and whether
// that text is a download address.
#include <string>

#include "base/text.h"
#include "fuzz_support.h"
#include "update/checkreply.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string reply = qelmar::CheckReplyText(qelmar::fuzz::Bytes(data, size));
    const bool address = qelmar::IsDownloadAddress(reply);

    // The text goes into the update log as one line after a fixed prefix, and is the
    // address asked for: no zero, no line break or blank at its end.
    FUZZ_CHECK(reply.find('\0') == std::string::npos);
    FUZZ_CHECK(reply.empty() || std::string(" \t\r\n").find(reply.back()) == std::string::npos);
    // Whole characters, so that the log's UTF-16 cut never splits one made here.
    FUZZ_CHECK(qelmar::Utf16ToUtf8(qelmar::Utf8ToUtf16(reply)) == reply);
    // Read again, the text is the same and means the same.
    FUZZ_CHECK(qelmar::CheckReplyText(reply) == reply);
    FUZZ_CHECK(qelmar::IsDownloadAddress(reply) == address);
    return 0;
}

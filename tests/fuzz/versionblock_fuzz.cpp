// The version block (VS_VERSIONINFO layout) a launcher carries: its translation table and
// the FileVersion text of each translation.
#include <string>

#include "base/text.h"
#include "fuzz_support.h"
#include "update/fileinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    namespace vb = qelmar::versionblock;
    const std::string block = qelmar::fuzz::Bytes(data, size);
    const std::string text = vb::FileVersionText(block);
    // The text is whole characters: reading it as UTF-16 and back gives it again.
    FUZZ_CHECK(qelmar::Utf16ToUtf8(qelmar::Utf8ToUtf16(text)) == text);

    const auto table = vb::QueryValue(block, "\\VarFileInfo\\Translation");
    FUZZ_CHECK(!table || table->size() <= block.size());
    const auto value = vb::QueryValue(block, "\\StringFileInfo\\080403a8\\FileVersion");
    FUZZ_CHECK(!value || value->size() <= block.size());
    // The root itself and a path that names nothing.
    vb::QueryValue(block, "\\");
    vb::QueryValue(block, "\\\\StringFileInfo\\\\\\x");
    return 0;
}

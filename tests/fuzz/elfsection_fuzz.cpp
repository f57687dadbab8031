// A launcher file as an ELF image: its section table, the section of the version block,
// and the block's text, as GetFileVersionText reads them.
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "update/fileinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string image = qelmar::fuzz::Bytes(data, size);
    const auto section = qelmar::ElfSectionOf(image, ".qelmar_version");
    if (section) {
        FUZZ_CHECK(section->size() <= image.size());
        qelmar::versionblock::FileVersionText(*section);
    }

    // The same bytes in a file read the same through the file reader.
    const std::string path = (qelmar::fuzz::ScratchFolder() / "launcher").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
        FUZZ_CHECK(static_cast<bool>(out));
    }
    FUZZ_CHECK(qelmar::ReadElfSection(path, ".qelmar_version") == section);
    qelmar::GetFileVersionText(path);
    return 0;
}

// The first-run archive: a whole ZIP image through the in-memory reader and the
// extraction, into a folder three levels down a scratch folder of its own. Whatever the
// archive holds, nothing is written beside or above the target folder, and no temporary
// file stays behind.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "install/firstrun.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const fs::path root = qelmar::fuzz::ScratchFolder() / "archive";
    const fs::path target = root / "data" / "plenk" / "res";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(target);

    qelmar::ExtractArchiveFromMemory(data, size, target.string(), "systemset.ini");

    std::set<std::string> outside;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->path() == target) {
            it.disable_recursion_pending();
            continue;
        }
        outside.insert(it->path().lexically_relative(root).generic_string());
    }
    FUZZ_CHECK(!ec);
    FUZZ_CHECK((outside == std::set<std::string>{"data", "data/plenk"}));

    // Entry names are stored as plain bytes, so an archive whose bytes hold no ".tmp-" cannot
    // name a file like the extraction's own temporary files; one that does may, legitimately.
    const std::string tempMark = ".tmp-";
    if (std::search(data, data + size, tempMark.begin(), tempMark.end()) != data + size) return 0;
    const std::string ownTemp = tempMark + std::to_string(getpid()) + "-";
    for (auto it = fs::recursive_directory_iterator(target, ec); !ec && it != fs::end(it);
         it.increment(ec))
        FUZZ_CHECK(it->path().filename().string().find(ownTemp) == std::string::npos);
    FUZZ_CHECK(!ec);
    return 0;
}

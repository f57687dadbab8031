// The archive's entry-name check. A name it lets through stays inside the target folder:
// read with either separator, as Linux reads it and as Windows reads it (where trailing
// dots and blanks fall off a name, so "..." and ".. " climb like "..").
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "install/firstrun.h"

namespace {

std::vector<std::string> Steps(const std::string& name) {
    std::vector<std::string> steps;
    size_t start = 0;
    for (;;) {
        size_t stop = name.find_first_of("/\\", start);
        steps.push_back(name.substr(start, stop == std::string::npos ? stop : stop - start));
        if (stop == std::string::npos) return steps;
        start = stop + 1;
    }
}

// How deep below the folder a step leaves the path on Windows; -1 for a step that climbs.
int WindowsDepthChange(const std::string& step) {
    size_t keep = step.find_last_not_of(". ");
    if (keep != std::string::npos) return 1;  // a name (its trailing dots and blanks fall off)
    if (step.find("..") != std::string::npos || step.find(". .") != std::string::npos) return -1;
    return 0;  // "", ".", ". " and the like: the same folder
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    namespace fs = std::filesystem;
    const std::string name = qelmar::fuzz::Bytes(data, size);
    if (!qelmar::IsSafeEntryName(name)) return 0;

    FUZZ_CHECK(!name.empty() && name.front() != '/' && name.front() != '\\');
    FUZZ_CHECK(name.find(':') == std::string::npos);  // no drive, no stream

    const fs::path folder = "/target/res";
    fs::path joined = folder;
    int depth = 0;
    for (const std::string& step : Steps(name)) {
        if (step.empty()) continue;
        joined /= step;
        depth += WindowsDepthChange(step);
        FUZZ_CHECK(depth >= 0);
    }
    const std::string normal = joined.lexically_normal().generic_string();
    FUZZ_CHECK(normal == "/target/res" || normal == "/target/res/" ||
               normal.compare(0, 12, "/target/res/") == 0);
    return 0;
}

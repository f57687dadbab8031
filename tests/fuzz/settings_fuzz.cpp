// The settings text: reading and writing one value with the private-profile rules.
// Input: three lines naming the section, the key and a value, then the file's bytes.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "install/inifile.h"

namespace {

std::string_view TakeLine(std::string_view& rest) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    return line;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A name or value that the file can hold as written and give back the same: one line, no
// blanks at either end, nothing that would make it read as something else.
bool Plain(std::string_view s, std::string_view forbidden) {
    if (s.find_first_of("\r\n") != std::string_view::npos) return false;
    if (s.find_first_of(forbidden) != std::string_view::npos) return false;
    return s.empty() || (!IsBlank(s.front()) && !IsBlank(s.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string input = qelmar::fuzz::Bytes(data, size);
    std::string_view rest = input;
    const std::string section(TakeLine(rest));
    const std::string key(TakeLine(rest));
    const std::string value(TakeLine(rest));
    const std::string_view content = rest;

    qelmar::ini::Lookup(content, section, key);
    const std::string updated = qelmar::ini::Update(content, section, key, value);

    // Written, then read back: the value as written, and writing it again changes nothing.
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (Plain(section, "]") && Plain(key, "=") && (key.empty() || key.front() != '[') &&
        Plain(value, "") && !quoted) {
        const auto back = qelmar::ini::Lookup(updated, section, key);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(*back == value);
        FUZZ_CHECK(qelmar::ini::Update(updated, section, key, value) == updated);
    }
    return 0;
}

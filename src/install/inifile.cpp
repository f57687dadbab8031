#include "install/inifile.h"

#include <vector>

#include "base/text.h"

namespace qelmar::ini {

namespace {

struct Line {
    size_t begin;  // offset of the line in the content
    size_t end;    // offset just past its line break (or the content's end)
    std::string_view text;  // without the line break
};

std::vector<Line> SplitLines(std::string_view content) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        size_t stop = nl == std::string_view::npos ? content.size() : nl;
        std::string_view text = content.substr(pos, stop - pos);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        size_t end = nl == std::string_view::npos ? content.size() : nl + 1;
        lines.push_back({pos, end, text});
        pos = end;
    }
    return lines;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The section name when the line is a section header.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// The key name when the line is a key line.
std::optional<std::string_view> KeyName(std::string_view line) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(0, eq));
}

struct Found {
    std::vector<Line> lines;
    int section = -1;     // index of the section header line
    int lastInSection = -1;  // last non-blank line of the section
    int key = -1;         // index of the key line
};

Found Find(std::string_view content, std::string_view section, std::string_view key) {
    Found f;
    f.lines = SplitLines(content);
    for (int i = 0; i < static_cast<int>(f.lines.size()); ++i) {
        std::string_view text = f.lines[i].text;
        if (auto name = SectionName(text)) {
            if (f.section >= 0) break;  // the first matching section ends here
            if (EqualsIgnoreCase(*name, section)) f.section = f.lastInSection = i;
            continue;
        }
        if (f.section < 0) continue;
        if (!Trim(text).empty()) f.lastInSection = i;
        if (f.key < 0) {
            auto name = KeyName(text);
            if (name && EqualsIgnoreCase(*name, key)) f.key = i;
        }
    }
    return f;
}

// What ends the last line before something is added after it: nothing when it already
// ends with a line feed, a line feed alone when it ends in a bare carriage return (so the
// line becomes CR LF rather than CR CR LF, and its value gains no CR), else `br`.
std::string_view EndOfLastLine(std::string_view content, std::string_view br) {
    if (content.empty() || content.back() == '\n') return {};
    if (content.back() == '\r') return "\n";
    return br;
}

std::string_view LineBreakOf(std::string_view content) {
    size_t nl = content.find('\n');
    return (nl != std::string_view::npos && nl > 0 && content[nl - 1] == '\r') ||
                   nl == std::string_view::npos
               ? "\r\n"
               : "\n";
}

}  // namespace

std::optional<std::string> Lookup(std::string_view content, std::string_view section,
                                  std::string_view key) {
    Found f = Find(content, section, key);
    if (f.key < 0) return std::nullopt;
    std::string_view text = f.lines[f.key].text;
    std::string_view value = Trim(text.substr(text.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::string Update(std::string_view content, std::string_view section, std::string_view key,
                   std::string_view value) {
    Found f = Find(content, section, key);
    const std::string_view br = LineBreakOf(content);
    std::string out;
    if (f.key >= 0) {
        const Line& line = f.lines[f.key];
        std::string_view lineBreak = content.substr(line.begin + line.text.size(),
                                                    line.end - line.begin - line.text.size());
        out.append(content.substr(0, line.begin));
        out.append(*KeyName(line.text)).append("=").append(value).append(lineBreak);
        out.append(content.substr(line.end));
        return out;
    }
    if (f.section >= 0) {
        const Line& last = f.lines[f.lastInSection];
        out.append(content.substr(0, last.end));
        if (last.end == content.size()) out.append(EndOfLastLine(content, br));
        out.append(key).append("=").append(value).append(br);
        out.append(content.substr(last.end));
        return out;
    }
    out.append(content);
    out.append(EndOfLastLine(content, br));
    out.append("[").append(section).append("]").append(br);
    out.append(key).append("=").append(value).append(br);
    return out;
}

}  // namespace qelmar::ini

/*
 * Builds shortcut text without touching any file: the icon path beside a target, the split of an
 * argument string, and, for Linux desktop entries, the quoting and escaping rules, the whole entry
 * file, and the hiding copy that marks a system menu entry NoDisplay. ForEachEntryKey reads only
 * the first [Desktop Entry] group. HidingCopy writes its mark there and IsHidingCopy looks for it
 * there, so each finds what the other wrote. The platform-specific writers call these functions
 * and do the saving.
 */
#include "install/shortcut.h"

#include <cstring>

#include "base/text.h"
#include "install/paths.h"

namespace qelmar {

std::string ShortcutIconPath(const std::string& target) {
    const std::string sep(1, kPathSeparator);
    return FolderOf(target) + sep + "res" + sep + "uninstall.ico";
}

std::vector<std::string> SplitArguments(const std::string& arguments) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < arguments.size()) {
        // Only the blank splits words, so tabs stay inside a word.
        size_t stop = arguments.find(' ', at);
        if (stop == std::string::npos) stop = arguments.size();
        // Empty pieces between adjacent blanks are skipped, so "a  b " gives {"a", "b"}.
        if (stop > at) words.push_back(arguments.substr(at, stop - at));
        at = stop + 1;
    }
    return words;
}

namespace desktopentry {

namespace {

// Characters that make an Exec argument need quotes (Desktop Entry "reserved
// characters"); control characters are added to be safe.
bool NeedsQuotes(const std::string& argument) {
    // An empty argument must be quoted, or it would vanish from the Exec line.
    if (argument.empty()) return true;
    for (char c : argument) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
        if (std::strchr(" \"'\\><~|&;$*?#()`", c) != nullptr) return true;
    }
    return false;
}

}  // namespace

std::string QuoteArgument(const std::string& argument, bool alwaysQuote) {
    std::string quoted;
    const bool quote = alwaysQuote || NeedsQuotes(argument);
    if (quote) quoted += '"';
    for (char c : argument) {
        // Unquoted arguments never reach this escape: all four characters are in NeedsQuotes'
        // list, so any one of them forces quoting.
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        quoted += c;
        // A '%' would start a field code in Exec, so a literal one is doubled whether quoted or
        // not; for example, 50% becomes 50%%.
        if (c == '%') quoted += '%';
    }
    if (quote) quoted += '"';
    return quoted;
}

std::string EscapeValue(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case ' ':
                // Only a blank at the very start needs \s; later blanks are kept as they are.
                out += i == 0 ? "\\s" : " ";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::string ExecLine(const std::string& target, const std::vector<std::string>& arguments) {
    // The target is quoted even when it is plain, so the program path is always a single quoted
    // word.
    std::string line = QuoteArgument(target, true);
    for (const std::string& a : arguments) line += ' ' + QuoteArgument(a, false);
    return line;
}

std::string Text(const std::string& name, const std::string& target,
                 const std::vector<std::string>& arguments, const std::string& iconPath) {
    std::string text = "[Desktop Entry]\n";
    text += "Version=1.0\n";
    text += "Type=Application\n";
    text += "Name=" + EscapeValue(name) + "\n";
    // Exec is escaped twice: first by the argument quoting, then by the general string escaping.
    // Each backslash that QuoteArgument adds therefore becomes two in the file.
    text += "Exec=" + EscapeValue(ExecLine(target, arguments)) + "\n";
    if (!iconPath.empty()) text += "Icon=" + EscapeValue(iconPath) + "\n";
    text += "Terminal=false\n";
    return text;
}

const char kHidingMarkKey[] = "X-Qelmar-Hides-System-Entry";

namespace {

const char kEntryGroup[] = "[Desktop Entry]";

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    // Blanks are cut from both ends; a line of only blanks gives the empty string.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A line's key (blanks around it dropped) and value; false for group lines, comments and
// lines without '='.
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    const std::string trimmed = Trimmed(line);
    // Group headers, comments and blank lines carry no key.
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == '[') return false;
    // The split is at the first '=', so a value may itself contain '='.
    const size_t eq = trimmed.find('=');
    if (eq == std::string::npos) return false;
    key = Trimmed(trimmed.substr(0, eq));
    value = Trimmed(trimmed.substr(eq + 1));
    return true;
}

// Calls `each` with the key and value of every entry line of the [Desktop Entry] group;
// false when the text has no such group.
template <typename Each>
bool ForEachEntryKey(const std::vector<std::string>& lines, Each each) {
    bool found = false, inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string trimmed = Trimmed(lines[i]);
        if (!trimmed.empty() && trimmed[0] == '[') {
            // Only the first [Desktop Entry] header opens the group. Any later header, a repeated
            // one included, closes it, so keys after a second copy of the group are never
            // reported.
            inside = !found && trimmed == kEntryGroup;
            found = found || inside;
            continue;
        }
        std::string key, value;
        // The line index is passed along so that a caller can mark that very line.
        if (inside && KeyValue(lines[i], key, value)) each(i, key, value);
    }
    return found;
}

}  // namespace

std::optional<std::string> HidingCopy(const std::string& systemEntry) {
    const std::vector<std::string> lines = SplitAt(systemEntry, '\n');
    bool hiddenAlready = false;
    std::vector<bool> drop(lines.size(), false);
    const bool found =
        ForEachEntryKey(lines, [&](size_t i, const std::string& key, const std::string& value) {
            // Every NoDisplay or Hidden line is dropped whatever its value, so the copy ends with
            // exactly one NoDisplay. A true value means the entry is hidden already, and then no
            // copy is made.
            if (key == "NoDisplay" || key == "Hidden") {
                if (value == "true") hiddenAlready = true;
                drop[i] = true;
            }
            // An old mark is dropped so that it is not written twice.
            if (key == kHidingMarkKey) drop[i] = true;
        });
    if (!found || hiddenAlready) return std::nullopt;
    std::string copy;
    bool marked = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (drop[i]) continue;
        copy += lines[i] + "\n";
        // The two keys go right after the first header line, the group that ForEachEntryKey read.
        if (!marked && Trimmed(lines[i]) == kEntryGroup) {
            copy += "NoDisplay=true\n";
            copy += std::string(kHidingMarkKey) + "=true\n";
            marked = true;
        }
    }
    return copy;
}

bool IsHidingCopy(const std::string& text) {
    bool marked = false;
    ForEachEntryKey(SplitAt(text, '\n'),
                    [&](size_t, const std::string& key, const std::string& value) {
                        // Only the exact value "true" counts as the mark.
                        if (key == kHidingMarkKey && value == "true") marked = true;
                    });
    return marked;
}

std::string NameOfLink(const std::string& linkName) {
    const std::string ext = kShortcutExtension;
    // A name that is exactly the extension keeps it, so the shown name is never empty.
    if (linkName.size() > ext.size() &&
        linkName.compare(linkName.size() - ext.size(), ext.size(), ext) == 0)
        return linkName.substr(0, linkName.size() - ext.size());
    return linkName;
}

}  // namespace desktopentry

}  // namespace qelmar

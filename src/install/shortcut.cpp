#include "install/shortcut.h"

#include <cstring>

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
        size_t stop = arguments.find(' ', at);
        if (stop == std::string::npos) stop = arguments.size();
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
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        quoted += c;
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
    text += "Exec=" + EscapeValue(ExecLine(target, arguments)) + "\n";
    if (!iconPath.empty()) text += "Icon=" + EscapeValue(iconPath) + "\n";
    text += "Terminal=false\n";
    return text;
}

std::string NameOfLink(const std::string& linkName) {
    const std::string ext = kShortcutExtension;
    if (linkName.size() > ext.size() &&
        linkName.compare(linkName.size() - ext.size(), ext.size(), ext) == 0)
        return linkName.substr(0, linkName.size() - ext.size());
    return linkName;
}

}  // namespace desktopentry

}  // namespace qelmar

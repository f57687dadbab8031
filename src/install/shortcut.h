// Shortcuts to the installed launcher: shell links on Windows, desktop entries on Linux.
#pragma once

#include <string>
#include <vector>

namespace qelmar {

// Saves the shortcut `folder` + separator + `linkName` that starts `target` with
// `arguments` (blank-separated words). With `withIcon`, its icon is the target's folder +
// separator + "res" + separator + "uninstall.ico"; otherwise the target's own. Replaces an
// existing file of that name in one step. True when the shortcut was saved.
bool CreateShortcut(const std::string& target, const std::string& arguments,
                    const std::string& folder, const std::string& linkName, bool withIcon);

// The icon file of a shortcut made with `withIcon`.
std::string ShortcutIconPath(const std::string& target);

// The blank-separated words of a shortcut's arguments; runs of blanks separate once.
std::vector<std::string> SplitArguments(const std::string& arguments);

// Desktop entries (the Linux shortcut). Kept apart from the writing so that the text
// can be checked on its own.
namespace desktopentry {

// One argument of an Exec line: as it is when it needs no quoting, otherwise in double
// quotes with '"', '`', '$' and '\' escaped by a backslash; then every '%' doubled.
std::string QuoteArgument(const std::string& argument, bool alwaysQuote);

// Escapes a value of type string or localestring: '\' -> "\\", new line -> "\n",
// tab -> "\t", carriage return -> "\r", a leading blank -> "\s".
std::string EscapeValue(const std::string& value);

// The whole Exec value: the target, always quoted, then each argument.
std::string ExecLine(const std::string& target, const std::vector<std::string>& arguments);

// The whole file: a [Desktop Entry] group of Type Application named `name`, running
// `target` with `arguments`; an Icon key only when `iconPath` is not empty.
std::string Text(const std::string& name, const std::string& target,
                 const std::vector<std::string>& arguments, const std::string& iconPath);

// The shown name of a shortcut file: its file name without the edition's extension.
std::string NameOfLink(const std::string& linkName);

}  // namespace desktopentry

}  // namespace qelmar

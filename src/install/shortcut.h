// Shortcuts to the installed launcher: shell links on Windows, desktop entries on Linux.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qelmar {

// Saves the shortcut `folder` + separator + `linkName` that starts `target` with
// `arguments` (blank-separated words). With `withIcon`, its icon is the target's folder +
// separator + "res" + separator + "uninstall.ico"; otherwise the target's own. Replaces an
// existing file of that name in one step. True when the shortcut was saved.
bool CreateShortcut(const std::string& target, const std::string& arguments,
                    const std::string& folder, const std::string& linkName, bool withIcon);

// A launcher installed for the whole system (the Debian package's, with its menu entry
// qelmar.desktop) would stand in the menu beside the per-user game entry. While the
// per-user installation lasts, its game entry is the one shown: it starts the launcher the
// self-update keeps current, and the uninstall entry beside it removes it. So the install
// step hides the system entry from this user's menu, the way a menu editor does, by a copy
// of it in the user's menu folder marked NoDisplay; the copy keeps the system entry's
// Exec, so a start by its name (a pinned favourite) still reaches the launcher. A file of
// that name the player made is left alone. Nothing on an edition without such entries.
void HideSystemMenuEntry();

// Undoes HideSystemMenuEntry (the uninstall): the user's hiding copy goes, the player's
// own file of that name stays.
void ShowSystemMenuEntry();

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

// The key that marks a hiding copy as the launcher's own.
extern const char kHidingMarkKey[];

// The user's copy of the system entry `systemEntry` that hides it from the menu: the same
// text with "NoDisplay=true" and the launcher's mark at the start of its [Desktop Entry]
// group (a NoDisplay or mark there before is dropped). Nothing when the text has no such
// group, or when the entry is not shown anyway (NoDisplay or Hidden true).
std::optional<std::string> HidingCopy(const std::string& systemEntry);

// Whether a menu entry text is a hiding copy the launcher wrote.
bool IsHidingCopy(const std::string& text);

}  // namespace desktopentry

}  // namespace qelmar

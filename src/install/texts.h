// The launcher's text list (ids 102-197) and the two server addresses.
#pragma once

#include <string>

namespace qelmar {

enum TextId {
    kTextGameTitle = 102,         // "Qelmar"
    kTextBrand = 103,             // Start-menu top folder
    kTextDisplayName = 104,       // "Qelmar极速登录器"
    kTextUninstallName = 105,     // uninstall shortcut name
    kTextLoginUrl = 109,          // login page on the web site
    kTextCleaningCache = 111,     // text of the cache-cleaning mask
    kTextGameCode = 112,          // "somu"
    kTextTempLauncherName = 113,  // separator + "zrsomutmp.exe"
    kTextRelativeDataRoot = 114,  // separator + "plenk" + separator
    kTextTempUninstaller = 115,   // separator + "cache" + separator + "zrsomutmpu.exe"
    kTextDataRoot = 118,          // "plenk"
    kTextDesktopBrand = 119,      // brand in the desktop shortcut name
    kTextApiBase = 191,           // interface server: scheme and host, no trailing slash
    kTextCheckPath = 192,         // "clientversion.php?g=somu&v="
    kTextSettingsFile = 197,      // "res//systemset.ini" (with the edition's separators)
};

// Text by id; an unknown id gives the empty text. The web site and interface server
// addresses are build settings, overridden at run time by the environment variables
// QELMAR_SITE_URL (scheme and host of the web site) and QELMAR_API_URL.
std::string LoadText(int id);

// The text as compiled into the program, without the run-time overrides.
std::string LoadBuiltInText(int id);

// The web site address the program was built with (the prefix of text 109).
const char* BuiltInSiteUrl();

}  // namespace qelmar

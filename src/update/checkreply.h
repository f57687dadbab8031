// The interface server's answer to the version check: a download address, or anything
// else for "no update".
#pragma once

#include <string>

namespace qelmar {

// The reply's body as text: it ends at the first zero byte, and the line end and blanks
// after the address (a server script that prints it as a line ends it with CR LF) are no
// part of it.
std::string CheckReplyText(std::string bytes);

// Whether the reply text is a download address: six characters or more, and no negative
// number at its start ("-1" is the usual "no update").
bool IsDownloadAddress(const std::string& reply);

// Platform: the check's reply bytes as text (the system's 8-bit code page on Windows,
// UTF-8 on Linux).
std::string ReplyBytesToText(const std::string& bytes);

}  // namespace qelmar

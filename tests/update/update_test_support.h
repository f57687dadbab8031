// The update tests talk to a real interface server on loopback, started by the ctest
// fixture (update_server.py) in the folder named by QELMAR_UPDATE_TEST_DIR.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/fileutil.h"
#include "base/text.h"
#include "install/paths.h"
#include "test_support.h"
#include "update/http.h"

namespace qelmar::test {

inline std::string UpdateTestDir() {
    const char* dir = std::getenv("QELMAR_UPDATE_TEST_DIR");
    return dir ? dir : "";
}

inline std::string ServerUrl() {
    std::string url = ReadFileBytes(UpdateTestDir() + kSep + "server.url").value_or("");
    while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
    return url;
}

// The server reads this file again for every version check.
inline void SetServerConfig(const std::string& json) {
    ASSERT_TRUE(WriteFileAtomically(UpdateTestDir() + kSep + "config.json", json));
}

// A JSON text literal.
inline std::string Json(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            out += Format("\\%c", c);
        else if (c < 0x20)
            out += Format("\\u%04x", c);
        else
            out.push_back(static_cast<char>(c));
    }
    return out + "\"";
}

// The address of a program the fixture serves signed, under its own name (the test
// programs built beside it; see cmake/update_tests.cmake).
inline std::string Offered(const std::string& program) {
    return ServerUrl() + "/download/" + program + QELMAR_EXE_SUFFIX;
}

// The program as it was built, which the fixture serves.
inline std::string BuiltProgram(const std::string& program) {
    return FolderOf(RunningProgramPath()) + kSep + program + QELMAR_EXE_SUFFIX;
}

// What the fixture serves as body_N.bin.
inline std::string Body(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

// A GET of the whole body (for the server's control pages).
inline std::string Fetch(const std::string& url) {
    HttpGet get;
    if (!get.Open(url, HttpTimeouts{5000, 5000})) return "<" + get.Error() + ">";
    std::string body;
    char buf[4096];
    for (long long n; (n = get.Read(buf, sizeof(buf))) > 0;)
        body.append(buf, static_cast<size_t>(n));
    return body;
}

// The messages of the update log, without their time stamps. A message that holds a
// line end of its own (a server reply, for instance) stays one message.
inline std::vector<std::string> LogMessages() {
    std::string bytes = ReadFileBytes(UpdateLogPath()).value_or("");
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    const std::string text = Utf16ToUtf8(units);
    const std::string tag = " : \tUpdateModule\t";
    std::vector<std::string> messages;
    size_t at = text.find(tag);
    while (at != std::string::npos) {
        size_t begin = at + tag.size();
        size_t next = text.find(tag, begin);
        // The next entry's stamp is the 19 characters before its tag, after a CR LF.
        size_t end = next == std::string::npos ? text.size() : next - 19;
        std::string message = text.substr(begin, end - begin);
        EXPECT_GE(message.size(), 2u);
        EXPECT_EQ(message.substr(message.size() - 2), "\r\n");
        message.resize(message.size() - 2);
        messages.push_back(message);
        at = next;
    }
    return messages;
}

inline std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "  [" + l + "]\n";
    return out;
}

}  // namespace qelmar::test

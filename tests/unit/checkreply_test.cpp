#include <gtest/gtest.h>

#include "base/text.h"
#include "update/checkreply.h"

namespace qelmar {
namespace {

TEST(CheckReply, WhatCountsAsADownloadAddress) {
    const struct {
        std::string reply;
        bool address;
    } cases[] = {
        {"-1", false},
        {"12345", false},
        {"123456", true},
        {"-12345", false},
        {" -12345", false},
        {"+12345", true},
        {"http://127.0.0.1/download/Qelmar.exe", true},
        {"", false},
        // Six characters, not six bytes.
        {"极速下载地址", true},
        {"极速下载", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDownloadAddress(c.reply), c.address) << c.reply;
}

// Whatever bytes a lying server sends, the reply is logged as text after a fixed prefix and
// then asked for as an address: it holds no zero and ends at its last visible character.
TEST(CheckReply, ReplyTextHasNoZeroAndNoLineEndAtItsEnd) {
    const struct {
        std::string bytes;
        std::string start;  // what comes through as it was
    } cases[] = {
        {"http://a/b\r\n", "http://a/b"},
        {std::string("http://a/b\0zzzz", 15), "http://a/b"},
        {" \t\r\n", ""},
        // Not UTF-8: forms that a careless reading turns into a zero or a line feed.
        {"http://a/b\xC0\x8A", "http://a/b"},
        {"http://a/b\xC0\x80zzzz", "http://a/b"},
        {"http://a/b\xE0\x80\x8D\xC1\x8A", "http://a/b"},
        {"http://a/\xE4\xB8\r\n", "http://a/"},
        // Found by fuzzing: a run of C0 bytes.
        {"\x87\xFF\xF7\x06\xFF\xFF" + std::string(19, '\xC0') + "\xF5\xFF\xFF\xFF", ""},
    };
    for (const auto& c : cases) {
        const std::string text = CheckReplyText(c.bytes);
        SCOPED_TRACE(text);
        EXPECT_EQ(text.find('\0'), std::string::npos);
        if (!text.empty()) {
            EXPECT_EQ(std::string(" \t\r\n").find(text.back()), std::string::npos);
        }
        EXPECT_EQ(text.compare(0, c.start.size(), c.start), 0);
    }
}

}  // namespace
}  // namespace qelmar

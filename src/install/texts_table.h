// The generated text table of the Linux edition.
#pragma once

namespace qelmar {

struct TextEntry {
    int id;
    const char* text;
};

extern const TextEntry kTextTable[];
extern const int kTextTableSize;

}  // namespace qelmar

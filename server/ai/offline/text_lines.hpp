#pragma once
// What the reader pulls out of a file before any rule looks at it: lines of
// words in reading order, each word with its horizontal extent, so the
// statement rules can tell a debit column from a credit column.
#include <string>
#include <string_view>
#include <vector>

namespace quavel::server::offline {

struct Word {
    std::string text;
    double left = 0;  // in the page's own units (pixels or points)
    double right = 0;
};

struct TextLine {
    std::vector<Word> words;
    int page = 0;

    // The words joined by single spaces.
    std::string text() const;
};

// A line from plain text, words spread one unit per character (for tests and
// for rules that need no columns).
TextLine lineFromText(std::string_view text, int page = 0);
std::vector<TextLine> linesFromText(std::string_view text);

// Splits on blanks; empty pieces dropped.
std::vector<std::string> splitWords(std::string_view text);

} // namespace quavel::server::offline

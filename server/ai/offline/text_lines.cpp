/*
 * Turns plain text into TextLine values, giving each word its character positions as left and
 * right, and joins a line's words back into one string.
 */
#include "ai/offline/text_lines.hpp"

namespace quavel::server::offline {

// Words are joined with exactly one space whatever their gaps, which readStatement relies on when
// it counts offsets word by word.
std::string TextLine::text() const {
    std::string out;
    for (const auto& w : words) {
        if (!out.empty()) out += ' ';
        out += w.text;
    }
    return out;
}

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') ++i;
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

TextLine lineFromText(std::string_view text, int page) {
    TextLine line;
    line.page = page;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') ++i;
        if (i > start) {
            // Example: "AB  CD" gives AB from 0 to 2 and CD from 4 to 6; right is one past the
            // word's last character.
            line.words.push_back(Word{std::string(text.substr(start, i - start)), static_cast<double>(start),
                                      static_cast<double>(i)});
        }
    }
    return line;
}

std::vector<TextLine> linesFromText(std::string_view text) {
    std::vector<TextLine> out;
    std::size_t start = 0;
    // The <= bound lets a last line without a newline be read; blank lines are dropped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        TextLine line = lineFromText(text.substr(start, end - start));
        if (!line.words.empty()) out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

} // namespace quavel::server::offline

// SPDX-License-Identifier: GPL-3.0-or-later
// Outside text made fit for a terminal and for a one-line message.

#include <gtest/gtest.h>

#include <string>

#include "market/text.h"

namespace {

TEST(EscapeControls, WritesOutEveryControlCharacter) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"EVIL\nFAKE\tROW", "EVIL\\nFAKE\\tROW"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"line\r\nend", "line\\r\\nend"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b"
         "2J",
         "c1 \\x9b2J"},  // CSI as one C1 code point
        {"Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale",
         "Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale"},
        {"\xc2\xa0nbsp stays", "\xc2\xa0nbsp stays"},  // U+00A0 is no control
        {"back\\slash", "back\\slash"},
        {"", ""},
        // Separators that end a line, and the controls that turn a line's reading
        // around: "Apple \u202eLPAA" would show as "Apple AAPL".
        {"line\xe2\x80\xa8sep", "line\\u2028sep"},
        {"para\xe2\x80\xa9sep", "para\\u2029sep"},
        {"Apple \xe2\x80\xaeLPAA", "Apple \\u202eLPAA"},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\u202a\\u202b\\u202c\\u202d"},
        {"\xe2\x81\xa6x\xe2\x81\xa7y\xe2\x81\xa8z\xe2\x81\xa9", "\\u2066x\\u2067y\\u2068z\\u2069"},
        {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
        // Their neighbours are no controls.
        {"\xe2\x80\x94 \xe2\x80\xaf \xe2\x81\xaa \xe2\x80\xa6",
         "\xe2\x80\x94 \xe2\x80\xaf \xe2\x81\xaa \xe2\x80\xa6"},
        {"\xd8\x9b\xd8\x9d", "\xd8\x9b\xd8\x9d"},
        {"cut \xe2\x80", "cut \xe2\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(market::escape_controls(c.in), c.out) << c.in;
}

TEST(Excerpt, IsOneLineOfTheFirstCharactersWithControlsWrittenOut) {
    const struct {
        std::string body;
        std::size_t max_bytes;
        std::string out;
    } cases[] = {
        {"<html>\n<body>\tback", 40, "<html> <body> back"},
        {"del\x7f c1 \xc2\x9b"
         "2J",
         40, "del\\x7f c1 \\x9b2J"},
        {std::string(50, 'x'), 40, std::string(40, 'x') + "..."},
        {"ab\xc3\xa9", 3, "ab..."},  // never half of "é"
        {"", 40, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(market::excerpt(c.body, c.max_bytes), c.out) << c.body;
}

TEST(Clip, CutsLongInputByCharacters) {
    EXPECT_EQ(market::clip("AAPL"), "AAPL");
    EXPECT_EQ(market::clip(std::string(80, 'x')), std::string(80, 'x'));
    EXPECT_EQ(market::clip(std::string(100000, 'x')), std::string(80, 'x') + "…");
    // Code points, never half of one.
    EXPECT_EQ(market::clip("\xc3\xa9\xc3\xa9\xc3\xa9", 2), "\xc3\xa9\xc3\xa9…");
}

}  // namespace

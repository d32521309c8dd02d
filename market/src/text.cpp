// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/text.h"

#include <algorithm>
#include <cstdio>

namespace market {

namespace {

// The code point of the three-byte UTF-8 sequence at `at` when it is a line or
// paragraph separator (U+2028, U+2029) or one of Unicode's bidirectional controls
// (U+200E, U+200F, U+202A..U+202E, U+2066..U+2069): each can start a new line or make
// a line read differently from what it says; else 0.
unsigned invisible_format(std::string_view text, std::size_t at) {
    if (at + 2 >= text.size() || static_cast<unsigned char>(text[at]) != 0xe2) return 0;
    const auto b1 = static_cast<unsigned char>(text[at + 1]);
    const auto b2 = static_cast<unsigned char>(text[at + 2]);
    const unsigned code = 0x2000u | ((b1 & 0x3fu) << 6) | (b2 & 0x3fu);
    if ((b1 & 0xc0) != 0x80 || (b2 & 0xc0) != 0x80 || b1 > 0x81) return 0;
    const bool separator_or_embedding = code >= 0x2028 && code <= 0x202e;
    const bool isolate = code >= 0x2066 && code <= 0x2069;
    const bool mark = code == 0x200e || code == 0x200f;
    return separator_or_embedding || isolate || mark ? code : 0;
}

}  // namespace

std::string escape_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto escape = [&out](const char* format, unsigned code) {
        char buf[16];
        std::snprintf(buf, sizeof buf, format, code);
        out += buf;
    };
    const auto hex = [&](unsigned code) { escape("\\x%02x", code); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (const unsigned code = invisible_format(text, i)) {
            escape("\\u%04x", code);
            i += 2;
        } else if (c == 0xd8 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x9c) {
            escape("\\u%04x", 0x061c);  // the Arabic letter mark, a bidirectional control too
            ++i;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            hex(c);
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080..U+009F, the C1 controls (CSI among them), in UTF-8.
            hex(static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string excerpt(std::string_view body, std::size_t max_bytes) {
    std::size_t end = std::min(body.size(), max_bytes);
    // Never half a code point.
    while (end > 0 && end < body.size() && (static_cast<unsigned char>(body[end]) & 0xc0) == 0x80)
        --end;
    std::string out;
    for (char c : body.substr(0, end)) out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
    out = escape_controls(out);  // DEL and the C1 controls
    if (body.size() > end) out += "...";
    return out;
}

std::string clip(std::string_view text, std::size_t max_chars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A code point starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;
        if (chars++ == max_chars) return std::string(text.substr(0, i)) + "…";
    }
    return std::string(text);
}

std::size_t characters(std::string_view text) {
    // A code point starts at every byte that is not a continuation byte.
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
}

std::string service_reason(std::string_view description) {
    return clip(escape_controls(description), 400);
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string busy_wait_text(std::chrono::milliseconds wait) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
    return "The service is busy; trying again in " + std::to_string(seconds) + " s\u2026";
}

}  // namespace market

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Outside text (from the service, or typed by a user) made fit to show: control
// characters written out, echoed input cut to a readable length, blanks trimmed.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace market {

// Control characters written out as escapes: "\n", "\r", "\t" and "\xNN" for the
// others (ESC as "\x1b", C1 controls by their code point, DEL as "\x7f"), the line and
// paragraph separators and Unicode's bidirectional controls as "\uNNNN" ("\u202e"); a
// backslash stays as it is. Safe for a terminal: nothing the service sends can start a
// new row, move the cursor, retitle the window or turn a line's reading around.
std::string escape_controls(std::string_view text);

// The first characters of an answer's body on one line, for the details beside a
// message: line ends and the other C0 controls as blanks, DEL and the C1 controls
// written out, never half a character, "..." when there was more.
std::string excerpt(std::string_view body, std::size_t max_bytes = 40);

// At most `max_chars` characters (UTF-8 code points) of `text`, "…" in place of the
// rest.
std::string clip(std::string_view text, std::size_t max_chars = 80);

// The service's own reason for a failure ("1m data not available for ... The requested
// range must be within the last 30 days."), fit to show: controls written out, and
// whole up to 400 characters. Not an echo of the command line: its end is the point.
std::string service_reason(std::string_view description);

// How many characters (UTF-8 code points) `text` holds.
std::size_t characters(std::string_view text);

// `text` without the white space around it (spaces, tabs, line and form feeds).
std::string_view trim(std::string_view text);

// "The service is busy; trying again in 4 s…": a wait for a busy service, in whole
// seconds, rounded up.
std::string busy_wait_text(std::chrono::milliseconds wait);

}  // namespace market

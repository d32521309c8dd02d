// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers shared by the readers; simdjson stays inside the library.

#include "internal.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "market/errors.h"
#include "market/text.h"
#include "market/types.h"

namespace market {

// The names the readers walk a document by.
using simdjson::SUCCESS;
using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

namespace json {

// Whether `body` looks like JSON that was cut off: an object or array still open, or
// a text unterminated, at its end.
inline bool cut_off(std::string_view body) {
    const auto first = body.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || (body[first] != '{' && body[first] != '[')) return false;
    std::size_t depth = 0;
    bool in_text = false;
    for (std::size_t i = first; i < body.size(); ++i) {
        const char c = body[i];
        if (in_text) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_text = false;
        } else if (c == '"') {
            in_text = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return in_text || depth > 0;
}

// An answer that is no JSON, told in words a user can act on; a short excerpt of it,
// control characters blanked, goes to the details only.
[[noreturn]] inline void throw_not_json(std::string_view body, std::string_view what) {
    const auto first = body.find_first_not_of(" \t\r\n");
    std::string message;
    if (first == std::string_view::npos)
        message = fmt::format("Yahoo Finance sent an empty answer for {}; try again later.", what);
    else if (body[first] == '<')
        message = fmt::format(
            "Yahoo Finance sent a web page instead of data for {}; it may be busy or "
            "blocking requests. Try again later.",
            what);
    else if (cut_off(body))
        message = fmt::format("Yahoo Finance sent an incomplete answer for {}; try again.", what);
    else
        message =
            fmt::format("Yahoo Finance sent an unreadable answer for {}; try again later.", what);
    throw MarketError(ErrorKind::BadBody, message).with_details(excerpt(body));
}

// Valid JSON that is not the answer the endpoint gives: named with the endpoint, so
// that a change of the service's answers can be found.
[[noreturn]] inline void throw_unknown_shape(std::string_view what, std::string_view endpoint) {
    throw MarketError(
        ErrorKind::BadBody,
        fmt::format("Yahoo Finance sent {} in an unknown shape ({})", what, endpoint));
}

// The thread's parser and padded copy of the body, reused from one answer to the next.
struct ThreadBuffers {
    simdjson::dom::parser parser;
    std::vector<char> padded;
};

inline ThreadBuffers& thread_buffers() {
    thread_local ThreadBuffers buffers;
    return buffers;
}

// Buffers up to this size stay with the thread for the next answer; larger ones go
// back after use, or one long history would hold tens of megabytes for good.
inline constexpr std::size_t kKeptBufferBytes = 1u << 20;

inline void give_back_large_buffers() {
    ThreadBuffers& buffers = thread_buffers();
    if (buffers.padded.capacity() > kKeptBufferBytes) std::vector<char>().swap(buffers.padded);
    if (buffers.parser.capacity() > kKeptBufferBytes) buffers.parser = simdjson::dom::parser();
}

// A parsed answer: its root lives as long as this object, and until the next parse on
// the same thread.
class Document {
public:
    explicit Document(simdjson::dom::element root) : root_(root) {}
    ~Document() { give_back_large_buffers(); }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    simdjson::dom::element root() const { return root_; }

private:
    simdjson::dom::element root_;
};

// Parses `body` with the thread's buffers.
inline Document parse(std::string_view body, std::string_view what) {
    ThreadBuffers& buffers = thread_buffers();
    // simdjson reads a little past the end; the body is copied into a padded buffer
    // that stays with the thread, so answers do not pay for fresh pages each time.
    if (buffers.padded.size() < body.size() + simdjson::SIMDJSON_PADDING)
        buffers.padded.resize(body.size() + simdjson::SIMDJSON_PADDING);
    if (!body.empty()) std::memcpy(buffers.padded.data(), body.data(), body.size());
    simdjson::dom::element doc;
    if (body.empty() || buffers.parser.parse(buffers.padded.data(), body.size(), false).get(doc) !=
                            simdjson::SUCCESS) {
        give_back_large_buffers();
        throw_not_json(body, what);
    }
    return Document(doc);
}

// A JSON number as double; NaN for null or anything else.
inline double number(simdjson::dom::element e) {
    switch (e.type()) {
        case simdjson::dom::element_type::DOUBLE:
            return double(e.get_double().value_unsafe());
        case simdjson::dom::element_type::INT64:
            return static_cast<double>(e.get_int64().value_unsafe());
        case simdjson::dom::element_type::UINT64:
            return static_cast<double>(e.get_uint64().value_unsafe());
        default:
            return kMissing;
    }
}

// The same for a member that may be absent: NaN then.
inline double number(simdjson::simdjson_result<simdjson::dom::element> member) {
    simdjson::dom::element e;
    return member.get(e) == simdjson::SUCCESS ? number(e) : kMissing;
}

// A member as text when it is a string; empty otherwise.
template <class Node>
std::string_view text(Node e, std::string_view key) {
    std::string_view out;
    if (e[key].get_string().get(out) != simdjson::SUCCESS) return {};
    return out;
}

// The service's own error description inside {"<anything>":{"error":{...}}}, or empty.
inline std::string error_description(simdjson::dom::element doc) {
    simdjson::dom::object top;
    if (doc.get_object().get(top) != simdjson::SUCCESS) return {};
    for (auto field : top) {
        simdjson::dom::object error;
        if (field.value["error"].get_object().get(error) != simdjson::SUCCESS) continue;
        std::string_view description, code;
        if (error["description"].get_string().get(description) == simdjson::SUCCESS &&
            !description.empty())
            return std::string(description);
        if (error["code"].get_string().get(code) == simdjson::SUCCESS && !code.empty())
            return std::string(code);
        return "Yahoo Finance reported an error without a description";
    }
    return {};
}

// The service's description is the message, whole up to a few hundred characters.
inline void throw_if_service_error(simdjson::dom::element doc) {
    auto description = error_description(doc);
    if (!description.empty()) throw MarketError(ErrorKind::Service, service_reason(description));
}

}  // namespace json
}  // namespace market

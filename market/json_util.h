#pragma once
// Small helpers shared by the readers; simdjson stays inside market/*.cpp.

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <string>
#include <string_view>

#include "market/errors.h"
#include "market/text.h"
#include "market/types.h"

namespace market::json {


[[noreturn]] inline void throw_not_json(std::string_view body, std::string_view what) {
    throw MarketError(ErrorKind::BadBody, body.empty() ? "Yahoo Finance sent an empty answer for " + std::string(what)
                                                       : "Yahoo Finance sent an answer for " + std::string(what) +
                                                             " that is not JSON (\"" + excerpt(body) + "\")");
}

// Parses `body` with a parser kept per thread (its buffers are reused between calls).
// The returned element lives until the next parse on this thread.
inline simdjson::dom::element parse(std::string_view body, std::string_view what) {
    thread_local simdjson::dom::parser parser;
    // simdjson reads a little past the end; the body is copied into a padded buffer
    // that stays with the thread, so long answers do not pay for fresh pages each time.
    thread_local std::vector<char> padded;
    if (padded.size() < body.size() + simdjson::SIMDJSON_PADDING)
        padded.resize(body.size() + simdjson::SIMDJSON_PADDING);
    if (!body.empty()) std::memcpy(padded.data(), body.data(), body.size());
    simdjson::dom::element doc;
    if (body.empty() || parser.parse(padded.data(), body.size(), false).get(doc) != simdjson::SUCCESS)
        throw_not_json(body, what);
    return doc;
}

// The same with a parser of the caller's, for a document read while one from parse()
// is still in use; the element lives as long as `parser` and until its next parse.
inline simdjson::dom::element parse_with(simdjson::dom::parser& parser, std::string_view body,
                                         std::string_view what) {
    simdjson::dom::element doc;
    if (body.empty() || parser.parse(body.data(), body.size(), true).get(doc) != simdjson::SUCCESS)
        throw_not_json(body, what);
    return doc;
}

// A JSON number as double; NaN for null or anything else.
inline double number(simdjson::dom::element e) {
    switch (e.type()) {
        case simdjson::dom::element_type::DOUBLE: return double(e.get_double().value_unsafe());
        case simdjson::dom::element_type::INT64:
            return static_cast<double>(e.get_int64().value_unsafe());
        case simdjson::dom::element_type::UINT64:
            return static_cast<double>(e.get_uint64().value_unsafe());
        default: return kMissing;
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

inline void throw_if_service_error(simdjson::dom::element doc) {
    auto description = error_description(doc);
    if (!description.empty()) throw MarketError(ErrorKind::Service, description);
}

}  // namespace market::json

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The service's recorded answers (the shared fixture folder, when present) as the
// loopback fake serves them, for the replay suite's files.

#include <gtest/gtest.h>
#include <simdjson.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "market/yahoo_client.h"
#include "support/fake_yahoo.h"

namespace recordings {

namespace fs = std::filesystem;

// The folder path comes from a macro fixed at build time; Recordings::SetUp skips every test when
// it is not a directory, so load and read_file can assume the files exist.
inline const fs::path kDir = QUORVANE_RECORDINGS_DIR;

// Binary mode keeps the recorded bytes exactly as stored, with no line-ending translation.
inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A recorded answer as the loopback fake will serve it, plus the URL of the request it answered
// when the envelope names one.
struct Recorded {
    std::string url;  // empty for bare bodies
    FakeResponse response;
};

// A recorded answer: a bare body (*.json), or an envelope with status, headers and
// body (*.env.json, *.env-old.json).
inline Recorded load(const std::string& name) {
    // Any name containing ".env" is parsed as an envelope; every other file is served verbatim as
    // a JSON body with FakeResponse::json's default status.
    const std::string text = read_file(kDir / name);
    Recorded out;
    if (name.find(".env") == std::string::npos) {
        out.response = FakeResponse::json(text);
        return out;
    }
    // The simdjson results are converted to values directly, so an envelope that is not valid JSON
    // throws here and fails the test.
    simdjson::dom::parser parser;
    simdjson::dom::element doc = parser.parse(text);
    std::string_view url;
    if (doc["request"]["url"].get_string().get(url) == simdjson::SUCCESS) out.url = url;
    auto response = doc["response"];
    // The status is required: a missing or non-integer "status" throws on this conversion.
    out.response.status = static_cast<int>(int64_t(response["status"]));
    simdjson::dom::object headers;
    if (response["headers"].get_object().get(headers) == simdjson::SUCCESS) {
        for (auto [key, value] : headers) {
            const std::string name(key);
            // These framing headers are dropped because the fake sends the body as stored here,
            // and a bodyJson body is re-serialised, so the recorded length and encoding would not
            // match it.
            if (name == "content-length" || name == "content-encoding" ||
                name == "transfer-encoding" || name == "connection")
                continue;
            // An array value adds one header per element, so repeated names keep every value; any
            // value that is neither a string nor an array adds none.
            std::vector<std::string> values;
            if (value.is_array())
                for (auto v : value.get_array()) values.emplace_back(std::string_view(v));
            else if (value.is_string())
                values.emplace_back(std::string_view(value));
            for (auto& v : values) {
                // Content-type goes to its own field; if several values are recorded, the last one
                // wins.
                if (name == "content-type")
                    out.response.content_type = v;
                else
                    out.response.headers.emplace_back(name, v);
            }
        }
    }
    // Body precedence is bodyJson (re-serialised by simdjson::to_string), then bodyText, then
    // body; an envelope with none of them leaves the body empty.
    simdjson::dom::element body;
    std::string_view body_text;
    if (response["bodyJson"].get(body) == simdjson::SUCCESS)
        out.response.body = simdjson::to_string(body);
    else if (response["bodyText"].get_string().get(body_text) == simdjson::SUCCESS ||
             response["body"].get_string().get(body_text) == simdjson::SUCCESS)
        out.response.body = body_text;
    return out;
}

inline std::string path_of(const std::string& url) {
    const auto start = url.find('/', url.find("://") + 3);
    return url.substr(start, url.find('?', start) - start);
}

class Recordings : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(kDir))
            GTEST_SKIP() << "recorded fixtures not found at " << kDir << "; skipping the replay";
    }
    // Members are built in declaration order, so the fake exists before the client is built from
    // its settings, and the client is destroyed first.
    FakeYahoo fake;
    market::YahooClient client{fake.settings()};
};

}  // namespace recordings

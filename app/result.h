// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way the window's work reports its outcome: a value, or the message of its
// failure. Background work hands a Result to the UI thread; code that calls into the
// client library (which throws) turns exceptions into one with attempt().

#include <QString>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

#include "market/errors.h"

struct Failure {
    QString message;
    // What the client keeps beside its message: an excerpt of the answer, the network
    // library's words. Shown behind the error box's details.
    QString details = {};
};

template <class T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    const QString& error() const { return std::get<1>(state_).message; }
    const QString& details() const { return std::get<1>(state_).details; }

private:
    std::variant<T, Failure> state_;
};

// What work that yields nothing but success yields.
using Done = std::monostate;

// Runs `work` and returns its value, or a Failure with the text of what it threw (and
// the client's details); `fallback` stands in for an exception without text.
template <class Work>
auto attempt(Work&& work, const QString& fallback) {
    using Value = std::invoke_result_t<Work&>;
    using Outcome = Result<std::conditional_t<std::is_void_v<Value>, Done, Value>>;
    try {
        if constexpr (std::is_void_v<Value>) {
            work();
            return Outcome(Done{});
        } else {
            return Outcome(work());
        }
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        const auto* market_error = dynamic_cast<const market::MarketError*>(&e);
        return Outcome(
            Failure{message.isEmpty() ? fallback : message,
                    market_error ? QString::fromUtf8(market_error->details()) : QString()});
    } catch (...) {
        return Outcome(Failure{fallback});
    }
}

#pragma once
// The one way the window's work reports its outcome: a value, or the message of its
// failure. Background work hands a Result to the UI thread; code that calls into the
// client library (which throws) turns exceptions into one with attempt().

#include <QString>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

struct Failure {
    QString message;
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

private:
    std::variant<T, Failure> state_;
};

// What work that yields nothing but success yields.
using Done = std::monostate;

// Runs `work` and returns its value, or a Failure with the text of what it threw;
// `fallback` stands in for an exception without text.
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
        return Outcome(Failure{message.isEmpty() ? fallback : message});
    } catch (...) {
        return Outcome(Failure{fallback});
    }
}

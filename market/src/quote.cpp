// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/quote.h"

#include <date/date.h>
#include <date/tz.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "market/number_text.h"
#include "market/short_number.h"

namespace market {

namespace {

constexpr std::int64_t kDay = 86400;

// Instants the service could mean: 1970 to the year 3000. Anything else is no time
// of the exchange's, and no date arithmetic should see it.
bool plausible(std::int64_t t) { return t >= 0 && t <= 32'503'680'000; }

std::optional<double> finite(std::optional<double> v) {
    return v && std::isfinite(*v) ? v : std::nullopt;
}

std::optional<std::int64_t> known_time(const Quote& q) {
    return q.market_time && plausible(*q.market_time) ? q.market_time : std::nullopt;
}

// ------------------------------------------------------------ market state

enum class Phase { Closed, Pre, Open, After };

const char* phase_text(Phase phase) {
    switch (phase) {
        case Phase::Pre:
            return "Pre-market";
        case Phase::Open:
            return "Market open";
        case Phase::After:
            return "After hours";
        case Phase::Closed:
            break;
    }
    return "Market closed";
}

// The sessions of one day, in order and within a day.
bool is_trading_day(const TradingDay& d) {
    return plausible(d.pre.start) && plausible(d.post.end) && d.pre.start <= d.pre.end &&
           d.pre.end <= d.regular.start && d.regular.start < d.regular.end &&
           d.regular.end <= d.post.start && d.post.start <= d.post.end &&
           d.post.end - d.pre.start <= kDay;
}

std::optional<TradingDay> trading_day(const Quote& q) {
    return q.trading_day && is_trading_day(*q.trading_day) ? q.trading_day : std::nullopt;
}

// Where the phase changes: at `at`, to `phase`.
struct Turn {
    std::int64_t at;
    Phase phase;
};

// The trading day the service described, and the same hours of the exchange's clock
// on the weekdays of the week after it: the service tells one day, and a window left
// open runs on into the next ones. Holidays after the day it told are not known, and
// past that week the day tells nothing.
class Sessions {
public:
    Sessions(const TradingDay& day, const ExchangeClock& clock)
        : day_(day),
          clock_(clock),
          first_(floor_days(clock.local_seconds(day.pre.start))),
          horizon_(clock.utc_seconds((first_ + kDaysTold) * kDay)) {}

    // The phase at `t`; none past the days the trading day tells of.
    std::optional<Phase> phase(std::int64_t t) const {
        if (t >= horizon_) return std::nullopt;
        const std::int64_t today = floor_days(clock_.local_seconds(t));
        // A session may run past midnight: the day before may still hold `t`.
        for (std::int64_t d : {today, today - 1}) {
            const std::vector<Turn> day = turns(d);
            if (day.empty() || day.front().at > t) continue;
            Phase phase = Phase::Closed;
            for (const Turn& turn : day)
                if (turn.at <= t) phase = turn.phase;
            return phase;
        }
        return Phase::Closed;
    }

    std::optional<std::int64_t> next_change(std::int64_t t) const {
        const std::optional<Phase> now = phase(t);
        if (!now) return std::nullopt;
        const std::int64_t today = floor_days(clock_.local_seconds(t));
        for (std::int64_t d = std::max(today - 1, first_); d < first_ + kDaysTold; ++d)
            for (const Turn& turn : turns(d))
                if (turn.at > t && phase(turn.at) != now) return turn.at;
        return horizon_;
    }

private:
    static constexpr std::int64_t kDaysTold = 8;  // the day and the week after it

    // The turns of the trading day held on the exchange's day `d` (days since
    // 1970-01-01 on its clock), in order; none on a day without one.
    std::vector<Turn> turns(std::int64_t d) const {
        std::vector<Turn> out;
        if (d < first_ || d >= first_ + kDaysTold || (d > first_ && !weekday(d))) return out;
        const auto add = [&](const TradingDay::Session& s, Phase phase) {
            if (s.start == s.end) return;
            out.push_back({on(d, s.start), phase});
            out.push_back({on(d, s.end), Phase::Closed});
        };
        add(day_.pre, Phase::Pre);
        add(day_.regular, Phase::Open);
        add(day_.post, Phase::After);
        return out;
    }

    static bool weekday(std::int64_t d) {
        const unsigned w = date::weekday{date::sys_days{date::days{d}}}.c_encoding();
        return w >= 1 && w <= 5;
    }

    // The instant on day `d` at which the exchange's clock shows what it showed at
    // `instant` on the first day: the same time of day, whatever the clock changes.
    std::int64_t on(std::int64_t d, std::int64_t instant) const {
        if (d == first_) return instant;
        const std::int64_t after_midnight = clock_.local_seconds(instant) - first_ * kDay;
        return clock_.utc_seconds(d * kDay + after_midnight);
    }

    TradingDay day_;
    ExchangeClock clock_;
    std::int64_t first_;    // the exchange's day of the trading day told
    std::int64_t horizon_;  // the end of the last day it tells of
};

// Crypto trades every hour of every day, currencies all week: the service says so
// with one regular session of the whole day, or, without sessions, by calling the
// market open.
bool around_the_clock(const Quote& q, const std::optional<TradingDay>& day) {
    if (q.instrument_type != "CRYPTOCURRENCY" && q.instrument_type != "CURRENCY") return false;
    if (day) return day->regular.end - day->regular.start >= kDay - 60;
    return q.market_state == "REGULAR";
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The service's word for the state at the time of its answer.
std::string state_of_word(std::string_view word) {
    if (word == "PRE") return "Pre-market";
    if (word == "REGULAR") return "Market open";
    if (word == "POST") return "After hours";
    if (word == "PREPRE" || word == "POSTPOST" || word == "CLOSED") return "Market closed";
    // A word unknown here, shown as sent when it is one; anything else is left out.
    if (word.empty() || word.size() > 20 || !std::all_of(word.begin(), word.end(), ascii_letter))
        return {};
    std::string out = "Market ";
    for (char c : word) out += static_cast<char>(c | 0x20);  // lower case of an ASCII letter
    return out;
}

// ------------------------------------------------------------ the line

int price_decimals(const Quote& q) { return std::clamp(q.price_decimals.value_or(2), 0, 8); }

// An amount in the service's decimals, grouped; past a trillion, in short units
// rather than a row of digits.
std::string amount_text(double v, int decimals) {
    return std::fabs(v) >= 1e12 ? short_number(v) : fixed_text(v, decimals);
}

bool rounds_to_zero(const std::string& digits) {
    return digits.find_first_not_of("0.,") == std::string::npos;
}

// What an amount is counted in, as said after it: an index in points, a currency by
// its name where it has one here, else by its code; nothing for text that is no code.
std::string unit_words(const Quote& q) {
    if (q.instrument_type == "INDEX") return "points";
    const std::string& code = q.currency;
    if (code.size() != 3 || !std::all_of(code.begin(), code.end(), ascii_letter)) return {};
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"USD", "US dollars"},
        {"EUR", "euros"},
        {"GBP", "pounds"},
        {"GBp", "pence"},
        {"JPY", "yen"},
        {"CHF", "Swiss francs"},
        {"CAD", "Canadian dollars"},
        {"AUD", "Australian dollars"},
        {"HKD", "Hong Kong dollars"},
        {"CNY", "yuan"},
        {"INR", "rupees"},
        {"SEK", "Swedish kronor"},
        {"NOK", "Norwegian kroner"},
        {"DKK", "Danish kroner"},
        {"KRW", "won"},
        {"ZAc", "South African cents"},
        {"ILA", "agorot"},
    };
    for (const auto& [c, name] : kNames)
        if (c == code) return std::string(name);
    return code;
}

struct Change {
    double amount;
    std::optional<double> percent;
};

// The company details' change where they gave one; else the latest price against the
// previous close. No percent against a previous close of zero.
std::optional<Change> day_change(const Quote& q) {
    const auto previous = finite(q.previous_close);
    std::optional<Change> out;
    if (const auto change = finite(q.change))
        out = Change{*change, finite(q.change_percent)};
    else if (const auto price = finite(q.price); price && previous)
        out = Change{*price - *previous, std::nullopt};
    if (!out || !std::isfinite(out->amount)) return std::nullopt;
    if (!out->percent && previous) {
        // Against a previous close of zero there is no percent: the quotient is not finite.
        const double percent = out->amount / *previous * 100;
        if (std::isfinite(percent)) out->percent = percent;
    }
    return out;
}

// "16:00 EDT", or "2025-10-29 16:00 EDT", on the exchange's clock.
std::string clock_text(const Quote& q, std::int64_t t, bool with_date) {
    const LocalTime local = q.clock.local_time(t);
    std::string zone = "UTC";
    if (q.clock.zone())
        zone = q.clock.zone()->get_info(date::sys_seconds{std::chrono::seconds{t}}).abbrev;
    char buf[48];
    if (with_date)
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d ", local.year, local.month,
                      local.day, local.hour, local.minute);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d ", local.hour, local.minute);
    return buf + zone;
}

// The first instant at which a price of `t` is older than the service's delay and a
// minute besides.
std::int64_t stale_from(const Quote& q, std::int64_t t) {
    return t + 60 * std::int64_t(std::max(0, q.delay_minutes.value_or(0))) + 61;
}

bool stale(const Quote& q, std::int64_t t, std::int64_t now) { return now >= stale_from(q, t); }

bool same_day(const Quote& q, std::int64_t a, std::int64_t b) {
    return floor_days(q.clock.local_seconds(a)) == floor_days(q.clock.local_seconds(b));
}

// When the figures are from, after the change: "today", "today as of 16:00 EDT",
// "as of 2025-10-29 16:00 EDT"; and in words, what the change is counted from.
struct When {
    std::string text, spoken;
};

When when(const Quote& q, std::int64_t now) {
    const auto t = known_time(q);
    if (!t) return {"", "since the previous close"};
    if (!same_day(q, *t, now)) {
        const std::string as_of = "as of " + clock_text(q, *t, true);
        return {" " + as_of, "since the previous close, " + as_of};
    }
    if (!stale(q, *t, now)) return {" today", "since yesterday's close"};
    const std::string as_of = "as of " + clock_text(q, *t, false);
    return {" today " + as_of, "since yesterday's close, " + as_of};
}

std::optional<QuotePart> change_part(const Quote& q, std::int64_t now) {
    const auto change = day_change(q);
    if (!change) return std::nullopt;
    const std::string amount = amount_text(std::fabs(change->amount), price_decimals(q));
    const int direction = rounds_to_zero(amount) ? 0 : change->amount > 0 ? 1 : -1;
    const char* sign = direction > 0 ? "+" : direction < 0 ? "-" : "";
    QuotePart part{"change", direction > 0 ? "▲ " : direction < 0 ? "▼ " : "", {}, direction};
    part.text += sign + amount;
    std::string percent;
    if (change->percent) {
        percent = amount_text(std::fabs(*change->percent), 2);
        const char* percent_sign = rounds_to_zero(percent) ? "" : *change->percent > 0 ? "+" : "-";
        part.text += std::string(" (") + percent_sign + percent + " %)";
    }
    part.move = part.text.size();
    const When w = when(q, now);
    part.text += w.text;
    if (direction == 0) {
        part.spoken = "unchanged " + w.spoken;
        return part;
    }
    part.spoken = (direction > 0 ? "up " : "down ") + amount;
    if (const std::string unit = unit_words(q); !unit.empty()) part.spoken += " " + unit;
    part.spoken += percent.empty() ? " " : ", " + percent + " percent, ";
    part.spoken += w.spoken;
    return part;
}

// "Day 273.14 – 275.77": both ends, in order; a range upside down says nothing.
std::optional<QuotePart> range_part(std::string_view name, const char* shown, const char* said,
                                    std::optional<double> low, std::optional<double> high,
                                    int decimals) {
    low = finite(low);
    high = finite(high);
    if (!low || !high || *low > *high) return std::nullopt;
    const std::string lo = amount_text(*low, decimals), hi = amount_text(*high, decimals);
    return QuotePart{name, shown + lo + " – " + hi, said + lo + " to " + hi, 0, std::strlen(shown)};
}

// "Vol 6.49M": a count of something there is; a zero is what the service sends where
// it counts nothing (currencies, funds).
std::optional<QuotePart> count_part(std::string_view name, const char* shown, const char* said,
                                    std::optional<double> value) {
    value = finite(value);
    if (!value || *value <= 0) return std::nullopt;
    return QuotePart{name, shown + short_number(*value), said + short_number_words(*value), 0,
                     std::strlen(shown)};
}

}  // namespace

void take_missing(Quote& into, const Quote& other) {
    const auto take = [](auto& a, const auto& b) {
        if (!a) a = b;
    };
    const auto take_text = [](std::string& a, const std::string& b) {
        if (a.empty()) a = b;
    };
    // Values that only make sense together come from one side.
    const auto take_pair = [](auto& a1, auto& a2, const auto& b1, const auto& b2) {
        if (a1 && a2) return;
        a1 = b1;
        a2 = b2;
    };
    take_text(into.currency, other.currency);
    take_text(into.instrument_type, other.instrument_type);
    take_text(into.market_state, other.market_state);
    if (into.clock.zone_name().empty()) into.clock = other.clock;
    take(into.price_decimals, other.price_decimals);
    take(into.price, other.price);
    take(into.previous_close, other.previous_close);
    if (!into.change) {
        into.change = other.change;
        into.change_percent = other.change_percent;
    }
    take_pair(into.day_low, into.day_high, other.day_low, other.day_high);
    take_pair(into.year_low, into.year_high, other.year_low, other.year_high);
    take(into.volume, other.volume);
    take(into.market_cap, other.market_cap);
    take(into.delay_minutes, other.delay_minutes);
    take(into.market_time, other.market_time);
    take(into.trading_day, other.trading_day);
}

std::string market_state(const Quote& quote, std::int64_t at) {
    const auto day = trading_day(quote);
    if (around_the_clock(quote, day)) return "Trades around the clock";
    if (day) {
        const auto phase = Sessions(*day, quote.clock).phase(at);
        return phase ? phase_text(*phase) : std::string();
    }
    return state_of_word(quote.market_state);
}

std::optional<std::int64_t> next_state_change(const Quote& quote, std::int64_t at) {
    const auto day = trading_day(quote);
    if (!day || around_the_clock(quote, day)) return std::nullopt;
    return Sessions(*day, quote.clock).next_change(at);
}

std::vector<QuotePart> quote_parts(const Quote& quote, std::int64_t now) {
    std::vector<QuotePart> parts;
    const int decimals = price_decimals(quote);
    if (auto change = change_part(quote, now)) {
        parts.push_back(std::move(*change));
    } else if (const auto t = known_time(quote); t && stale(quote, *t, now)) {
        // Without a change, the time of the figures still stands first.
        // "As of" is the line's own label; the command line names the part "as of".
        const std::string at = clock_text(quote, *t, !same_day(quote, *t, now));
        parts.push_back({"as of", "As of " + at, "as of " + at, 0, std::strlen("As of ")});
    }
    if (std::string state = market_state(quote, now); !state.empty()) {
        std::string spoken = state;
        spoken[0] = static_cast<char>(spoken[0] | 0x20);
        parts.push_back({"market", std::move(state), std::move(spoken)});
    }
    if (quote.delay_minutes && *quote.delay_minutes == 0) {
        parts.push_back({"delay", "Real time", "real time"});
    } else if (quote.delay_minutes && *quote.delay_minutes > 0) {
        const int n = *quote.delay_minutes;
        parts.push_back({"delay", "Delayed " + std::to_string(n) + " min",
                         "delayed " + std::to_string(n) + (n == 1 ? " minute" : " minutes")});
    }
    for (auto part :
         {range_part("day range", "Day ", "day's range ", quote.day_low, quote.day_high, decimals),
          range_part("52-week range", "52 wk ", "52-week range ", quote.year_low, quote.year_high,
                     decimals),
          count_part("volume", "Vol ", "volume ", quote.volume),
          count_part("market cap", "Cap ", "market capitalisation ", quote.market_cap)})
        if (part) parts.push_back(std::move(*part));
    return parts;
}

std::string quote_line(const std::vector<QuotePart>& parts) {
    std::string line;
    for (const QuotePart& part : parts) line += (line.empty() ? "" : " · ") + part.text;
    return line;
}

std::string quote_speech(const std::vector<QuotePart>& parts) {
    std::string speech;
    for (const QuotePart& part : parts) speech += (speech.empty() ? "" : "; ") + part.spoken;
    if (!speech.empty() && speech[0] >= 'a' && speech[0] <= 'z')
        speech[0] = static_cast<char>(speech[0] - 0x20);
    return speech;
}

std::string exchange_time(const Quote& quote, std::int64_t t) { return clock_text(quote, t, true); }

std::optional<std::int64_t> next_line_change(const Quote& quote, std::int64_t now) {
    std::optional<std::int64_t> next = next_state_change(quote, now);
    const auto sooner = [&](std::int64_t t) {
        if (t > now && (!next || t < *next)) next = t;
    };
    if (const auto t = known_time(quote)) {
        sooner(stale_from(quote, *t));
        sooner(quote.clock.utc_seconds((floor_days(quote.clock.local_seconds(now)) + 1) *
                                       kDay));  // a new day
    }
    return next;
}

}  // namespace market

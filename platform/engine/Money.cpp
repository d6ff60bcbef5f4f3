/*
 * Makes, combines and prints amounts held as a signed 64-bit count of ten-thousandths, working on
 * integers throughout. Text and doubles both end in parsePlainDecimal, so they round alike;
 * fromDouble first turns its value into text. The parser reports every failure as nullopt, which
 * fromDecimalText passes on and fromDouble turns into an Overflow error. Addition, subtraction,
 * negation and abs test for overflow before they hand back a result, so an amount never wraps
 * silently.
 */
#include "platform/engine/Money.h"

#include "platform/engine/NumberedError.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr uint64_t kMaxMagnitude = uint64_t(std::numeric_limits<int64_t>::max());  // positive side
// Two's complement holds -2^63 but not +2^63, so the negative side reaches one ten-thousandth
// further.
constexpr uint64_t kMinMagnitude = kMaxMagnitude + 1;                              // negative side

[[noreturn]] void raiseOverflow(const char* source) {
    throw NumberedError(engine_error::Overflow, QString::fromLatin1(source), QStringLiteral("溢出"));
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Exact parse of [sign] digits [. digits] into ten-thousandths, rounding half away from zero
// at the fifth decimal. nullopt for anything else or out of range.
std::optional<int64_t> parsePlainDecimal(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    const uint64_t limit = negative ? kMinMagnitude : kMaxMagnitude;
    // Integer part: stop accumulating once beyond every representable amount.
    uint64_t units = 0;
    bool tooLarge = false;
    qsizetype digits = 0;
    for (; i < n && isAsciiDigit(s[i]); ++i, ++digits) {
        if (!tooLarge) {
            units = units * 10 + uint64_t(s[i].unicode() - '0');
            // A number that passes is about 9.2e14 at most, so the next digit cannot overflow
            // units. The exact range test waits until after the loop.
            if (units > limit / uint64_t(Money::kScale) + 1)
                tooLarge = true;
        }
    }
    uint64_t fraction = 0;  // first four decimals
    bool roundUp = false;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        int taken = 0;
        for (; i < n && isAsciiDigit(s[i]); ++i, ++digits) {
            const int d = s[i].unicode() - '0';
            if (taken < 4)
                fraction = fraction * 10 + uint64_t(d);
            else if (taken == 4)
                roundUp = d >= 5;
            ++taken;
        }
        // Scales a short fraction to ten-thousandths: "1.5" leaves 5 after one digit, which
        // becomes 5000.
        for (; taken < 4; ++taken)
            fraction *= 10;
    }
    // Trailing characters leave i short of n. Digits on both sides of the point count, so "5." and
    // ".5" pass, while "." and "-" do not.
    if (i != n || digits == 0 || tooLarge)
        return std::nullopt;
    if (units > limit / uint64_t(Money::kScale))
        return std::nullopt;
    // Cannot wrap, since units is at most limit / 10000 here and the result passes limit by less
    // than 10000.
    uint64_t magnitude = units * uint64_t(Money::kScale) + fraction;
    // Tested before the increment, as a magnitude already at the limit has no room to round up:
    // "922337203685477.58075" is refused.
    if (magnitude > limit || (roundUp && magnitude == limit))
        return std::nullopt;
    if (roundUp)
        ++magnitude;
    // 2^63 does not fit in int64_t and so cannot be converted and then negated; the minimum is
    // returned directly.
    if (negative)
        return magnitude == kMinMagnitude ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
    return int64_t(magnitude);
}

}  // namespace

Money Money::fromUnits(int64_t units) {
    int64_t raw = 0;
    if (__builtin_mul_overflow(units, kScale, &raw))
        raiseOverflow("Money::fromUnits");
    return fromRaw(raw);
}

Money Money::fromDouble(double value) {
    // Only a coarse bound: values between the real limit, about 9.2e14, and 1e16 are refused by
    // the parser below.
    if (!std::isfinite(value) || std::fabs(value) >= 1e16)
        raiseOverflow("Money::fromDouble");
    // The shortest text that reads back as the same double, in fixed notation, is what the
    // value was typed as (1.005, 19.99); rounding that text avoids the binary error of value*10000.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        raiseOverflow("Money::fromDouble");
    const auto raw = parsePlainDecimal(QString::fromLatin1(buffer, result.ptr - buffer));
    if (!raw)
        raiseOverflow("Money::fromDouble");
    return fromRaw(*raw);
}

std::optional<Money> Money::fromDecimalText(const QString& text) {
    const auto raw = parsePlainDecimal(QStringView(text).trimmed());
    if (!raw)
        return std::nullopt;
    return fromRaw(*raw);
}

Money Money::abs() const {
    if (raw_ == std::numeric_limits<int64_t>::min())
        raiseOverflow("Money::abs");
    return fromRaw(raw_ < 0 ? -raw_ : raw_);
}

QString Money::toPlainText() const {
    // Unsigned negation is defined even for the minimum raw_, whose magnitude is 2^63.
    const uint64_t magnitude = raw_ < 0 ? uint64_t(0) - uint64_t(raw_) : uint64_t(raw_);
    QString text = QString::number(magnitude / uint64_t(kScale));
    uint64_t fraction = magnitude % uint64_t(kScale);
    if (fraction != 0) {
        // Padding restores zeros the remainder lost: raw 10005 leaves 5, padded to "0005", and
        // prints as 1.0005. Raw 12500 leaves 2500, trimmed to 1.25.
        QString decimals = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        text += QLatin1Char('.') + decimals;
    }
    if (raw_ < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

Money Money::operator+(Money other) const {
    int64_t raw = 0;
    if (__builtin_add_overflow(raw_, other.raw_, &raw))
        raiseOverflow("Money::operator+");
    return fromRaw(raw);
}

Money Money::operator-(Money other) const {
    int64_t raw = 0;
    if (__builtin_sub_overflow(raw_, other.raw_, &raw))
        raiseOverflow("Money::operator-");
    return fromRaw(raw);
}

Money Money::operator-() const {
    if (raw_ == std::numeric_limits<int64_t>::min())
        raiseOverflow("Money::operator-");
    return fromRaw(-raw_);
}

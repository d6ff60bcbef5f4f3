/*
 * Checks an amount type that holds a signed 64-bit count of ten-thousandths: conversion from
 * doubles and decimal text, plain text output and arithmetic. Tables pair an input with the raw
 * count it must give, and the inputs crowd around half steps and the two ends of the range. Where
 * a result does not fit, conversions from numbers and arithmetic must raise the Overflow error,
 * while parsing text returns no value instead.
 */
#include "platform/engine/Money.h"
#include "platform/engine/NumberedError.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// As an amount this reads 922337203685477.5807.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// Its magnitude is one larger than kMax, so this amount has no positive counterpart.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Passes only for a NumberedError carrying the Overflow number. Another exception type is not
// caught here and fails the test that called it.
void expectOverflow(const std::function<void()>& action, const char* what) {
    try {
        action();
        ADD_FAILURE() << what << ": no error";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), engine_error::Overflow) << what;
    }
}

// Half a step goes away from zero: 0.00005 gives 1 and -0.00005 gives -1. The last raw value has
// no exact double, so scaling by 10000 in floating point could not produce it.
TEST(Money, FromDoubleRoundsTheTypedValueHalfAwayFromZero) {
    const struct { double value; int64_t raw; } cases[] = {
        {0.125, 1250},    {1.005, 10050},   {19.99, 199900},  {2.675, 26750},
        {0.00005, 1},     {-0.00005, -1},   {1.00005, 10001}, {1.23454, 12345},
        {-2.5, -25000},   {0.1 + 0.2, 3000}, {1e-20, 0},      {-0.0, 0},
        {922337203685477.0, 9223372036854770000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::fromDouble(c.value).raw(), c.raw) << c.value;
}

// 1e15 would need a raw count of 1e19, past the 64-bit limit of about 9.22e18. NaN must fail as
// well instead of turning into some arbitrary amount.
TEST(Money, FromDoubleOutsideTheRangeOverflows) {
    for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e15, -922337203685478.0, 1e300})
        expectOverflow([v] { Money::fromDouble(v); }, "fromDouble");
}

TEST(Money, FromDecimalTextIsExact) {
    const struct { const char* text; int64_t raw; } cases[] = {
        {"100", 1000000},           {"-12.3456", -123456},       {" 0.5 ", 5000},
        {".5", 5000},               {"1.", 10000},               {"+3", 30000},
        {"1.23455", 12346},         {"-1.23455", -12346},        {"0000000000000000000001", 10000},
        {"922337203685477.5807", kMax},  {"-922337203685477.5808", kMin},
        {"-922337203685477.58075", kMin},
    };
    // The ASSERT guards the dereference of m in the next check.
    for (const auto& c : cases) {
        const auto m = Money::fromDecimalText(QString::fromLatin1(c.text));
        ASSERT_TRUE(m.has_value()) << c.text;
        EXPECT_EQ(m->raw(), c.raw) << c.text;
    }
    // The last text rounds up to a raw count one above kMax and is refused, although its negative
    // twin above rounds to kMin and fits.
    for (const char* bad : {"", "-", ".", "1e5", "1,5", "abc", "1.2.3", "1 2", "99999999999999999999",
                            "922337203685477.5808", "922337203685477.58075"})
        EXPECT_FALSE(Money::fromDecimalText(QString::fromLatin1(bad)).has_value()) << bad;
}

// Trailing zeros are dropped, so 1005000 reads 100.5. Reading kMin back also needs a parser that
// does not first build its positive value, which would not fit.
TEST(Money, PlainTextIsExactAndReadsBack) {
    const struct { int64_t raw; const char* text; } cases[] = {
        {0, "0"},          {1000000, "100"},  {1005000, "100.5"}, {1250, "0.125"},
        {-50000, "-5"},    {1, "0.0001"},     {-1, "-0.0001"},    {123456789, "12345.6789"},
        {kMax, "922337203685477.5807"},       {kMin, "-922337203685477.5808"},
    };
    for (const auto& c : cases) {
        const Money m = Money::fromRaw(c.raw);
        EXPECT_EQ(m.toPlainText(), QString::fromLatin1(c.text));
        EXPECT_EQ(Money::fromDecimalText(m.toPlainText()), m) << c.text;
    }
}

TEST(Money, ArithmeticIsCheckedAtTheEdges) {
    EXPECT_EQ(Money::fromRaw(15000) + Money::fromRaw(22500), Money::fromRaw(37500));
    EXPECT_EQ(Money::fromRaw(15000) - Money::fromRaw(22500), Money::fromRaw(-7500));
    EXPECT_EQ(Money::fromUnits(-7), Money::fromRaw(-70000));
    // kMin + 1 is the lowest amount whose absolute value still fits.
    EXPECT_EQ(Money::fromRaw(kMin + 1).abs(), Money::fromRaw(kMax));

    Money sum = Money::fromRaw(kMax);
    expectOverflow([&] { sum += Money::fromRaw(1); }, "+");
    EXPECT_EQ(sum.raw(), kMax);  // unchanged after the failed addition
    expectOverflow([] { Money::fromRaw(kMin) - Money::fromRaw(1); }, "-");
    expectOverflow([] { -Money::fromRaw(kMin); }, "negate");
    expectOverflow([] { Money::fromRaw(kMin).abs(); }, "abs");
    // 10^15 units times 10000 is 10^19, so the scaling itself overflows.
    expectOverflow([] { Money::fromUnits(1'000'000'000'000'000LL); }, "fromUnits");
}

}  // namespace

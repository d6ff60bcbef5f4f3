/*
 * Checks how a number is read from the start of free text: as a double, as plain decimal digits,
 * and as an exact amount. The same texts go through scanNumericText and numericValue, which must
 * agree, while moneyValue is tested on its own table. Text without a number counts as zero, a
 * value too large for a double becomes infinity, and an amount out of range raises Overflow.
 */
#include "platform/engine/NumericText.h"
#include "platform/engine/NumberedError.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

// An empty plain text means that no number was found, which is how "abc" differs from "&H0" though
// both have the value 0. Blanks between digits are skipped, a second point or a comma ends the
// number, and the final case is 2^64, one past what 64 bits hold.
TEST(NumericText, LongestLeadingNumber) {
    const struct { const char* text; double value; const char* plain; } cases[] = {
        {"12abc", 12, "12"},          {"1,234.5", 1, "1"},        {"", 0, ""},
        {"abc", 0, ""},               {"1 2 3", 123, "123"},      {" \t-1\r\n2.5", -12.5, "-12.5"},
        {"1.", 1, "1"},               {".5", 0.5, "0.5"},         {"-", 0, ""},
        {"+.", 0, ""},                {"+7", 7, "7"},             {"1.2.3", 1.2, "1.2"},
        {"-12.50", -12.5, "-12.50"},  {"007.50", 7.5, "7.50"},    {"-0", 0, "0"},
        {"1e", 1, "1"},               {"1e+", 1, "1"},            {"1ex", 1, "1"},
        {"1e2", 100, "100"},          {"1.5D3", 1500, "1500"},    {"2.5d-2", 0.025, "0.025"},
        {"12E-1x", 1.2, "1.2"},       {"1 e 2", 100, "100"},      {"\xef\xbc\x91", 0, ""},  // full-width 1
        {"&H1F", 31, "31"},           {"&hff", 255, "255"},       {"&H FF", 255, "255"},
        {"&HFFFF", 65535, "65535"},   {"&H", 0, ""},              {"&HG", 0, ""},
        {"&O17", 15, "15"},           {"&O178", 15, "15"},        {"&O8", 0, ""},
        {"-&H10", 0, ""},             {"&", 0, ""},               {"&H0", 0, "0"},
        {"&H10000000000000000", 18446744073709551616.0, "18446744073709551616"},
    };
    for (const auto& c : cases) {
        // UTF-8 decoding matters for the full-width digit, which must not count as a number.
        const NumericText n = scanNumericText(QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(n.value, c.value) << c.text;
        EXPECT_EQ(n.plainDecimal.toStdString(), std::string(c.plain)) << c.text;
        EXPECT_DOUBLE_EQ(numericValue(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

// The 20-digit exponent does not fit a 64-bit integer and must not wrap to a small one. A thousand
// F digits make 4000 bits, beyond the largest double, near 2^1024.
TEST(NumericText, AbsurdInputNeitherCrashesNorLies) {
    EXPECT_TRUE(std::isinf(numericValue("1e400")));
    EXPECT_TRUE(std::isinf(numericValue("1e99999999999999999999")));
    EXPECT_EQ(numericValue("1e-400"), 0.0);
    EXPECT_TRUE(std::isinf(numericValue(QString(100000, QLatin1Char('9')))));
    EXPECT_EQ(numericValue(QStringLiteral("0.") + QString(100000, QLatin1Char('0')) + QStringLiteral("1")), 0.0);
    EXPECT_TRUE(std::isinf(numericValue(QStringLiteral("&H") + QString(1000, QLatin1Char('F')))));
}

// The digits are scaled as decimals: the lowest amount has 19 significant digits, more than a
// double can carry. In 1.00005E0 the fifth decimal rounds up, giving 10001.
TEST(NumericText, MoneyValueIsExact) {
    const struct { const char* text; int64_t raw; } cases[] = {
        {"1.005", 10050},      {"12abc", 120000},   {"1.5e3", 15000000},  {"1.00005E0", 10001},
        {"", 0},               {"&H10", 160000},    {"0.00005", 1},       {"-0.00005", -1},
        {"1,234.50", 10000},   {"1e-400", 0},       {"-922337203685477.5808", std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(moneyValue(QString::fromLatin1(c.text)).raw(), c.raw) << c.text;
}

TEST(NumericText, MoneyValueBeyondTheRangeOverflows) {
    for (const QString& text : {QStringLiteral("99999999999999999999"), QStringLiteral("1e400"),
                                QStringLiteral("922337203685477.5808"), QStringLiteral("1e15"),
                                QStringLiteral("&HFFFFFFFFFFFFFFFF"), QString(100000, QLatin1Char('9'))}) {
        try {
            moneyValue(text);
            // The text is cut because one of the inputs is 100000 characters long.
            ADD_FAILURE() << text.left(30).toStdString() << ": no error";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), engine_error::Overflow);
        }
    }
}

}  // namespace

/*
 * Reads a number from the start of free text and gives it in two forms, a double and an exact
 * plain decimal text. scanNumericText takes characters through a Reader that drops blanks, and
 * hands &H and &O numbers to radixNumber. The decimal text stays empty when there is no number or
 * when its digits or exponent are extreme. moneyValue prefers that text, so that amounts do not
 * pass through binary rounding, and falls back on the double only when the text is empty.
 */
#include "platform/engine/NumericText.h"

#include "platform/engine/NumberedError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Beyond this many significant &H/&O digits, or this decimal exponent, the value is infinite or
// vanishes as a double and far outside any amount; no plain decimal text is made for it.
constexpr int kMaxRadixDigits = 400;
constexpr int64_t kMaxPlainExponent = 400;
// Exponent digits stop accumulating once this is reached, so the exponent stays below 1e10 and
// cannot overflow int64_t however many digits are typed.
constexpr int64_t kExponentCap = 1'000'000'000;

bool isSkipped(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Gives -1 for a digit the radix lacks, so an '8' ends an &O number just as a letter outside the
// digits does.
int radixDigit(QChar c, int radix) {
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= '0' && u <= '9')
        d = u - '0';
    else if (u >= 'a' && u <= 'f')
        d = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        d = u - 'A' + 10;
    return d < radix ? d : -1;
}

// Reads the text character by character with the skipped blanks taken out.
class Reader {
public:
    // Keeps a reference, so the text must outlive the reader.
    explicit Reader(const QString& text) : text_(text) {}
    // Leaves pos_ on the character it returns, so take() has to follow a peek() or it may step
    // over a blank instead. At the end it gives the null QChar, which matches no digit, sign or
    // letter, so the scanning loops stop there without a test of their own.
    QChar peek() {
        while (pos_ < text_.size() && isSkipped(text_[pos_]))
            ++pos_;
        return pos_ < text_.size() ? text_[pos_] : QChar();
    }
    void take() { ++pos_; }
    qsizetype position() const { return pos_; }
    void rewind(qsizetype pos) { pos_ = pos; }

private:
    const QString& text_;
    qsizetype pos_ = 0;
};

// The integer written in &H or &O digits, as a double and as decimal text.
NumericText radixNumber(Reader& in, int radix) {
    std::vector<int> digits;  // significant digits only
    bool any = false;
    for (int d; (d = radixDigit(in.peek(), radix)) >= 0; in.take()) {
        any = true;
        // Leading zeros do not count towards kMaxRadixDigits. "&H0" therefore leaves digits empty,
        // and `any` alone tells it from "&H".
        if (!digits.empty() || d != 0)
            digits.push_back(d);
    }
    NumericText result;
    if (!any)
        return result;  // "&H" alone is no number
    // No word size is assumed and no sign bit read: "&HFFFF" is 65535, not -1.
    double value = 0;
    for (int d : digits)
        value = value * radix + d;
    result.value = value;
    if (qsizetype(digits.size()) > kMaxRadixDigits)
        return result;
    // Decimal digits, least significant first.
    std::vector<int> decimal{0};
    // Each pass multiplies the decimal number by radix and adds d. For "&H1F", the digit 1 gives
    // {1}; then 1 * 16 + 15 = 31 stores 1 and carries 3, giving {1, 3}, which is read backwards as
    // "31".
    for (int d : digits) {
        int carry = d;
        for (int& dd : decimal) {
            const int v = dd * radix + carry;
            dd = v % 10;
            carry = v / 10;
        }
        for (; carry > 0; carry /= 10)
            decimal.push_back(carry % 10);
    }
    QString text;
    text.reserve(qsizetype(decimal.size()));
    for (auto it = decimal.rbegin(); it != decimal.rend(); ++it)
        text += QLatin1Char(char('0' + *it));
    result.plainDecimal = text;
    return result;
}

}  // namespace

// Reading ends at the first character that does not fit and the rest is ignored, so "12abc" gives
// 12, while "1 234" gives 1234 because blanks are dropped. A sign is accepted only before decimal
// digits: "-&H10" holds no number.
NumericText scanNumericText(const QString& text) {
    Reader in(text);
    NumericText result;
    QChar c = in.peek();
    if (c == QLatin1Char('&')) {
        in.take();
        const QChar kind = in.peek().toUpper();
        if (kind == QLatin1Char('H') || kind == QLatin1Char('O')) {
            in.take();
            return radixNumber(in, kind == QLatin1Char('H') ? 16 : 8);
        }
        return result;
    }

    bool negative = false;
    if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
        negative = c == QLatin1Char('-');
        in.take();
    }
    std::string intDigits, fracDigits;
    for (; isAsciiDigit(in.peek()); in.take())
        intDigits += char(in.peek().unicode());
    if (in.peek() == QLatin1Char('.')) {
        in.take();
        for (; isAsciiDigit(in.peek()); in.take())
            fracDigits += char(in.peek().unicode());
    }
    if (intDigits.empty() && fracDigits.empty())
        return result;

    // An exponent letter without digits is not part of the number ("1e" is 1).
    int64_t exponent = 0;
    const qsizetype beforeExponent = in.position();
    c = in.peek().toUpper();
    if (c == QLatin1Char('E') || c == QLatin1Char('D')) {
        in.take();
        bool expNegative = false;
        c = in.peek();
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            expNegative = c == QLatin1Char('-');
            in.take();
        }
        bool any = false;
        for (; isAsciiDigit(in.peek()); in.take()) {
            any = true;
            if (exponent < kExponentCap)
                exponent = exponent * 10 + (in.peek().unicode() - '0');
        }
        if (any) {
            exponent = expNegative ? -exponent : exponent;
        } else {
            in.rewind(beforeExponent);
            exponent = 0;
        }
    }

    const std::string digits = intDigits + fracDigits;
    const auto firstSignificant = digits.find_first_not_of('0');
    const bool isZero = firstSignificant == std::string::npos;

    // The double value.
    if (!isZero) {
        // Rebuilt from the collected digits, so blanks are gone and a 'D' exponent is written as
        // the 'e' that from_chars understands.
        std::string number = intDigits.empty() ? std::string("0") : intDigits;
        if (!fracDigits.empty())
            number += '.' + fracDigits;
        if (exponent != 0)
            number += 'e' + std::to_string(exponent);
        double value = 0;
        const auto parsed = std::from_chars(number.data(), number.data() + number.size(), value);
        // from_chars leaves value unchanged when the result is out of range, so it is chosen here:
        // "1e400" has magnitude 400 and becomes infinity, "0.001e-400" has -403 and becomes 0.
        if (parsed.ec == std::errc::result_out_of_range) {
            // Decimal magnitude of the leading significant digit decides between huge and tiny.
            const int64_t magnitude = int64_t(intDigits.size()) - int64_t(firstSignificant) - 1 + exponent;
            value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
        result.value = negative ? -value : value;
    }

    // The plain decimal text: the digits as typed with the point moved by the exponent.
    if (isZero) {
        result.plainDecimal = QStringLiteral("0");
        return result;
    }
    if (exponent > kMaxPlainExponent || exponent < -kMaxPlainExponent)
        return result;
    // Where the point falls, counted from the start of digits. "1.5e-3" has -2 and gives "0.0015";
    // "1.5e3" has 4 and gives "1500"; "123.45e1" has 4 and gives "1234.5".
    const int64_t point = int64_t(intDigits.size()) + exponent;
    std::string plain;
    if (point <= 0)
        plain = "0." + std::string(size_t(-point), '0') + digits;
    else if (point >= int64_t(digits.size()))
        plain = digits + std::string(size_t(point - int64_t(digits.size())), '0');
    else
        plain = digits.substr(0, size_t(point)) + '.' + digits.substr(size_t(point));
    const auto integerEnd = std::min(plain.find('.'), plain.size());
    size_t lead = 0;
    // Keeps one digit before the point: "007.5" becomes "7.5", but "000.5" becomes "0.5".
    while (lead + 1 < integerEnd && plain[lead] == '0')
        ++lead;
    plain.erase(0, lead);
    // Added last, since a sign in front would stop the removal of leading zeros.
    if (negative)
        plain.insert(plain.begin(), '-');
    result.plainDecimal = QString::fromLatin1(plain.data(), qsizetype(plain.size()));
    return result;
}

double numericValue(const QString& text) { return scanNumericText(text).value; }

Money moneyValue(const QString& text) {
    const NumericText number = scanNumericText(text);
    if (!number.plainDecimal.isEmpty()) {
        // The text is always well formed here, so nullopt can only mean that the amount is out of
        // range.
        if (const auto money = Money::fromDecimalText(number.plainDecimal))
            return *money;
        throw NumberedError(engine_error::Overflow, QStringLiteral("moneyValue"), QStringLiteral("溢出"));
    }
    if (number.value == 0)
        return Money();
    // Raises Overflow for an infinite value, as "1e500" gives; a vanishing one such as "1e-500"
    // has already returned as zero above.
    return Money::fromDouble(number.value);
}

/*
 * Converts between stored values and the texts shown or typed: amounts in figures and in Chinese
 * capitals, account codes, pick-list entries, period column names and dates. Most functions depend
 * on their arguments alone and can be called in any order; the date formatter is the exception, as
 * it remembers texts it has made. Amounts pass through a plain decimal text, which is then padded
 * or split into digit groups, so digits are handled as characters and not rounded again. Unusable
 * input mostly gives an empty text or a status, not an exception.
 */
#include "app/modFunction.h"

#include "platform/engine/NumericText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace {

const QChar kCapitalDigits[10] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
const QChar kZero = u'零';

// Takes '0' to '9' only and doesn't check; another character would index outside the table.
QString capital(QChar digit) { return QString(kCapitalDigits[digit.unicode() - '0']); }

// One group of up to four digits, built from its lowest digit upwards.
QString groupText(QStringView digits) {
    // Indexed by k - 1, so a group may have four digits at most. "1005" grows as 伍, 零伍, then 壹仟零伍:
    // the second zero adds nothing because the text already starts with one.
    static const QChar places[3] = {u'拾', u'佰', u'仟'};
    QString text;
    const qsizetype n = digits.size();
    for (qsizetype k = 0; k < n; ++k) {
        const QChar d = digits[n - 1 - k];
        // The lowest digit is written even when it is zero, which leaves "1000" as 壹仟零 and "0000"
        // as 零; the caller drops that last zero.
        if (k == 0)
            text = capital(d);
        else if (d != QLatin1Char('0'))
            text.prepend(capital(d) + places[k - 1]);
        else if (!text.startsWith(kZero))
            text.prepend(kZero);
    }
    return text;
}

// Removing one is enough, since groupText never puts two zeros side by side.
void dropTrailingZero(QString& text) {
    if (text.endsWith(kZero))
        text.chop(1);
}

// Steps 3 to 5 of the display rule on a plain decimal text.
QString padDecimals(QString plain) {
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    if (point < 0)
        return plain + QStringLiteral(".00");
    // Only a single decimal is padded: "5.5" becomes "5.50", while "1.2345" keeps all its digits.
    if (plain.size() - point - 1 == 1)
        return plain + QLatin1Char('0');
    return plain;
}

// The value's own plain decimal text: no trailing zeros after the point, no bare point.
QString normalisedPlain(QString plain) {
    // Without a point the zeros belong to the number, so "100" must not be shortened; "1.500"
    // becomes "1.5" and "2.00" becomes "2".
    if (plain.contains(QLatin1Char('.'))) {
        while (plain.endsWith(QLatin1Char('0')))
            plain.chop(1);
        if (plain.endsWith(QLatin1Char('.')))
            plain.chop(1);
    }
    return plain;
}

bool isBlank(QChar c) { return c.isSpace(); }

}  // namespace

QString DigitToCapital(int digit) {
    if (digit < 0 || digit > 9)
        return QString();
    return QString(kCapitalDigits[digit]);
}

// Keeps a character such as '5' from being taken as the number 53, which the int version would
// answer with an empty text.
QString DigitToCapital(char digit) { return DigitToCapital(QChar(QLatin1Char(digit))); }

// The range check protects the table lookup and also turns away full-width and other Unicode
// digits.
QString DigitToCapital(QChar digit) {
    if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
        return QString();
    return capital(digit);
}

QString DigitToCapital(const QString& digit) {
    return digit.size() == 1 ? DigitToCapital(digit.at(0)) : QString();
}

QString AmountToCapital(Money amount) {
    if (amount.isZero())
        return QStringLiteral(" ");
    QString plain = amount.toPlainText();  // exact for the whole range, the lowest amount included
    // The sign is taken off before grouping, since groupText expects digits only.
    const bool negative = plain.startsWith(QLatin1Char('-'));
    if (negative)
        plain.remove(0, 1);

    QString integer = plain;
    QString tail;
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    if (point < 0) {
        tail = QStringLiteral("整");
    } else {
        integer = plain.left(point);
        const QString decimals = plain.mid(point + 1);
        // A zero in the first decimal place is left out, but the second place is written whenever
        // it is there: "12.05" ends in 伍分. Digits after the second are not written.
        if (decimals.at(0) != QLatin1Char('0'))
            tail += capital(decimals.at(0)) + QStringLiteral("角");
        if (decimals.size() >= 2)
            tail += capital(decimals.at(1)) + QStringLiteral("分");
    }

    // Groups of four digits from the right: units, 万, 亿, and (from 10^12) the 万 of 亿.
    QString groups[4];
    bool present[4] = {};
    // For 100200030 the groups are "0030", "0020" and "1", read from the right, giving 壹亿零贰拾万零叁拾.
    // The four groups hold up to 16 digits.
    for (int g = 0; g < 4; ++g) {
        const qsizetype end = integer.size() - 4 * g;
        if (end <= 0)
            break;
        const qsizetype start = std::max<qsizetype>(0, end - 4);
        groups[g] = groupText(QStringView(integer).mid(start, end - start));
        present[g] = true;
    }
    dropTrailingZero(groups[0]);
    if (!groups[1].isEmpty()) {
        dropTrailingZero(groups[1]);
        // A group of four zeros is empty by now and must not leave a lone 万: 100000005 reads 壹亿零伍.
        if (!groups[1].isEmpty())
            groups[1] += QStringLiteral("万");
    }
    if (present[2]) {
        dropTrailingZero(groups[2]);
        // 10^12 has an all-zero group here and reads 壹万亿; without the unit it would shrink to 壹万.
        groups[2] += QStringLiteral("亿");  // even when all zeros, if a 万亿 group stands above
    }
    if (present[3]) {
        dropTrailingZero(groups[3]);
        if (!groups[3].isEmpty())
            groups[3] += QStringLiteral("万");
    }

    // 12 gives 币壹拾贰元整, and -12.5 gives 负币壹拾贰元伍角, with the sign in front of the currency mark.
    QString result = QStringLiteral("币") + groups[3] + groups[2] + groups[1] + groups[0] +
                     QStringLiteral("元") + tail;
    if (negative)
        result.prepend(QStringLiteral("负"));
    return result;
}

QString FormatAmount(const QString& text) {
    const NumericText number = scanNumericText(text);
    QString plain = number.plainDecimal;
    if (plain.isEmpty()) {
        // Infinity and NaN have no decimals to pad, so they return as Qt writes them.
        if (!std::isfinite(number.value))
            return QString::number(number.value);
        char buffer[512];
        // Fixed notation avoids an exponent, which the padding couldn't handle. The largest double
        // has 309 digits before the point, so the buffer is ample.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, number.value, std::chars_format::fixed);
        plain = r.ec == std::errc() ? QString::fromLatin1(buffer, r.ptr - buffer) : QStringLiteral("0");
    }
    return padDecimals(normalisedPlain(plain));
}

QString FormatAmount(Money amount) { return padDecimals(amount.toPlainText()); }

QString AmountCellText(Money amount) { return amount.isZero() ? QString() : FormatAmount(amount); }

QString AmountCellText(const QString& text) {
    const NumericText number = scanNumericText(text);
    const bool nonZeroDigit = std::any_of(number.plainDecimal.cbegin(), number.plainDecimal.cend(),
                                          [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
    // Both tests are needed: a number too small for a double has the value 0, yet its digits show
    // that it isn't zero, and it is still displayed.
    return number.value == 0 && !nonZeroDigit ? QString() : FormatAmount(text);
}

QString FieldText(const QString& text, int length, bool multiLine) {
    // A negative length means no limit. Only kept characters count towards it, so "a", tab, "bcd"
    // with length 3 gives "abc".
    const qsizetype limit = length < 0 ? text.size() : qsizetype(length);
    QString kept;
    kept.reserve(qMin(text.size(), limit));
    for (const QChar c : text) {
        if (kept.size() >= limit)
            break;
        // The line feed is itself a control character, so it has to be let through before the test
        // below removes tabs, CR and the rest.
        if (multiLine && c == u'\n')
            kept += c;
        else if (c.category() != QChar::Other_Control && c.category() != QChar::Separator_Line &&
                 c.category() != QChar::Separator_Paragraph)
            kept += c;
    }
    // The cut may fall inside a surrogate pair; the stray first half is removed, so the result can
    // be one unit shorter than the limit.
    if (length >= 0 && kept.size() == limit && !kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1);
    return kept;
}

// Blanks at both ends go, those inside stay as they are, and only a blank starts a new word: "
// hELLO  o'NEIL " becomes "Hello  O'neil".
QString ProperCase(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    QString result;
    result.reserve(end - begin);
    bool wordStart = true;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text[i];
        if (isBlank(c)) {
            result += c;
            wordStart = true;
            continue;
        }
        result += wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return result;
}

double Val(const QString& text) { return numericValue(text); }

Money ValMoney(const QString& text) { return moneyValue(text); }

QString PickListItem(const QString& code, const QString& name) {
    const QString trimmed = code.trimmed();
    // Padding puts the bar at a fixed column, on which PickListCode and PickListName rely. A code
    // longer than that width would push the bar along, and both would then cut in the wrong place.
    const qsizetype pad = std::max<qsizetype>(0, kPickListCodeWidth - trimmed.size());
    return trimmed + QString(pad, QLatin1Char(' ')) + QLatin1Char('|') + name;
}

QString PickListCode(const QString& item) { return item.left(kPickListCodeWidth).trimmed(); }

QString PickListName(const QString& item) { return item.mid(kPickListCodeWidth + 1); }

// A code has three digits at the top and two more per level: "10102" belongs under "101", and
// "101" has no parent.
QString ParentCode(const QString& code) { return code.size() <= 3 ? QString() : code.left(code.size() - 2); }

// Lengths 3, 5 and 13 give levels 1, 2 and 6.
int CodeLevel(const QString& code) { return int((code.size() - 1) / 2); }

QString CodeClass(const QString& code) { return code.left(1); }

bool IsValidCodeLength(int length) { return length >= 3 && length <= 13 && length % 2 == 1; }

bool IsValidAccountCode(const QString& code) {
    // The length test must come first, as front() may not be called on an empty code. The leading
    // digit has to be one of the five classes named by AccountClassName.
    if (!IsValidCodeLength(int(code.size())) || code.front() < u'1' || code.front() > u'5')
        return false;
    return std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool IsValidAccountName(const QString& name) {
    for (const QChar c : name) {
        if (c.isSpace())
            continue;
        // Catches a leading zero, whose value of 0 would pass the test at the end. Just the first
        // character that isn't blank is looked at.
        if (c.isDigit())
            return false;
        break;
    }
    // Any leading number counts, "0" written as "-0" excepted: &H1F, .5, 1E3, -5.
    return Val(name) == 0;
}

QString AccountClassName(QChar accountClass) {
    switch (accountClass.unicode()) {
    case '1': return QStringLiteral("资产类");
    case '2': return QStringLiteral("负债类");
    case '3': return QStringLiteral("净资产");
    case '4': return QStringLiteral("收入类");
    case '5': return QStringLiteral("支出类");
    default: return QString();
    }
}

QString AccountClassName(const QString& codeOrClass) {
    // The first character decides, so a full code works as well as a bare class: "10102" gives the
    // same name as "1".
    return codeOrClass.isEmpty() ? QString() : AccountClassName(codeOrClass.at(0));
}

QString PeriodColumn(int period, const QString& suffix) {
    // Two digits at least: period 3 gives "M03" and period 12 gives "M12", each followed by the
    // suffix.
    return QLatin1Char('M') + QString::number(period).rightJustified(2, QLatin1Char('0')) + suffix;
}

QString PeriodColumn(const QString& period, const QString& suffix) {
    const double value = numericValue(period);
    // The bound keeps the value within int. Infinite, undefined or huge numbers become -1, giving
    // "M-1", which names no real period.
    const long long whole = std::isfinite(value) && std::fabs(value) < 1e9 ? std::llround(value) : -1;
    return PeriodColumn(int(whole), suffix);
}

ParsedAmount ParseAmountText(const QString& text, int decimals) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // The text is scanned by hand to allow one sign, one point and plain digits; exponents,
    // grouping commas and inner blanks are refused.
    qsizetype i = t[0] == u'+' || t[0] == u'-' ? 1 : 0;
    int digits = 0, after = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && !point) {
            point = true;
        } else if (c >= u'0' && c <= u'9') {
            ++digits;
            // Counts typed decimals, trailing zeros included: with two allowed, "1.00" passes and
            // "1.000" does not.
            if (point && ++after > decimals)
                return {AmountText::NotANumber, {}};
        } else {
            return {AmountText::NotANumber, {}};
        }
    }
    // Stops a lone sign or point; "5." and ".5" both pass.
    if (digits == 0)
        return {AmountText::NotANumber, {}};
    // The form is known to be good here, so a failure is reported as an amount outside the range.
    const std::optional<Money> amount = Money::fromDecimalText(t);
    if (!amount)
        return {AmountText::OutOfRange, {}};
    return {AmountText::Ok, *amount};
}

// The locale is fixed, so dates look the same whatever the system's language.
ShortDateTexts::ShortDateTexts(QString suffix, QString none)
    : locale_(QLocale::Chinese, QLocale::China), suffix_(std::move(suffix)), none_(std::move(none)) {}

const QString& ShortDateTexts::operator()(const QDate& date) {
    if (!date.isValid())
        return none_;
    // The day number is the key, so each date is formatted once, suffix included. The result
    // refers into this object and must not outlive it.
    auto it = texts_.constFind(date.toJulianDay());
    if (it == texts_.constEnd())
        it = texts_.insert(date.toJulianDay(), locale_.toString(date, QLocale::ShortFormat) + suffix_);
    return *it;
}

bool IsLoginAdministrator(const QString& storedName, const QString& storedLevel) {
    // ProperCase evens out case and outer blanks in the stored level, so the role constant must
    // itself be in that form to match. A blank name never qualifies.
    return ProperCase(storedLevel) == kAdministratorRole && !ProperCase(storedName).isEmpty();
}

/*
 * Checks the small text functions behind amounts, names, account codes and period columns against
 * fixed tables of input and expected text. Amounts go from decimal text through the money() helper
 * into the function under test, while most other cases pass their text straight in. Many results
 * are compared as std::string and followed by the input, so that a failure names the case. The
 * tests share no state and can run in any order.
 */
#include "app/modFunction.h"

#include <gtest/gtest.h>

namespace {

// The result is dereferenced unchecked, so the text must be one that fromDecimalText accepts.
Money money(const char* text) { return *Money::fromDecimalText(QString::fromLatin1(text)); }

TEST(AmountToCapital, SpellsAmounts) {
    // A run of zeros inside the number is spelled as one 零, and 整 closes amounts without decimals.
    // Below one yuan, 元 stands without a digit. Only two decimals are spelled: 0.125 ends in 贰分,
    // and 1.105 ends in 零分. A smaller remainder still prevents 整, so 0.0001 gives 币元零分. Zero gives
    // a single blank, not an empty text. The last two rows are the ends of a 64-bit count of
    // ten-thousandths; the negative one has no positive counterpart in that range.
    const struct { const char* amount; const char* capital; } cases[] = {
        {"10", "币壹拾元整"},
        {"101", "币壹佰零壹元整"},
        {"1001", "币壹仟零壹元整"},
        {"100001", "币壹拾万零壹元整"},
        {"1050000", "币壹佰零伍万元整"},
        {"20030.4", "币贰万零叁拾元肆角"},
        {"12345.67", "币壹万贰仟叁佰肆拾伍元陆角柒分"},
        {"100000000", "币壹亿元整"},
        {"0.5", "币元伍角"},
        {"1.05", "币壹元伍分"},
        {"0.125", "币元壹角贰分"},
        {"-3", "负币叁元整"},
        {"0", " "},
        {"10100000000", "币壹佰零壹亿元整"},
        {"1001234", "币壹佰万壹仟贰佰叁拾肆元整"},
        {"1.105", "币壹元壹角零分"},
        {"0.0001", "币元零分"},
        {"1010", "币壹仟零壹拾元整"},
        {"10000", "币壹万元整"},
        {"100010000", "币壹亿零壹万元整"},
        {"-0.5", "负币元伍角"},
        {"999999999999.99", "币玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        // From 10^12 the fourth group is spelled with 万 before 亿.
        {"1000000000000", "币壹万亿元整"},
        {"1000000000001", "币壹万亿零壹元整"},
        {"1000100000000", "币壹万零壹亿元整"},
        {"123456789012345", "币壹佰贰拾叁万肆仟伍佰陆拾柒亿捌仟玖佰零壹万贰仟叁佰肆拾伍元整"},
        {"922337203685477.5807", "币玖佰贰拾贰万叁仟叁佰柒拾贰亿零叁佰陆拾捌万伍仟肆佰柒拾柒元伍角捌分"},
        {"-922337203685477.5808", "负币玖佰贰拾贰万叁仟叁佰柒拾贰亿零叁佰陆拾捌万伍仟肆佰柒拾柒元伍角捌分"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountToCapital(money(c.amount)).toStdString(), std::string(c.capital)) << c.amount;
}

TEST(DigitToCapital, DigitsOnly) {
    // Each character stands at the index of its digit, so mid(d, 1) is the expected capital for d.
    const QString capitals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    for (int d = 0; d <= 9; ++d) {
        EXPECT_EQ(DigitToCapital(d), capitals.mid(d, 1));
        EXPECT_EQ(DigitToCapital(QString::number(d)), capitals.mid(d, 1));
        EXPECT_EQ(DigitToCapital(char('0' + d)), capitals.mid(d, 1));
    }
    EXPECT_EQ(DigitToCapital(QStringLiteral("5")), QStringLiteral("伍"));
    // 53 is the character code of '5': an int is taken as the digit's value, and only the char
    // overload reads character codes.
    for (int bad : {-1, 10, 53})
        EXPECT_EQ(DigitToCapital(bad), QString()) << bad;
    // The text must be exactly one ASCII digit; the last entry is a full-width 5 and is refused.
    for (const char* bad : {"", "12", "a", " ", "-1", "５"})
        EXPECT_EQ(DigitToCapital(QString::fromUtf8(bad)), QString()) << bad;
}

TEST(FormatAmount, AtLeastTwoDecimalsNothingRounded) {
    // The number is read from the front as far as it makes sense, so "1,234.50" stops at the comma
    // and gives 1.00. D works as an exponent sign like e, and &H starts a hexadecimal number. Text
    // input keeps decimals beyond the four that Money holds, as in 0.000025; surplus zeros are cut
    // back to two decimals.
    const struct { const char* text; const char* shown; } cases[] = {
        {"100", "100.00"},    {"100.5", "100.50"},   {"100.25", "100.25"},  {"0.125", "0.125"},
        {"-5", "-5.00"},      {"1,234.50", "1.00"},  {"100.500", "100.50"}, {" 0012.3 ", "12.30"},
        {"1.5e3", "1500.00"}, {"2.5D-5", "0.000025"}, {"&H10", "16.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatAmount(QString::fromLatin1(c.text)).toStdString(), std::string(c.shown)) << c.text;

    EXPECT_EQ(FormatAmount(money("100.5")), QStringLiteral("100.50"));
    EXPECT_EQ(FormatAmount(money("-0.0001")), QStringLiteral("-0.0001"));
    EXPECT_EQ(AmountCellText(money("100")), QStringLiteral("100.00"));
    // Zero amounts leave the cell blank. Text that holds no number, or a zero with a sign or
    // exponent, counts as zero too, but 0.001 is still shown.
    EXPECT_EQ(AmountCellText(Money()), QString());
    for (const char* zero : {"0", "", "abc", "-0.000", "0e5"})
        EXPECT_EQ(AmountCellText(QString::fromLatin1(zero)), QString()) << zero;
    EXPECT_EQ(AmountCellText(QStringLiteral("0.001")), QStringLiteral("0.001"));
}

TEST(ProperCase, WordsCapitalisedBlanksKept) {
    // Only a blank begins a new word, so the letter after an apostrophe or digit stays small.
    // Blanks at both ends go, while runs between words keep their length.
    const struct { const char* text; const char* proper; } cases[] = {
        {"  north   desk ", "North   Desk"}, {"JOHN SMITH", "John Smith"}, {"o'neil", "O'neil"},
        {"123abc DEF", "123abc Def"},        {"张三 li", "张三 Li"},        {"", ""},
        {"   ", ""},                          {"éCOLE", "École"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProperCase(QString::fromUtf8(c.text)).toStdString(), std::string(c.proper)) << c.text;
}

TEST(PickList, ItemReadsBack) {
    const QString item = PickListItem(QStringLiteral("10101"), QStringLiteral("现金 | 库存"));
    EXPECT_EQ(item, QStringLiteral("10101") + QString(10, QLatin1Char(' ')) + QStringLiteral("|现金 | 库存"));
    // The code is padded to 15 characters, here 5 digits and 10 blanks, and the bar follows. The
    // name may hold a bar of its own, so only the first one separates.
    EXPECT_EQ(item.indexOf(QLatin1Char('|')), 15);
    EXPECT_EQ(PickListCode(item), QStringLiteral("10101"));
    EXPECT_EQ(PickListName(item), QStringLiteral("现金 | 库存"));
    // A 13-digit code still leaves two blanks before the bar, and an empty name reads back as
    // empty.
    const QString longest = PickListItem(QStringLiteral("1010101010101"), QString());
    EXPECT_EQ(PickListCode(longest), QStringLiteral("1010101010101"));
    EXPECT_EQ(PickListName(longest), QString());
}

TEST(AccountCode, ParentLevelAndClass) {
    EXPECT_EQ(ParentCode(QStringLiteral("10101")), QStringLiteral("101"));
    EXPECT_EQ(ParentCode(QStringLiteral("1010101")), QStringLiteral("10101"));
    EXPECT_EQ(ParentCode(QStringLiteral("101")), QString());
    EXPECT_EQ(CodeLevel(QStringLiteral("101")), 1);
    EXPECT_EQ(CodeLevel(QStringLiteral("1010101010101")), 6);
    EXPECT_EQ(CodeClass(QStringLiteral("20101")), QStringLiteral("2"));
    // The first level has three digits and each further level adds two, up to six levels at 13
    // digits. Even lengths and anything outside 3 to 13 are refused.
    for (int len = 0; len <= 15; ++len)
        EXPECT_EQ(IsValidCodeLength(len), len == 3 || len == 5 || len == 7 || len == 9 || len == 11 || len == 13) << len;
    const char* names[] = {"资产类", "负债类", "净资产", "收入类", "支出类"};
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(AccountClassName(QString::number(c) + QStringLiteral("01")), QString::fromUtf8(names[c - 1]));
    // Only the first digits 1 to 5 name a class; another digit or an empty code gives an empty
    // text.
    EXPECT_EQ(AccountClassName(QStringLiteral("601")), QString());
    EXPECT_EQ(AccountClassName(QString()), QString());
    EXPECT_EQ(AccountClassName(QChar(u'3')), QStringLiteral("净资产"));
}

TEST(PeriodColumn, TwoDigitPeriods) {
    EXPECT_EQ(PeriodColumn(0, kJfye), QStringLiteral("M00_Jfye"));
    EXPECT_EQ(PeriodColumn(9, kDffs), QStringLiteral("M09_Dffs"));
    EXPECT_EQ(PeriodColumn(12, kDfye), QStringLiteral("M12_Dfye"));
    EXPECT_EQ(PeriodColumn(QStringLiteral("5"), kJffs), QStringLiteral("M05_Jffs"));
    EXPECT_EQ(PeriodColumn(QStringLiteral(" 10 "), kJflj), QStringLiteral("M10_Jflj"));
    // The period is padded to two characters but not checked for range: -1 already fills both and
    // passes through.
    EXPECT_EQ(PeriodColumn(-1, kDflj), QStringLiteral("M-1_Dflj"));
}

TEST(Val, ThinWrappers) {
    EXPECT_DOUBLE_EQ(Val(QStringLiteral("12abc")), 12);
    // The raw value counts ten-thousandths, so 1.005 is 10050 and its third decimal is kept.
    EXPECT_EQ(ValMoney(QStringLiteral("1.005")), Money::fromRaw(10050));
}

}  // namespace

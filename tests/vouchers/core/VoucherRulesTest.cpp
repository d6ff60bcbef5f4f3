// The rules of one voucher that need no books: states, the blank text value, the line and
// balance rules, the text of an amount cell, and who may audit or change a voucher.
#include "users/Rights.h"
#include "vouchers/Voucher.h"

#include "tests/support/Books.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace vouchers;

namespace {

// Reads test amounts with the parser under test, so they are exact and do not pass through a
// double. A text it refuses throws, which keeps a mistyped constant from passing as a zero amount.
Money amountOf(const char* text) {
    const ParsedAmount p = ParseAmountText(QString::fromUtf8(text), kVoucherDecimals);
    if (p.verdict != AmountText::Ok)
        throw std::logic_error(std::string("not an amount: ") + text);
    return p.amount;
}

// The name is built from the code, so with a code given the amounts alone decide whether the line
// is complete. The summary stays empty, as completeness does not need one.
VoucherLine line(const char* code, Money debit, Money credit) {
    return {QStringLiteral("科目") + QString::fromUtf8(code), QString::fromUtf8(code), QString(), debit, credit};
}

Context as(const char* name, const QString& role) { return {2024, 1, QString::fromUtf8(name), role}; }

// The defaults are one blank, the form in which StoredText gives an empty text. No lines are
// filled in: the state, audit and editing rules tested here go by the names.
Voucher madeBy(const char* maker, const char* auditor = " ", const char* poster = " ") {
    Voucher v;
    v.id = 1;
    v.maker = QString::fromUtf8(maker);
    v.auditor = QString::fromUtf8(auditor);
    v.poster = QString::fromUtf8(poster);
    return v;
}

}  // namespace

TEST(VoucherStates, ReadFromTrimmedAuditorAndPoster) {
    const struct {
        const char* auditor;
        const char* poster;
        // The names are trimmed first, so blanks and tabs count as no name. An auditor alone makes
        // the voucher audited; auditor and poster together make it posted.
        State state;
    } cases[] = {
        {" ", " ", State::Entered}, {"", "", State::Entered}, {"  \t", " ", State::Entered},
        {"邓立新", " ", State::Audited}, {" 邓立新 ", "", State::Audited},
        {"邓立新", "何文涛", State::Posted},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StateOf(madeBy("许慧敏", c.auditor, c.poster)), c.state) << c.auditor << "/" << c.poster;
}

TEST(VoucherStates, BlankTextValueIsOneBlank) {
    // A null text and a run of blanks both become one blank, not an empty text, while a text with
    // content loses its outer blanks.
    EXPECT_EQ(StoredText(QString()), QStringLiteral(" "));
    EXPECT_EQ(StoredText(QStringLiteral("   ")), QStringLiteral(" "));
    EXPECT_EQ(StoredText(QStringLiteral(" 收款 ")), QStringLiteral("收款"));
}

TEST(VoucherLines, CompleteWithNameCodeAndExactlyOneSide) {
    const struct {
        const char* name;
        const char* code;
        Money debit;
        Money credit;
        // Exactly one side must differ from zero, and its sign does not matter. The sides are
        // looked at one by one, not summed: 100 against -100 is refused because both are filled,
        // just like 100 against 100.
        bool complete;
    } cases[] = {
        {"现金", "101", 100_yuan, {}, true},
        {"现金", "101", {}, 100_yuan, true},
        {"现金", "101", -100_yuan, {}, true},  // red ink
        {"现金", "101", {}, {}, false},
        {"现金", "101", 100_yuan, 100_yuan, false},  // both sides filled
        {"现金", "101", 100_yuan, -100_yuan, false},
        {"现金", "", 100_yuan, {}, false},   // a typed name that is no account's
        {"现金", "  ", 100_yuan, {}, false},
        {"", "101", 100_yuan, {}, false},
        {" ", "101", 100_yuan, {}, false},
    };
    for (const auto& c : cases) {
        const VoucherLine l{QString::fromUtf8(c.name), QString::fromUtf8(c.code), QString(), c.debit, c.credit};
        EXPECT_EQ(IsLineComplete(l), c.complete) << c.name << "|" << c.code << "|" << c.debit.toPlainText().toStdString() << "|"
                                                 << c.credit.toPlainText().toStdString();
    }
}

TEST(VoucherLines, AFifthDecimalIsNoAmount) {
    // The line check reads the stored fixed-point value: 0.00001 is 0.
    EXPECT_FALSE(IsLineComplete(line("101", Money::fromDouble(0.00001), {})));
    // One step of the fourth decimal is the smallest amount that fills a side. 0.00001 is a tenth
    // of that step and becomes 0, which leaves the line with neither side.
    EXPECT_TRUE(IsLineComplete(line("101", Money::fromDouble(0.0001), {})));
}

TEST(VoucherTotals, DecimalsAddExactly) {
    // As doubles, 0.1 and 0.2 add up to slightly more than 0.3, and the balance check would fail.
    // In steps of 0.0001 the sum is 1000 + 2000 = 3000, exactly the credit.
    const Totals t = TotalsOf({line("101", amountOf("0.1"), {}), line("102", amountOf("0.2"), {}),
                               line("201", {}, amountOf("0.3"))});
    EXPECT_EQ(t.debit, t.credit);
    EXPECT_EQ(t.debit, amountOf("0.3"));
}

TEST(VoucherTotals, RedInkBalances) {
    // Negative amounts keep their side and their sign in the totals, and -250.5 and -250.50 are
    // the same value.
    const Totals t = TotalsOf({line("101", amountOf("-250.5"), {}), line("201", {}, amountOf("-250.50"))});
    EXPECT_EQ(t.debit, t.credit);
    EXPECT_EQ(t.debit, -amountOf("250.5"));
}

TEST(VoucherTotals, ATotalBeyondTheRangeOverflows) {
    // Within the range by itself, but two of them make 1800000000000000, past the limit of
    // 922337203685477.5807.
    const Money big = amountOf("900000000000000");
    // Written out instead of using EXPECT_THROW because the error's number has to be checked, not
    // just its type. FAIL ends the test if TotalsOf returns normally.
    try {
        TotalsOf({line("101", big, {}), line("102", big, {}), line("201", {}, big)});
        FAIL() << "no overflow";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), engine_error::Overflow);
    }
    // Each side alone stays in range; only the sum leaves it.
    EXPECT_NO_THROW(TotalsOf({line("101", big, {}), line("201", {}, big)}));
}

TEST(AmountText, WholeTextMustBeTheNumber) {
    const struct {
        const char* text;
        // The form is judged apart from the size: a fifth decimal or a separator is NotANumber,
        // while a well-formed text of 23 digits is OutOfRange. The limits are those of a signed
        // 64-bit count of 0.0001 steps, so the negative side reaches one step further, to .5808
        // against .5807.
        AmountText verdict;
        // Null for a refused text, whose amount is then not looked at. The plain text is
        // normalized: "+5" and "5." both read back as 5.
        const char* amount;  // plain text of the amount when Ok
    } cases[] = {
        {"", AmountText::Ok, "0"},
        {"   ", AmountText::Ok, "0"},
        {"100", AmountText::Ok, "100"},
        {" 100 ", AmountText::Ok, "100"},
        {"12.5", AmountText::Ok, "12.5"},
        {"12.345", AmountText::Ok, "12.345"},
        {"0.0001", AmountText::Ok, "0.0001"},
        {"-5", AmountText::Ok, "-5"},
        {"+5", AmountText::Ok, "5"},
        {".5", AmountText::Ok, "0.5"},
        {"-.5", AmountText::Ok, "-0.5"},
        {"5.", AmountText::Ok, "5"},
        {"0", AmountText::Ok, "0"},
        {"922337203685477", AmountText::Ok, "922337203685477"},
        {"-922337203685477.5808", AmountText::Ok, "-922337203685477.5808"},
        {"1,234.5", AmountText::NotANumber, nullptr},  // Val would read 1
        {"12abc", AmountText::NotANumber, nullptr},
        {"abc", AmountText::NotANumber, nullptr},
        {"1e3", AmountText::NotANumber, nullptr},
        {"&H10", AmountText::NotANumber, nullptr},
        {"0.00001", AmountText::NotANumber, nullptr},  // a fifth decimal
        {"1.2.3", AmountText::NotANumber, nullptr},
        {"1 000", AmountText::NotANumber, nullptr},
        {"-", AmountText::NotANumber, nullptr},
        {".", AmountText::NotANumber, nullptr},
        {"--5", AmountText::NotANumber, nullptr},
        {"１００", AmountText::NotANumber, nullptr},  // full-width digits
        {"٣", AmountText::NotANumber, nullptr},
        {"922337203685478", AmountText::OutOfRange, nullptr},
        {"922337203685477.5808", AmountText::OutOfRange, nullptr},
        {"-922337203685477.5809", AmountText::OutOfRange, nullptr},
        {"99999999999999999999999", AmountText::OutOfRange, nullptr},
    };
    for (const auto& c : cases) {
        const ParsedAmount p = ParseAmountText(QString::fromUtf8(c.text), kVoucherDecimals);
        EXPECT_EQ(p.verdict, c.verdict) << c.text;
        if (c.amount) {
            EXPECT_EQ(p.amount.toPlainText(), QString::fromLatin1(c.amount)) << c.text;
        }
    }
}

TEST(VoucherAudit, VerdictsInOrder) {
    const struct {
        const char* name;
        QString role;
        const char* maker;
        const char* auditor;
        // The first rule that fails gives the verdict: the role, then an existing audit, then the
        // maker's own voucher. So an auditor who made a voucher that someone else has audited gets
        // AlreadyAudited, not MakerCannotAudit. Names are compared trimmed, but a role with a
        // trailing blank is another role.
        AuditVerdict verdict;
    } cases[] = {
        {"邓立新", Rights::kVoucherAuditor, "许慧敏", " ", AuditVerdict::Ok},
        {"邓立新", Rights::kVoucherAuditor, "许慧敏", "", AuditVerdict::Ok},
        {" 邓立新 ", Rights::kVoucherAuditor, "许慧敏", " ", AuditVerdict::Ok},
        {"许慧敏", Rights::kVoucherMaker, "许慧敏", " ", AuditVerdict::NotAuditor},
        {"何文涛", Rights::kAdministrator, "许慧敏", " ", AuditVerdict::NotAuditor},
        {"邓立新", QStringLiteral("凭证审核人员 "), "许慧敏", " ", AuditVerdict::NotAuditor},  // roles compare exactly
        {"何文涛", Rights::kAdministrator, "许慧敏", "邓立新", AuditVerdict::NotAuditor},  // the role first
        {"邓立新", Rights::kVoucherAuditor, "许慧敏", "王芳", AuditVerdict::AlreadyAudited},
        {"邓立新", Rights::kVoucherAuditor, "邓立新", "王芳", AuditVerdict::AlreadyAudited},
        {"邓立新", Rights::kVoucherAuditor, "邓立新", " ", AuditVerdict::MakerCannotAudit},
        {"邓立新", Rights::kVoucherAuditor, " 邓立新 ", " ", AuditVerdict::MakerCannotAudit},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckAudit(as(c.name, c.role), madeBy(c.maker, c.auditor)), c.verdict)
            << c.name << "/" << c.maker << "/" << c.auditor;
    EXPECT_EQ(Rights::kAuditRefused, QStringLiteral("只有凭证审核人员才能审核凭证！"));
}

TEST(VoucherEditing, OnlyItsMakerWhileUnaudited) {
    const struct {
        const char* name;
        QString role;
        const char* maker;
        const char* auditor;
        const char* poster;
        // Four conditions must hold together: the maker's role, the operator's name equal to the
        // maker's after trimming, no auditor and no poster. The refused rows with the maker's own
        // name show that the name without the role is not enough.
        bool editable;
    } cases[] = {
        {"许慧敏", Rights::kVoucherMaker, "许慧敏", " ", " ", true},
        {"许慧敏", Rights::kVoucherMaker, " 许慧敏 ", "", "", true},
        {"王芳", Rights::kVoucherMaker, "许慧敏", " ", " ", false},     // another maker's
        {"许慧敏", Rights::kVoucherAuditor, "许慧敏", " ", " ", false},  // no longer a maker
        {"许慧敏", Rights::kAdministrator, "许慧敏", " ", " ", false},
        {"许慧敏", Rights::kVoucherMaker, "许慧敏", "邓立新", " ", false},
        {"许慧敏", Rights::kVoucherMaker, "许慧敏", "邓立新", "何文涛", false},
        {"许慧敏", Rights::kVoucherMaker, "许慧敏", " ", "何文涛", false},  // a posted mark alone
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanEdit(as(c.name, c.role), madeBy(c.maker, c.auditor, c.poster)), c.editable)
            << c.name << "/" << c.maker << "/" << c.auditor << "/" << c.poster;
}

// The chart of accounts: code and name rules, add, delete and change with km_mx kept right, the
// refusals for accounts in use, whole-or-nothing stores, and the order of a class tab.
#include "accounts/Chart.h"
#include "accounts/PeriodFigures.h"
#include "platform/engine/FailureInjection.h"
#include "tests/support/Books.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace testing_support;
using Chart::Verdict;

namespace {

// Every row of every table, as text: what "the books are unchanged" compares.
QStringList dump(engine::Database db) {
    // Rows are compared in the order the engine returns them, so two equal dumps mean the same
    // rows with the same text in the same order. A row that only moved would count as a change.
    QStringList out;
    for (const char* table : {"Status", "User", "kmmx", "zyb", "jzpz", "pzmx", "zzcx", "mxzcx"}) {
        // A table name cannot be a bound parameter in SQL, so it is joined into the statement. It
        // comes from the fixed list above.
        auto rs = db.openRecordset(QStringLiteral("select * from ") + QLatin1String(table));
        for (; !rs.eof(); rs.moveNext()) {
            QStringList row{QLatin1String(table)};
            for (int i = 0; i < rs.fieldCount(); ++i)
                row << rs.value(i).toString();
            out << row.join(u'|');
        }
    }
    return out;
}

// Throws for a missing account instead of returning false, because false means "summary account"
// and a lost row would otherwise pass the checks that expect one.
bool isDetail(engine::Database db, const QString& code) {
    auto rs = db.openRecordset("select km_mx from kmmx where km_id = ?", {code});
    if (rs.eof())
        throw std::logic_error(("no account " + code).toStdString());
    return rs.flag("km_mx");
}

QString nameOf(engine::Database db, const QString& code) {
    auto rs = db.openRecordset("select km_name from kmmx where km_id = ?", {code});
    // The placeholder makes a missing account fail a name comparison with a readable message,
    // where an empty string could be mistaken for an account with an empty name.
    return rs.eof() ? QStringLiteral("<none>") : rs.text("km_name");
}

QStringList codes(engine::Database db) {
    QStringList out;
    for (auto rs = db.openRecordset("select km_id from kmmx"); !rs.eof(); rs.moveNext())
        out << rs.text("km_id");
    return out;
}

// Only the sixth figure is set, and only to 0.01. A check for use that skipped the last field or
// rounded to whole yuan would take account 103 for unused.
const PeriodFigures kSomeFigures{0_yuan, 0_yuan, 0_yuan, 0_yuan, 0_yuan, 0.01_yuan};

// 101 detail, unused; 102 detail with a voucher line; 103 detail with a figure in period 12;
// 104 summary with the unused detail 10401; 105 summary in use (a figure) with 10501 in use.
void standardChart(Books& books) {
    books.account("101", "现金").account("102", "银行存款").account("103", "应收帐款").account("104", "存货")
        .account("10401", "原材料").account("105", "固定资产").account("10501", "房屋").account("201", "借入款项");
    // Both sides of the voucher are 100 yuan, so 201 gets a line as well as 102. That is why 201
    // also counts as in use in ValidSubAndInUse.
    books.voucher(1, "2024-01-05", {{"102", 100_yuan}, {"201", {}, 100_yuan}});
    // Period 12 is the last one read by these tests, so a search for figures that stops early
    // misses 103.
    books.figures("103", 12, kSomeFigures);
    // This one opening balance is what makes both 10501 and its summary account 105 read as in
    // use.
    books.opening("10501", 10_yuan);
}

}  // namespace

// The accepted lengths are 3, 5, 7, 9, 11 and 13: three digits, then up to five pairs. The first
// digit must be 1 to 5 and every character an ASCII digit. Nothing is trimmed first, so "101 "
// fails as four characters, while "1010 " has a valid length of five and fails on the blank.
TEST(ChartRules, TypedCodeFormat) {
    const struct {
        const char* code;
        bool valid;
    } cases[] = {
        {"101", true}, {"501", true}, {"10101", true}, {"1010101", true}, {"101010101", true},
        {"10101010101", true}, {"1010101010101", true},
        {"", false}, {"1", false}, {"10", false}, {"1010", false}, {"101010", false},
        {"101010101010101", false},          // 15 characters
        {"101 ", false}, {" 101", false},    // a blank counts and is no digit
        {"1010 ", false}, {"10 01", false},  // right length, a blank inside
        {"001", false}, {"601", false}, {"901", false},  // no class
        {"A01", false}, {"1a101", false}, {"1-101", false},
        {"1０1", false}, {"５01", false},    // full-width digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(Chart::IsValidCodeFormat(QString::fromUtf8(c.code)), c.valid) << c.code;
}

// Two conditions show in the cases. A name whose first character after blanks is a digit is
// refused even when the number is zero, as with "0号". A name that starts with a sign, a point or a
// radix prefix is refused only if a number other than zero can be read from it, so "-5号" fails and
// "-0号" passes. An empty or blank name is accepted.
TEST(ChartRules, NameMayNotBeginWithANumber) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"现金", true}, {"E类", true}, {"D类", true}, {"", true}, {"   ", true}, {"现金5", true},
        {"&H", true},       // no hex digits: no number
        {"-0号", true},     // a leading number of zero
        {"5号", false}, {"0号", false}, {" 5号", false}, {"\t5号", false}, {"５号", false},
        {"-5号", false}, {"+3元", false}, {".5号", false}, {"1E3元", false},
        {"&H1F", false}, {"&O17", false}, {"- 5", false},  // blanks inside a number are skipped
    };
    for (const auto& c : cases)
        EXPECT_EQ(Chart::IsValidName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

// The class is taken from the first character alone and does not need a valid code: "3" gives 3
// although it is too short to be an account. Anything that does not start with 1 to 5 gives 0, and
// so does the empty string.
TEST(ChartRules, ClassOfACode) {
    const std::pair<const char*, int> cases[] = {{"101", 1}, {"20101", 2}, {"3", 3}, {"401", 4}, {"501", 5},
                                                 {"601", 0}, {"001", 0}, {"A01", 0}, {"", 0}};
    for (const auto& [code, cls] : cases)
        EXPECT_EQ(Chart::AccountClass(QString::fromLatin1(code)), cls) << code;
}

// The text depends on more than the verdict. Taken reads differently for a three-digit code, which
// needs no parent, than for a longer one, and InUse differs between Delete and Change. Done and
// NotFound both give an empty text, so a caller cannot use an empty text as proof of success.
TEST(ChartRules, RefusalTexts) {
    using Chart::Operation;
    const struct {
        Operation op;
        Verdict verdict;
        const char* code;
        QString text;
    } cases[] = {
        {Operation::Add, Verdict::Done, "101", QString()},
        {Operation::Change, Verdict::NotFound, "101", QString()},
        {Operation::Add, Verdict::BadCode, "1010", Chart::kBadCodeText},
        {Operation::Add, Verdict::BadName, "101", Chart::kBadNameText},
        {Operation::Add, Verdict::Taken, "101", "科目代码不唯一"},
        {Operation::Add, Verdict::Taken, "10101", "科目代码不唯一或无相应上级科目"},
        {Operation::Add, Verdict::NoParent, "10101", "科目代码不唯一或无相应上级科目"},
        {Operation::Change, Verdict::UnderItself, "1010101", "科目代码不唯一或无相应上级科目"},
        {Operation::Add, Verdict::ParentInUse, "10101", "该科目已有凭证或余额，不能增加下级科目。"},
        {Operation::Change, Verdict::ParentInUse, "10101", "该科目已有凭证或余额，不能增加下级科目。"},
        {Operation::Delete, Verdict::InUse, "101", "该科目已有凭证或余额，不能删除。"},
        {Operation::Change, Verdict::InUse, "102", "该科目已有凭证或余额，不能修改科目代码。"},
        {Operation::Delete, Verdict::HasSubAccounts, "101", "该科目有下级科目，请先删除下级科目。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Chart::RefusalText(c.op, c.verdict, QString::fromLatin1(c.code)), c.text) << c.code;
    // The table above compares these two constants with themselves, so their wording is pinned
    // here. Without these lines a changed text would go unnoticed.
    EXPECT_EQ(Chart::kBadCodeText, "科目代码格式错误,正确的科目代码格式为 3-2-2-2-2-2!");
    EXPECT_EQ(Chart::kBadNameText, "科目名称不能以数字开头.");
}

TEST(ChartRules, ValidSubAndInUse) {
    Books books;
    standardChart(books);
    auto db = books.db();
    // Taken is decided on the exact code. NoParent looks only one level up: 1060101 needs 10601,
    // and 10601 needs 106. A three-digit code such as 106 has no parent to look for.
    EXPECT_EQ(Chart::ValidSub(db, "101"), Chart::Validity::Taken);
    EXPECT_EQ(Chart::ValidSub(db, "10401"), Chart::Validity::Taken);
    EXPECT_EQ(Chart::ValidSub(db, "106"), Chart::Validity::Valid);
    EXPECT_EQ(Chart::ValidSub(db, "10101"), Chart::Validity::Valid);
    EXPECT_EQ(Chart::ValidSub(db, "10601"), Chart::Validity::NoParent);
    EXPECT_EQ(Chart::ValidSub(db, "1040101"), Chart::Validity::Valid);
    EXPECT_EQ(Chart::ValidSub(db, "1060101"), Chart::Validity::NoParent);

    // Use of 104 is false because neither it nor 10401 carries anything, while 105 and 10501 are
    // both true. An unknown code such as 999 counts as unused and is not an error.
    const std::pair<const char*, bool> used[] = {{"101", false}, {"102", true}, {"103", true}, {"104", false},
                                                 {"10401", false}, {"105", true}, {"10501", true},
                                                 {"201", true}, {"999", false}};
    for (const auto& [code, inUse] : used)
        EXPECT_EQ(Chart::IsInUse(db, code), inUse) << code;
    // A line entered with the trimmed code belongs to an account stored with blanks.
    db.execute("insert into kmmx (km_id, km_name, km_mx) values ('106 ', '旧科目', 1)");
    // First shows that the account itself is unused, so that the voucher line added next is the
    // only thing that can turn the answer to true. Both amounts on that line are zero: the
    // presence of a line is enough, whatever it carries.
    EXPECT_FALSE(Chart::IsInUse(db, "106 "));
    db.execute("insert into pzmx (pz_id, km_id, km_name, jf_je, df_je) values (1, '106', '旧科目', 0, 0)");
    EXPECT_TRUE(Chart::IsInUse(db, "106 "));

    const auto found = Chart::FindAccount(db, "10401");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "原材料");
    EXPECT_TRUE(found->detail);
    EXPECT_FALSE(Chart::FindAccount(db, "104")->detail);
    // 1040 is the beginning of 10401 but no account, so the lookup must match whole codes, unlike
    // the search for sub-accounts below.
    EXPECT_FALSE(Chart::FindAccount(db, "1040"));

    EXPECT_TRUE(Chart::HasSubAccounts(db, "104"));
    EXPECT_FALSE(Chart::HasSubAccounts(db, "101"));
    // An account begins with its own code, so the prefix search must leave out the account itself.
    // Otherwise every account would seem to have a sub-account and none could be deleted.
    EXPECT_FALSE(Chart::HasSubAccounts(db, "10401"));
    EXPECT_TRUE(Chart::HasSubAccounts(db, "106"));  // "106 " begins with it
}

TEST(ChartAdd, VerdictsAndTheirEffects) {
    const struct {
        const char* code;
        const char* name;
        Verdict verdict;
    } cases[] = {
        {"106", "现金", Verdict::Done},
        {"10101", "人民币", Verdict::Done},      // under the unused detail account 101
        {"10402", "辅助材料", Verdict::Done},     // beside 10401
        {"10502", "机器", Verdict::Done},         // under the summary account 105, in use
        {"1040101", "钢材", Verdict::Done},       // a third level
        {"101", "现金", Verdict::Taken},
        {"10401", "原材料", Verdict::Taken},
        {"10601", "现金", Verdict::NoParent},
        {"10201", "工商银行", Verdict::ParentInUse},  // 102 has a voucher line
        {"10301", "甲公司", Verdict::ParentInUse},    // 103 has a figure
        {"1050101", "办公楼", Verdict::ParentInUse},  // 10501 has an opening balance
        {"1010", "现金", Verdict::BadCode},
        {"10101 ", "现金", Verdict::BadCode},
        {"601", "其他", Verdict::BadCode},
        {"106", "5号", Verdict::BadName},
        {"106", "&H1F", Verdict::BadName},
    };
    // Each case gets fresh books, because a successful add changes what later codes would meet:
    // once 106 exists, 10601 would no longer give NoParent.
    for (const auto& c : cases) {
        Books books;
        standardChart(books);
        auto db = books.db();
        const QString code = QString::fromUtf8(c.code);
        const QStringList before = dump(db);
        EXPECT_EQ(Chart::AddAccount(db, code, QString::fromUtf8(c.name)), c.verdict) << c.code;
        if (c.verdict != Verdict::Done) {
            // A refusal must leave every table alone, not just the account in question. For 10201,
            // for example, the flag of 102 must not have been cleared before the refusal was
            // decided.
            EXPECT_EQ(dump(db), before) << c.code;
            continue;
        }
        EXPECT_EQ(nameOf(db, code), QString::fromUtf8(c.name));
        EXPECT_TRUE(isDetail(db, code)) << c.code;
        // Period 0 holds the opening balance and 1 to 12 the months, so thirteen sets are read. A
        // new account starts with zeros in all of them.
        for (int period = 0; period <= 12; ++period)
            EXPECT_EQ(ReadPeriodFigures(db, code, period), PeriodFigures{}) << c.code << " " << period;
        // The parent's code is the account's without its last pair: 1040101 gives 10401. For a
        // top-level code the result is meaningless (106 gives "1"), so it is used only when the
        // code is longer than three characters.
        const QString parent = code.left(code.size() - 2);
        if (code.size() > 3) {
            EXPECT_FALSE(isDetail(db, parent)) << c.code;
        }
        // Exactly one row is added across all the tables. Turning the parent into a summary
        // account updates its row and must not create another.
        EXPECT_EQ(dump(db).size(), before.size() + 1);
    }
}

TEST(ChartAdd, NameIsStoredAsTyped) {
    Books books;
    // The blanks at both ends show that the name is not trimmed, and the quotes and semicolon that
    // it reaches the statement as data and not as SQL text.
    const QString name = QStringLiteral("  现金 'x'; drop table kmmx; -- ");
    EXPECT_EQ(Chart::AddAccount(books.db(), "101", name), Verdict::Done);
    EXPECT_EQ(nameOf(books.db(), "101"), name);
}

TEST(ChartDelete, VerdictsAndTheParentsFlag) {
    // 101 with the only sub-account 10101; 104 with 10401 and 10402; 106 top-level.
    const auto chart = [](Books& books) {
        standardChart(books);
        books.account("10101").account("10402").account("106");
    };
    const struct {
        const char* code;
        Verdict verdict;
        const char* parent;  // its km_mx afterwards
        bool parentDetail;
    } cases[] = {
        {"10101", Verdict::Done, "101", true},    // the only sub-account: 101 is a detail account again
        {"10402", Verdict::Done, "104", false},   // a sibling is left
        {"106", Verdict::Done, nullptr, false},   // top level: no other row changes
        {"101", Verdict::HasSubAccounts, nullptr, false},
        {"104", Verdict::HasSubAccounts, nullptr, false},
        {"102", Verdict::InUse, nullptr, false},  // a voucher line
        {"103", Verdict::InUse, nullptr, false},  // a figure
        {"10501", Verdict::InUse, nullptr, false},
        {"999", Verdict::NotFound, nullptr, false},
    };
    for (const auto& c : cases) {
        Books books;
        chart(books);
        auto db = books.db();
        // Not const, because after a successful delete this copy is edited into the expected
        // result: the deleted row is taken out and, where needed, the parent's flag is turned.
        QStringList before = dump(db);
        const Verdict v = Chart::DeleteAccount(db, QString::fromLatin1(c.code));
        EXPECT_EQ(v, c.verdict) << c.code;
        if (v != Verdict::Done) {
            EXPECT_EQ(dump(db), before) << c.code;
            continue;
        }
        EXPECT_FALSE(codes(db).contains(QString::fromLatin1(c.code)));
        if (c.parent) {
            EXPECT_EQ(isDetail(db, c.parent), c.parentDetail) << c.code;
        }
        // Nothing else changes, apart from the parent's flag.
        QStringList after = dump(db);
        // The prefix ends with the separator so that only the exact code matches. Without it,
        // removing a row by "kmmx|101" would also take out 10101.
        before.removeIf([&](const QString& row) { return row.startsWith(QStringLiteral("kmmx|") + c.code + u'|'); });
        // The flag is turned only where the last sub-account went. For 10101 the row of 101 goes
        // from false to true; for 10402 the row of 104 must stay as it was because 10401 is left.
        if (c.parent && c.parentDetail) {
            const QString prefix = QStringLiteral("kmmx|") + c.parent + u'|';
            for (QString& row : before)
                if (row.startsWith(prefix))
                    row.replace(QStringLiteral("|false|"), QStringLiteral("|true|"));
        }
        EXPECT_EQ(after, before) << c.code;
    }
}

TEST(ChartChange, VerdictsAndBothParents) {
    // 101 with the only sub-account 10101; 102 in use; 106 a detail top-level account; 104 with 10401.
    const auto chart = [](Books& books) {
        standardChart(books);
        books.account("10101", "人民币").account("106", "短期投资");
    };
    // Some rows also fix the order of the checks. 998 is no valid code, yet changing 999 to 998
    // gives NotFound, so existence is tested before the format. Changing 10101 to itself with the
    // name "5号" gives BadName, so the name rule holds even when the code stays.
    const struct {
        const char* from;
        const char* to;
        const char* name;
        Verdict verdict;
        bool oldParentDetail;  // afterwards, for a moved account under a parent
    } cases[] = {
        {"10101", "10601", "人民币", Verdict::Done, true},    // to the detail account 106
        {"10101", "10102", "美元", Verdict::Done, false},     // within 101
        {"10101", "107", "人民币", Verdict::Done, true},      // to the top level
        {"10401", "10502", "原材料", Verdict::Done, true},    // under the summary account 105, in use
        {"10101", "1010101", "人民币", Verdict::UnderItself, false},
        {"10101", "106", "人民币", Verdict::Taken, false},
        {"10101", "10801", "人民币", Verdict::NoParent, false},
        {"10101", "10201", "人民币", Verdict::ParentInUse, false},  // 102 has a line
        {"10101", "10301", "人民币", Verdict::ParentInUse, false},  // 103 has a figure
        {"102", "107", "银行存款", Verdict::InUse, false},
        {"103", "107", "应收帐款", Verdict::InUse, false},
        {"104", "107", "存货", Verdict::HasSubAccounts, false},
        {"10101", "1010", "人民币", Verdict::BadCode, false},
        {"10101", "701", "人民币", Verdict::BadCode, false},
        {"10101", "10102", "0号", Verdict::BadName, false},
        {"10101", "10101", "5号", Verdict::BadName, false},
        {"999", "998", "无", Verdict::NotFound, false},
    };
    for (const auto& c : cases) {
        Books books;
        chart(books);
        auto db = books.db();
        const QString from = QString::fromLatin1(c.from), to = QString::fromLatin1(c.to);
        const QStringList before = dump(db);
        EXPECT_EQ(Chart::ChangeAccount(db, from, to, QString::fromUtf8(c.name)), c.verdict) << c.from << "->" << c.to;
        if (c.verdict != Verdict::Done) {
            EXPECT_EQ(dump(db), before) << c.from << "->" << c.to;
            continue;
        }
        EXPECT_FALSE(codes(db).contains(from)) << c.to;
        EXPECT_EQ(nameOf(db, to), QString::fromUtf8(c.name));
        EXPECT_TRUE(isDetail(db, to)) << c.to;
        // A move to the top level, such as 10101 to 107, gains no new parent. For the others the
        // new parent must now be a summary account: moving 10101 to 10601 turns 106 from detail to
        // summary.
        if (to.size() > 3) {
            EXPECT_FALSE(isDetail(db, to.left(to.size() - 2))) << c.to;
        }
        // Every successful case starts from a five-digit code, so the old parent always exists. It
        // becomes a detail account when its last sub-account leaves, but 10101 to 10102 stays
        // under 101, which therefore remains a summary account.
        EXPECT_EQ(isDetail(db, from.left(from.size() - 2)), c.oldParentDetail) << c.from << "->" << c.to;
        // The row count is unchanged, so a move neither leaves the old row behind nor adds a
        // second one.
        EXPECT_EQ(dump(db).size(), before.size());
    }
}

TEST(ChartChange, NameOnlyKeepsCodeFlagAndFigures) {
    Books books;
    standardChart(books);
    auto db = books.db();
    // Allowed for accounts in use and with sub-accounts, and for a code stored before the format held.
    db.execute("insert into kmmx (km_id, km_name, km_mx) values ('1070 ', '旧科目', 1)");
    // With the code unchanged, the checks on use, sub-accounts and code format do not apply.
    // Otherwise 103 would give InUse, and "1070 " BadCode for its blank.
    for (const char* code : {"103", "105", "10501", "1070 "}) {
        const QString c = QString::fromLatin1(code);
        const bool detail = isDetail(db, c);
        // Periods 0 and 12 are where standardChart put its figures: 10501 has an opening balance
        // and 103 an amount in period 12. A rename that rebuilt the row without its figures would
        // show here.
        const PeriodFigures opening = ReadPeriodFigures(db, c, 0), last = ReadPeriodFigures(db, c, 12);
        EXPECT_EQ(Chart::ChangeAccount(db, c, c, "新名称"), Verdict::Done) << code;
        EXPECT_EQ(nameOf(db, c), "新名称");
        EXPECT_EQ(isDetail(db, c), detail);
        EXPECT_EQ(ReadPeriodFigures(db, c, 0), opening);
        EXPECT_EQ(ReadPeriodFigures(db, c, 12), last);
    }
}

TEST(ChartBookkeeping, DetailFlagsOverThreeLevels) {
    Books books;
    auto db = books.db();
    const auto flags = [&] {
        QString out;
        // The expected strings rely on accounts coming back in code order: 10102 is added after
        // 1010101 but also stands after it by code, and 1010201 follows 10102.
        for (auto rs = db.openRecordset("select km_id, km_mx from kmmx"); !rs.eof(); rs.moveNext())
            out += rs.text("km_id") + (rs.flag("km_mx") ? "+ " : "- ");
        return out.trimmed();
    };
    // The steps share one set of books, so each starts from the result of the one before and they
    // cannot be reordered. In the fifth, 1010101 moves to 1010201: 10101 loses its only
    // sub-account and becomes detail, while 10102 gains one and becomes summary.
    const struct {
        std::function<Verdict()> step;
        const char* flags;  // every account afterwards: + detail, - summary
    } steps[] = {
        {[&] { return Chart::AddAccount(db, "101", "现金"); }, "101+"},
        {[&] { return Chart::AddAccount(db, "10101", "人民币"); }, "101- 10101+"},
        {[&] { return Chart::AddAccount(db, "1010101", "库存"); }, "101- 10101- 1010101+"},
        {[&] { return Chart::AddAccount(db, "10102", "美元"); }, "101- 10101- 1010101+ 10102+"},
        {[&] { return Chart::ChangeAccount(db, "1010101", "1010201", "库存"); }, "101- 10101+ 10102- 1010201+"},
        {[&] { return Chart::DeleteAccount(db, "10102"); }, "101- 10101+ 10102- 1010201+"},  // refused
        {[&] { return Chart::ChangeAccount(db, "1010201", "10103", "库存"); }, "101- 10101+ 10102+ 10103+"},
        {[&] { return Chart::DeleteAccount(db, "10103"); }, "101- 10101+ 10102+"},
        {[&] { return Chart::DeleteAccount(db, "10102"); }, "101- 10101+"},
        {[&] { return Chart::DeleteAccount(db, "10101"); }, "101+"},
    };
    int n = 0;
    for (const auto& s : steps) {
        const Verdict v = s.step();
        // Step 5, counted from zero, is the one refused: 10102 still has 1010201 below it. The
        // next step moves that account away, after which 10102 can be deleted.
        EXPECT_EQ(v, n == 5 ? Verdict::HasSubAccounts : Verdict::Done) << "step " << n;
        EXPECT_EQ(flags(), s.flags) << "step " << n;
        ++n;
    }
}

TEST(ChartTransactions, AFailureAtAnyWriteLeavesTheBooksAsTheyWere) {
    // Each operation writes at least twice: the account's row and a parent's flag (or both parents').
    const struct {
        const char* what;
        std::function<Verdict(engine::Database)> operation;
        int writes;
    } operations[] = {
        {"add under a detail account", [](engine::Database db) { return Chart::AddAccount(db, "10101", "人民币"); }, 2},
        {"delete the only sub-account", [](engine::Database db) { return Chart::DeleteAccount(db, "10401"); }, 2},
        {"move between parents", [](engine::Database db) { return Chart::ChangeAccount(db, "10401", "10101", "人民币"); }, 3},
    };
    for (const auto& op : operations) {
        {
            Books books;
            standardChart(books);
            // The plan is created after the books are filled, so that it counts only the writes of
            // the operation. The exact count matters: it is the upper limit of the loop below, and
            // a write added to the operation would otherwise never be made to fail.
            engine::FailurePlan plan;
            EXPECT_EQ(op.operation(books.db()), Verdict::Done) << op.what;
            EXPECT_EQ(plan.writesSeen(), op.writes) << op.what;
        }
        // Zero stands for a failing commit and 1 to op.writes for the write that fails. The move
        // between parents thus runs four times: once for the commit and once each for its three
        // writes.
        for (int n = 0; n <= op.writes; ++n) {
            Books books;
            standardChart(books);
            const QStringList before = dump(books.db());
            // The books are closed before the file is read, so that the bytes are those of a
            // closed database, as they are for the second reading at the end. Reading one open and
            // one closed could differ for reasons unrelated to the operation.
            books.close();
            QFile file(books.path());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            file.close();
            books.reopen();
            {
                // The plan lives only in this inner scope and is gone before the books are read
                // back and closed.
                engine::FailurePlan plan;
                if (n == 0)
                    plan.failCommit();
                else
                    plan.failWrite(n);
                EXPECT_THROW(op.operation(books.db()), NumberedError) << op.what << " write " << n;
                // Shows that the planned failure really took place, so the exception cannot be put
                // down to some other error that came earlier.
                EXPECT_TRUE(plan.fired());
            }
            EXPECT_EQ(dump(books.db()), before) << op.what << " write " << n;
            books.close();
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Stricter than comparing rows: the file itself must be byte for byte the same after
            // the rollback.
            EXPECT_EQ(file.readAll(), bytes) << op.what << " write " << n;
        }
    }
}

TEST(ChartTab, OrderParentsAndMissingParentsOnTop) {
    Books books;
    books.account("101", "现金").account("10101", "人民币").account("1010101", "库存").account("10102", "美元")
        .account("102", "银行存款").account("201", "借入款项");
    auto db = books.db();
    // Inserted directly, because AddAccount would refuse such codes: 10301 has no 103 above it,
    // 1040 and 1 have wrong lengths, and 601 has no class.
    for (const char* odd : {"10301", "1030101", "1040", "601", "1"})
        db.execute("insert into kmmx (km_id, km_name, km_mx) values (?, ?, 1)", {odd, QStringLiteral("孤")});

    struct Row {
        QString code;
        int parent;
        int children;
        bool operator==(const Row&) const = default;
    };
    // A parent is given as an index into the same list, with -1 for none. Names are left out of
    // the comparison and checked separately below.
    const auto rows = [&](int cls) {
        QList<Row> out;
        for (const auto& a : Chart::TabAccounts(db, cls))
            out.append({a.code, a.parent, a.children});
        return out;
    };
    // Each parent stands before its sub-accounts, so a tree can be filled in one pass. 101 is at
    // index 4, hence the 4 for 10101 and 10102, and 10101 at index 5 is the parent of 1010101. "1"
    // has no children although the other codes begin with it: a parent is the code less its last
    // pair, not any prefix.
    const QList<Row> first{
        {"10301", -1, 1}, {"1030101", 0, 0}, {"1040", -1, 0},  // no parent: at the top
        {"1", -1, 0},  {"101", -1, 2},  {"10101", 4, 1}, {"1010101", 5, 0}, {"10102", 4, 0}, {"102", -1, 0},
    };
    EXPECT_EQ(rows(1), first);
    EXPECT_EQ(rows(2), (QList<Row>{{"201", -1, 0}}));
    EXPECT_TRUE(rows(3).isEmpty());
    // 601 is in the books but belongs to no class, so it shows up neither under 6 nor under 0.
    EXPECT_TRUE(rows(6).isEmpty());
    EXPECT_TRUE(rows(0).isEmpty());
    EXPECT_EQ(Chart::TabAccounts(db, 1)[4].name, "现金");
    EXPECT_EQ(Chart::NodeKey("10101"), "A10101");
    // The code is filled up with blanks before the name: three characters and seven blanks put the
    // name at the eleventh position.
    EXPECT_EQ(Chart::NodeText("101", "现金"), "101       现金");
}

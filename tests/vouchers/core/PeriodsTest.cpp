// Posting, closing, reverse posting and reverse closing on small books: the figures they leave,
// every refusal, and whole-or-nothing runs.
#include "platform/engine/FailureInjection.h"
#include "users/Rights.h"
#include "vouchers/PeriodRules.h"
#include "vouchers/Periods.h"

#include "tests/support/Books.h"

#include <array>
#include <functional>
#include <limits>
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace testing_support;
using namespace vouchers;

namespace {

// The user every run acts as. Posting writes this name into pz_jz, so the tests compare poster()
// with it.
const QString kAdmin = QString::fromUtf8(Books::kAdministrator);

// The defaults are the ordinary case, an administrator on books that start in January, so a test
// names only what it varies: as(4, 4) is April 2024 on books whose first period is April.
PeriodContext as(int period, int first = 1, const QString& role = Rights::kAdministrator) {
    return {2024, period, first, kAdmin, role};
}

PeriodFigures fig(engine::Database db, const char* code, int period) {
    return ReadPeriodFigures(db, QString::fromLatin1(code), period);
}

using Rows = std::vector<std::string>;

// Everything a run may touch.
Rows dump(engine::Database db) {
    // The ordered selects make two dumps comparable whatever order the tables hold their rows in.
    // Tests take one dump before a refused or failed run and expect the same rows after it.
    Rows out;
    for (const char* sql : {"select * from jzpz order by pz_id", "select * from kmmx order by km_id", "select * from Status"}) {
        const Rows part = rowsOf(db, QString::fromLatin1(sql));
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Leaves jzpz and Status out, so that account figures can be compared between two moments at which
// the posters or the open month may differ.
Rows accounts(engine::Database db) { return rowsOf(db, QStringLiteral("select * from kmmx order by km_id")); }

// A single blank, not an empty string, is what the tests expect for a voucher that is not posted.
QString poster(engine::Database db, int id) {
    auto rs = db.openRecordset(QStringLiteral("select pz_jz from jzpz where pz_id = ?"), {id});
    return rs.text(QStringLiteral("pz_jz"));
}

QString statusMonth(engine::Database db) {
    return db.openRecordset(QStringLiteral("select Month from Status")).text(QStringLiteral("Month"));
}

// A line straight into pzmx, for an account the chart may no longer hold.
void rawLine(engine::Database db, int id, const QString& code, Money debit, Money credit) {
    // Nothing here checks that the chart holds the code or that the voucher still balances. The
    // cases that plant faulty lines depend on that, and any other caller has to keep the sides
    // equal itself.
    db.execute(QStringLiteral("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (?, ?, ?, ' ', ?, ?)"),
               {id, code, QStringLiteral("科目"), debit, credit});
}

void rawVoucher(engine::Database db, int id, const QDate& date, bool audited) {
    // The poster is always written as a blank, so a voucher made here starts unposted. With
    // audited true it is ready to be picked up by Post.
    db.execute(QStringLiteral("insert into jzpz (pz_id, pz_date, pz_zd, pz_sh, pz_jz, pz_fjzs) values (?, ?, ?, ?, ' ', 0)"),
               {id, date, QString::fromUtf8(Books::kMaker), audited ? QString::fromUtf8(Books::kAuditor) : QStringLiteral(" ")});
}

void audit(engine::Database db, int id) {
    db.execute(QStringLiteral("update jzpz set pz_sh = ? where pz_id = ?"), {QString::fromUtf8(Books::kAuditor), id});
}

// As the opening-balance entry leaves the first period: it starts from the period before it.
void seedFirstPeriod(engine::Database db, int first) {
    // Only columns 2 to 5, the year-to-date pair and the balance pair, are copied; the period's
    // own turnovers in 0 and 1 keep what they hold. For first = 1 the source is period 0, where
    // the opening of the year lies. Column names cannot be bound as SQL parameters, hence arg().
    // Without a where clause the update reaches every account.
    for (const auto& [to, from] : {std::pair{2, 2}, {3, 3}, {4, 4}, {5, 5}})
        db.execute(QStringLiteral("update kmmx set %1 = %2").arg(PeriodColumns(first)[to], PeriodColumns(first - 1)[from]));
}

// 101 现金 > 10101 > 1010101, 1010102; 10102; 102; 201 > 20101; 202; 501 > 50101.
void chart(Books& books) {
    // An account's ancestors are the accounts whose codes its own code begins with: 1010101 lies
    // under 10101 and 101, but not under 10102. Many expected figures below rest on this tree.
    for (const char* code : {"101", "10101", "1010101", "1010102", "10102", "102", "201", "20101", "202", "501", "50101"})
        books.account(QString::fromLatin1(code));
}

// The level-1 accounts' debit balances sum to their credit balances.
void expectTrialBalance(engine::Database db, int period, const char* when) {
    Money debit, credit;
    // Only the top level is summed, because those figures already contain the sub-accounts'
    // amounts and adding 10101 to 101 would count it twice. A new level-1 account in chart() has
    // to be added here as well.
    for (const char* code : {"101", "102", "201", "202", "501"}) {
        const PeriodFigures f = fig(db, code, period);
        debit += f.jfye;
        credit += f.dfye;
    }
    EXPECT_EQ(debit, credit) << when << " period " << period;
}

}  // namespace

// --- the arithmetic of one account ---------------------------------------------------------------

TEST(PostedFigures, BalanceKeptOnOneSide) {
    // The six figures are the period's debit and credit turnover, the year-to-date debit and
    // credit, then the debit and credit balance. The balance is netted onto one side: a debit
    // balance of 100 with a credit of 150 gives -50, kept as a credit balance of 50. A pair of 100
    // and 300 with a debit of 50 gives 100 + 50 - 300 = -150, so credit 150. Even a line of zero
    // nets a two-sided pair, 300 and 100 becoming 200.
    const struct {
        const char* what;
        PeriodFigures before;
        Money debit, credit;
        PeriodFigures after;
    } cases[] = {
        {"debit balance cleared", {{}, {}, {}, {}, 100_yuan, {}}, {}, 100_yuan, {{}, 100_yuan, {}, 100_yuan, {}, {}}},
        {"debit balance turned credit", {{}, {}, {}, {}, 100_yuan, {}}, {}, 150_yuan, {{}, 150_yuan, {}, 150_yuan, {}, 50_yuan}},
        {"credit balance turned debit", {{}, {}, {}, {}, {}, 30_yuan}, 50_yuan, {}, {50_yuan, {}, 50_yuan, {}, 20_yuan, {}}},
        {"turnovers add to what is there", {1_yuan, 2_yuan, 10_yuan, 20_yuan, 5_yuan, {}}, 3_yuan, 4_yuan,
         {4_yuan, 6_yuan, 13_yuan, 24_yuan, 4_yuan, {}}},
        {"two-sided pair collapsed by a zero line", {{}, {}, {}, {}, 300_yuan, 100_yuan}, {}, {},
         {{}, {}, {}, {}, 200_yuan, {}}},
        {"two-sided pair collapsed to credit", {{}, {}, {}, {}, 100_yuan, 300_yuan}, 50_yuan, {},
         {50_yuan, {}, 50_yuan, {}, {}, 150_yuan}},
        {"red ink lowers the turnover", {{}, {}, {}, {}, 100_yuan, {}}, -40_yuan, {}, {-40_yuan, {}, -40_yuan, {}, 60_yuan, {}}},
        {"fractions stay exact", {}, 0.0001_yuan, 0.0003_yuan, {0.0001_yuan, 0.0003_yuan, 0.0001_yuan, 0.0003_yuan, {}, 0.0002_yuan}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Posted(c.before, c.debit, c.credit), c.after) << c.what;
}

TEST(PostedFigures, LeadingCodes) {
    // Every prefix is returned, shortest first and the full code last, after the outer blanks are
    // dropped. Some prefixes, such as 1 and 1010, are no account in the chart used here, so being
    // in the list does not mean that an account exists.
    EXPECT_EQ(LeadingCodes(QStringLiteral(" 10101 ")), (QStringList{"1", "10", "101", "1010", "10101"}));
    EXPECT_TRUE(LeadingCodes(QStringLiteral("  ")).isEmpty());
}

TEST(PeriodMessages, EveryResultHasItsText) {
    EXPECT_EQ(MessageOf(PostResult::Posted), QStringLiteral("过帐完成！"));
    EXPECT_EQ(MessageOf(PostResult::NothingToPost), QStringLiteral("当期无已审核未过帐数据，不能过帐！"));
    EXPECT_EQ(MessageOf(PostResult::NotContiguous), QStringLiteral("本期凭证号码不连续，请核对！"));
    EXPECT_EQ(MessageOf(CloseResult::Closed), QStringLiteral("结帐完成！"));
    // This refusal is really advice: once the year's vouchers are entered, posting alone yields
    // the year-end figures, so period 12 needs no closing.
    EXPECT_EQ(MessageOf(CloseResult::LastPeriod),
              QStringLiteral("当所有本年度凭证均已输入后，通过过帐操作即可自动产生年终帐务数据，不需要进行结帐操作！"));
    EXPECT_EQ(MessageOf(CloseResult::UnpostedExist), QStringLiteral("当期有未过帐凭证，不能结帐！"));
    EXPECT_EQ(MessageOf(UnpostResult::Unposted), QStringLiteral("反过帐完成！"));
    EXPECT_EQ(MessageOf(UnpostResult::NotAdministrator), QStringLiteral("只有系统管理人员才能使用本功能！"));
    EXPECT_EQ(MessageOf(UnpostResult::NothingPosted), QStringLiteral("当期无已过帐数据，不能反过帐！"));
    EXPECT_EQ(MessageOf(UncloseResult::Unclosed), QStringLiteral("反结帐完成！"));
    EXPECT_EQ(MessageOf(UncloseResult::NotAdministrator), QStringLiteral("只有系统管理人员才能使用本功能！"));
    EXPECT_EQ(MessageOf(UncloseResult::BeforeFirstPeriod), QStringLiteral("不能反结帐到启用会计期间之前！"));
    EXPECT_EQ(MessageOf(UncloseResult::PostedExist), QStringLiteral("当期有已过帐凭证，不能反结帐！"));
}

// --- posting --------------------------------------------------------------------------------------

TEST(Posting, DebitBalanceReceivingCredits) {
    // The debit balance of 100 is first used up exactly and then exceeded. The credit balance left
    // over is credit - 100, that is 0 and then 50, and the debit side must be empty both times.
    for (const Money credit : {100_yuan, 150_yuan}) {
        Books books;
        books.account("102").account("201");
        books.figures("102", 1, {{}, {}, {}, {}, 100_yuan, {}});
        books.voucher(1, "2024-01-05", {{"201", credit}, {"102", {}, credit}}, Books::State::Audited);
        ASSERT_EQ(Post(books.db(), as(1)), PostResult::Posted);
        EXPECT_EQ(fig(books.db(), "102", 1), (PeriodFigures{{}, credit, {}, credit, {}, credit - 100_yuan}))
            << credit.toPlainText().toStdString();
    }
}

TEST(Posting, AddsToTheLinesAccountAndItsAncestorsOnly) {
    Books books;
    chart(books);
    books.figures("10102", 1, {{}, {}, {}, {}, 7_yuan, 3_yuan});  // untouched: stays two-sided
    books.voucher(1, "2024-01-05", {{"1010101", 30_yuan}, {"102", {}, 35_yuan}}, Books::State::Audited);
    // The voucher balances only with this line, 30 + 5 against 35; without it Post would refuse
    // the run. It also shows a parent taking its own line and its child's: 10101 gets 30 from
    // 1010101 and 5 directly, and 101 gets the same 35.
    rawLine(books.db(), 1, QStringLiteral("10101"), 5_yuan, {});  // onto the summary account itself
    ASSERT_EQ(Post(books.db(), as(1)), PostResult::Posted);
    EXPECT_EQ(fig(books.db(), "1010101", 1), (PeriodFigures{30_yuan, {}, 30_yuan, {}, 30_yuan, {}}));
    EXPECT_EQ(fig(books.db(), "10101", 1), (PeriodFigures{35_yuan, {}, 35_yuan, {}, 35_yuan, {}}));
    EXPECT_EQ(fig(books.db(), "101", 1), (PeriodFigures{35_yuan, {}, 35_yuan, {}, 35_yuan, {}}));
    EXPECT_EQ(fig(books.db(), "102", 1), (PeriodFigures{{}, 35_yuan, {}, 35_yuan, {}, 35_yuan}));
    EXPECT_EQ(fig(books.db(), "1010102", 1), PeriodFigures{});
    // Posted() nets a two-sided pair even for a zero line, so 7 and 3 surviving here shows that
    // the account was not written at all. It shares the leading 101 with the posted line but is no
    // ancestor of it.
    EXPECT_EQ(fig(books.db(), "10102", 1), (PeriodFigures{{}, {}, {}, {}, 7_yuan, 3_yuan}));
    // Samples the opening, the next period and the last one, since posting may write only the
    // columns of its own period.
    for (int p : {0, 2, 12})
        EXPECT_EQ(fig(books.db(), "101", p), PeriodFigures{}) << p;
    EXPECT_EQ(poster(books.db(), 1), kAdmin);
}

TEST(Posting, SameAccountOnBothSidesAndRedInk) {
    Books books(2024, 3, 1);
    chart(books);
    books.figures("102", 3, {{}, {}, {}, {}, 10_yuan, {}});
    books.voucher(1, "2024-03-05", {{"102", 40_yuan}, {"102", {}, 40_yuan}}, Books::State::Audited)
        .voucher(2, "2024-03-06", {{"202", -25_yuan}, {"102", {}, -25_yuan}}, Books::State::Audited);
    ASSERT_EQ(Post(books.db(), as(3)), PostResult::Posted);
    // Credits are 40 - 25 = 15, so the balance is 10 + 40 - 15 = 35 on the debit side. For 202 the
    // negative debit of 25 lowers an empty balance to -25, which is kept as a credit balance of
    // 25.
    EXPECT_EQ(fig(books.db(), "102", 3), (PeriodFigures{40_yuan, 15_yuan, 40_yuan, 15_yuan, 35_yuan, {}}));
    EXPECT_EQ(fig(books.db(), "202", 3), (PeriodFigures{-25_yuan, {}, -25_yuan, {}, {}, 25_yuan}));
}

TEST(Posting, SelectsTheAuditedUnpostedVouchersOfThePeriod) {
    enum Outcome { Posts, Nothing, Gap };
    // Only vouchers of the context's year and period that are audited and not yet posted count,
    // and their numbers must follow one another without a gap. Why a number is missing makes no
    // difference: 5 and 7 are refused both when 6 is unaudited and when 6 belongs to February. The
    // run may start at any number, so voucher 9 alone posts.
    const struct {
        const char* what;
        std::function<void(Books&)> vouchers;
        Outcome outcome;
    } cases[] = {
        {"no voucher", [](Books&) {}, Nothing},
        {"only one not audited", [](Books& b) { b.voucher(1, "2024-01-05", {{"102", 1_yuan}, {"201", {}, 1_yuan}}); }, Nothing},
        {"audited, of another period",
         [](Books& b) { b.voucher(1, "2024-02-05", {{"102", 1_yuan}, {"201", {}, 1_yuan}}, Books::State::Audited); }, Nothing},
        {"audited, of another year",
         [](Books& b) { b.voucher(1, "2023-01-05", {{"102", 1_yuan}, {"201", {}, 1_yuan}}, Books::State::Audited); }, Nothing},
        {"already posted",
         [](Books& b) { b.voucher(1, "2024-01-05", {{"102", 1_yuan}, {"201", {}, 1_yuan}}, Books::State::Posted); }, Nothing},
        {"5 and 7 audited, 6 not",
         [](Books& b) {
             for (int id : {5, 6, 7})
                 b.voucher(id, "2024-01-05", {{"102", 1_yuan}, {"201", {}, 1_yuan}},
                           id == 6 ? Books::State::Entered : Books::State::Audited);
         },
         Gap},
        {"5 and 7, 6 of another period",
         [](Books& b) {
             for (int id : {5, 6, 7})
                 b.voucher(id, id == 6 ? "2024-02-01" : "2024-01-31", {{"102", 1_yuan}, {"201", {}, 1_yuan}},
                           Books::State::Audited);
         },
         Gap},
        {"a single voucher",
         [](Books& b) { b.voucher(9, "2024-01-05", {{"102", 1_yuan}, {"201", {}, 1_yuan}}, Books::State::Audited); }, Posts},
    };
    for (const auto& c : cases) {
        Books books;
        chart(books);
        c.vouchers(books);
        const Rows before = dump(books.db());
        const PostResult r = Post(books.db(), as(1));
        EXPECT_EQ(r, c.outcome == Posts ? PostResult::Posted
                     : c.outcome == Gap ? PostResult::NotContiguous
                                        : PostResult::NothingToPost)
            << c.what;
        // A refusal must leave the tables as they were. After a success the same call finds
        // nothing, because the vouchers now carry a poster, so a repeated run cannot add the
        // amounts twice.
        if (c.outcome != Posts) {
            EXPECT_EQ(dump(books.db()), before) << c.what;
        } else {
            EXPECT_EQ(Post(books.db(), as(1)), PostResult::NothingToPost) << c.what << ": run again";
        }
    }
}

TEST(Posting, LeavesOtherVouchersAlone) {
    Books books;
    chart(books);
    books.voucher(1, "2024-01-05", {{"102", 1_yuan}, {"201", {}, 1_yuan}}, Books::State::Audited)
        .voucher(2, "2024-02-05", {{"102", 2_yuan}, {"201", {}, 2_yuan}}, Books::State::Audited)
        .voucher(3, "2024-02-06", {{"102", 3_yuan}, {"201", {}, 3_yuan}});
    ASSERT_EQ(Post(books.db(), as(1)), PostResult::Posted);
    EXPECT_EQ(poster(books.db(), 1), kAdmin);
    EXPECT_EQ(poster(books.db(), 2), QStringLiteral(" "));
    EXPECT_EQ(poster(books.db(), 3), QStringLiteral(" "));
    // Only the 1 of voucher 1 may arrive; the audited voucher 2 belongs to February, and its
    // amount must not leak into January.
    EXPECT_EQ(fig(books.db(), "102", 1).jffs, 1_yuan);
}

TEST(Posting, TwoRunsInOnePeriodGiveTheFiguresOfOne) {
    auto make = [](Books& b, Books::State second) {
        chart(b);
        // The two-sided start makes the order of netting visible. In one run account 102 becomes
        // 300 + 10 - 100 - 5 = 205. In two runs the first leaves 300 - 100 + 10 = 210 on one side
        // and the second brings it to 205.
        b.figures("102", 1, {{}, {}, {}, {}, 300_yuan, 100_yuan});
        b.voucher(1, "2024-01-05", {{"102", 10_yuan}, {"201", {}, 10_yuan}}, Books::State::Audited)
            .voucher(2, "2024-01-06", {{"1010101", 5_yuan}, {"102", {}, 5_yuan}}, second);
    };
    Books once, twice;
    make(once, Books::State::Audited);
    make(twice, Books::State::Entered);
    ASSERT_EQ(Post(once.db(), as(1)), PostResult::Posted);
    ASSERT_EQ(Post(twice.db(), as(1)), PostResult::Posted);
    // Until now voucher 2 was only entered, so the first run passed over it. Auditing it gives the
    // second run exactly that one voucher.
    audit(twice.db(), 2);
    ASSERT_EQ(Post(twice.db(), as(1)), PostResult::Posted);
    EXPECT_EQ(accounts(twice.db()), accounts(once.db()));
}

// --- a year ---------------------------------------------------------------------------------------

namespace {

struct YearLine {
    int period;
    QString code;
    Money debit, credit;
};

// A seeded year of balanced vouchers, numbered in one block per period; some lines are red ink,
// some vouchers have one account on both sides.
std::vector<YearLine> randomYear(engine::Database db, unsigned seed) {
    // The generator yields a fixed sequence for a seed, so a seed printed by a failing check can
    // be run again.
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QStringList codes{"1010101", "1010102", "10102", "102", "20101", "202", "50101"};
    // Raw values run from 100 to 200,000,000 in steps of 100. Adding 1 before the multiplication
    // keeps zero out, and about one amount in ten is negative.
    auto amount = [&] { return Money::fromRaw((qint64(pick(2'000'000)) + 1) * (pick(10) == 0 ? -100 : 100)); };
    std::vector<YearLine> lines;
    engine::Transaction t(db);
    int id = 0;
    for (int period = 1; period <= 12; ++period) {
        const int vouchers = 2 + pick(5);
        for (int v = 0; v < vouchers; ++v) {
            // The number runs on across periods and every voucher is audited, so each period's
            // vouchers form one unbroken block. Post would otherwise answer NotContiguous.
            ++id;
            // Days stop at 28 so that the date is valid in every month, February included.
            rawVoucher(db, id, QDate(2024, period, 1 + pick(28)), true);
            Money net;
            std::vector<YearLine> these;
            // The two lines cancel each other, so they are left out of net. They still raise both
            // turnovers of the account.
            if (pick(4) == 0) {  // one account on both sides
                const QString code = codes[pick(codes.size())];
                const Money m = amount();
                these.push_back({period, code, m, {}});
                these.push_back({period, code, {}, m});
            }
            for (int n = 1 + pick(3); n > 0; --n) {
                const Money m = amount();
                const bool debit = pick(2) == 0;
                these.push_back({period, codes[pick(codes.size())], debit ? m : Money(), debit ? Money() : m});
                net += debit ? m : -m;
            }
            // The last line credits whatever the others left open, which makes the voucher
            // balance. After a debit of 30 and a credit of 50, net is -20, and a credit of -20
            // brings the credits down to 30. Post refuses an unbalanced voucher, so this line has
            // to stay last.
            these.push_back({period, codes[pick(codes.size())], {}, net});
            for (const YearLine& l : these) {
                rawLine(db, id, l.code, l.debit, l.credit);
                lines.push_back(l);
            }
        }
    }
    t.commit();
    return lines;
}

using Model = std::map<QString, std::array<PeriodFigures, 13>>;

// The year as a clerk would keep it: each line in turn on every account whose code it begins with.
Model lineByLine(engine::Database db, const std::vector<YearLine>& lines) {
    Model model;
    // The model starts from the figures in the tables, openings included, and so has to be built
    // before anything is posted. Otherwise amounts already in the columns would be added a second
    // time.
    for (auto rs = db.openRecordset(QStringLiteral("select km_id from kmmx")); !rs.eof(); rs.moveNext()) {
        const QString code = rs.text(QStringLiteral("km_id"));
        for (int p = 0; p <= 12; ++p)
            model[code][p] = ReadPeriodFigures(db, code, p);
    }
    for (int period = 1; period <= 12; ++period) {
        for (const YearLine& l : lines) {
            if (l.period != period)
                continue;
            // A line on 1010101 reaches 1010101, 10101 and 101. This walks the whole chart for
            // each line, slow but independent of how Post sums its figures.
            for (auto& [code, figures] : model) {
                if (!l.code.startsWith(code))
                    continue;
                PeriodFigures& f = figures[period];
                f.jffs += l.debit;
                f.dffs += l.credit;
                f.jflj += l.debit;
                f.dflj += l.credit;
                // The balance is treated as one signed number with debit positive. A credit
                // balance of 200 and a debit of 500 give 0 + 500 - 0 - 200 = 300, a debit balance.
                // It has to be computed before either field is overwritten, as it reads both.
                const Money net = f.jfye + l.debit - l.credit - f.dfye;
                f.jfye = net.isNegative() ? Money() : net;
                f.dfye = net.isNegative() ? -net : Money();
            }
        }
        // Mirrors closing: year-to-date and balance move on, while the next period's own turnovers
        // start from what that period already held. Period 12 has no successor, and index 13 would
        // lie outside the array.
        if (period < 12)
            for (auto& [code, figures] : model) {
                figures[period + 1].jflj = figures[period].jflj;
                figures[period + 1].dflj = figures[period].dflj;
                figures[period + 1].jfye = figures[period].jfye;
                figures[period + 1].dfye = figures[period].dfye;
            }
    }
    return model;
}

void openYear(Books& books) {
    chart(books);
    // The openings balance, which the trial balance checks rely on: debits of 1000 + 500 + 0.5
    // equal credits of 1300 + 200 + 0.5, counting both sides of 102 set below. Seeding comes last
    // because it copies the finished period 0 into period 1.
    books.opening("1010101", 1000_yuan).opening("201", {}, 1300_yuan).opening("202", {}, 0.5_yuan).opening("50101", 0.5_yuan);
    books.figures("102", 0, {{}, {}, {}, {}, 500_yuan, 200_yuan});  // held on both sides
    seedFirstPeriod(books.db(), 1);
}

}  // namespace

TEST(PeriodYear, PostingAndClosingEveryPeriodGivesTheLineByLineFigures) {
    for (unsigned seed : {1u, 2024u}) {
        Books books;
        openYear(books);
        const std::vector<YearLine> lines = randomYear(books.db(), seed);
        // Has to come before the first Post, since the model takes its starting figures from the
        // tables.
        const Model expected = lineByLine(books.db(), lines);
        for (int period = 1; period <= 12; ++period) {
            ASSERT_EQ(Post(books.db(), as(period)), PostResult::Posted) << seed << " " << period;
            expectTrialBalance(books.db(), period, "after posting");
            if (period < 12) {
                ASSERT_EQ(Close(books.db(), as(period)), CloseResult::Closed) << seed << " " << period;
                EXPECT_EQ(statusMonth(books.db()), QString::number(period + 1));
                expectTrialBalance(books.db(), period + 1, "after closing");
            }
        }
        for (const auto& [code, figures] : expected)
            for (int p = 0; p <= 12; ++p)
                EXPECT_EQ(ReadPeriodFigures(books.db(), code, p), figures[p])
                    << "seed " << seed << " account " << code.toStdString() << " period " << p;

        // Reverse posting then posting again gives the same columns, in the last period and in
        // the first after reverse closing back to it.
        const Rows posted = accounts(books.db());
        ASSERT_EQ(Unpost(books.db(), as(12)), UnpostResult::Unposted);
        ASSERT_EQ(Post(books.db(), as(12)), PostResult::Posted);
        EXPECT_EQ(accounts(books.db()), posted) << seed;
        ASSERT_EQ(Unpost(books.db(), as(12)), UnpostResult::Unposted);
        // Reverse closing refuses a period that still has posted vouchers, so each step unposts
        // the period it has just gone back to. Period 12 was unposted before the loop; the last
        // pass leaves February for January and unposts that.
        for (int period = 12; period > 1; --period) {
            ASSERT_EQ(Unclose(books.db(), as(period)), UncloseResult::Unclosed) << period;
            ASSERT_EQ(Unpost(books.db(), as(period - 1)), UnpostResult::Unposted) << period;
        }
        EXPECT_EQ(Unclose(books.db(), as(1)), UncloseResult::BeforeFirstPeriod);
        EXPECT_EQ(statusMonth(books.db()), QStringLiteral("1"));
        // Going forward again over the same columns must end in the same figures, which shows that
        // the way back left no remains behind and kept the opening intact.
        for (int period = 1; period <= 12; ++period) {
            ASSERT_EQ(Post(books.db(), as(period)), PostResult::Posted) << period;
            if (period < 12) {
                ASSERT_EQ(Close(books.db(), as(period)), CloseResult::Closed) << period;
            }
        }
        EXPECT_EQ(accounts(books.db()), posted) << seed;
    }
}

// --- closing --------------------------------------------------------------------------------------

TEST(Closing, CarriesTheYearToDateAndBalanceForward) {
    Books books(2024, 9);
    chart(books);
    // October holds figures already, to show which are replaced. Its turnovers 7 and 8 stay, while
    // 70, 80, 90 and 99 give way to September's 3, 4, 5 and 0. The old 99 must go even though the
    // value carried over is zero.
    books.figures("102", 9, {1_yuan, 2_yuan, 3_yuan, 4_yuan, 5_yuan, {}})
        .figures("102", 10, {7_yuan, 8_yuan, 70_yuan, 80_yuan, 90_yuan, 99_yuan});
    books.voucher(1, "2024-08-05", {{"102", 1_yuan}, {"201", {}, 1_yuan}})  // other periods do not block
        .voucher(2, "2024-10-05", {{"102", 1_yuan}, {"201", {}, 1_yuan}});
    ASSERT_EQ(Close(books.db(), as(9)), CloseResult::Closed);
    EXPECT_EQ(fig(books.db(), "102", 10), (PeriodFigures{7_yuan, 8_yuan, 3_yuan, 4_yuan, 5_yuan, {}}));
    EXPECT_EQ(fig(books.db(), "102", 9), (PeriodFigures{1_yuan, 2_yuan, 3_yuan, 4_yuan, 5_yuan, {}}));
    EXPECT_EQ(fig(books.db(), "201", 10), PeriodFigures{});
    EXPECT_EQ(statusMonth(books.db()), QStringLiteral("10"));
}

TEST(Closing, Refusals) {
    // Period 12 is refused ahead of the check for unposted vouchers, as its second case shows: a
    // voucher is merely entered, yet the answer is LastPeriod. In other periods an audited voucher
    // blocks closing just as an unaudited one does, the last day of the month included.
    const struct {
        const char* what;
        int period;
        Books::State state;
        const char* date;
        CloseResult result;
    } cases[] = {
        {"period 12, everything posted", 12, Books::State::Posted, "2024-12-05", CloseResult::LastPeriod},
        {"period 12, nothing posted", 12, Books::State::Entered, "2024-12-05", CloseResult::LastPeriod},
        {"a voucher not audited", 4, Books::State::Entered, "2024-04-05", CloseResult::UnpostedExist},
        {"a voucher audited, not posted", 4, Books::State::Audited, "2024-04-30", CloseResult::UnpostedExist},
    };
    for (const auto& c : cases) {
        Books books(2024, c.period, 1);
        chart(books);
        books.voucher(1, c.date, {{"102", 1_yuan}, {"201", {}, 1_yuan}}, c.state);
        const Rows before = dump(books.db());
        EXPECT_EQ(Close(books.db(), as(c.period)), c.result) << c.what;
        EXPECT_EQ(dump(books.db()), before) << c.what;
    }
}

TEST(Closing, Period11WritesPeriod12) {
    Books books(2024, 11);
    chart(books);
    books.figures("101", 11, {{}, {}, 1_yuan, 2_yuan, 3_yuan, {}});
    // The latest period that can be closed. It moves the books to 12, where the next call is
    // refused.
    ASSERT_EQ(Close(books.db(), as(11)), CloseResult::Closed);
    EXPECT_EQ(fig(books.db(), "101", 12), (PeriodFigures{{}, {}, 1_yuan, 2_yuan, 3_yuan, {}}));
    EXPECT_EQ(statusMonth(books.db()), QStringLiteral("12"));
    EXPECT_EQ(Close(books.db(), as(12)), CloseResult::LastPeriod);
}

// --- reverse posting ------------------------------------------------------------------------------

TEST(ReversePosting, OnlyTheAdministrator) {
    // The role has to match exactly: an empty role is refused, and so is the administrator's own
    // role with one blank added.
    for (const QString& role : {Rights::kVoucherMaker, Rights::kVoucherAuditor, Rights::kAddressBookEntry, QString(),
                                Rights::kAdministrator + QStringLiteral(" ")}) {
        Books books;
        chart(books);
        books.voucher(1, "2024-01-05", {{"102", 1_yuan}, {"201", {}, 1_yuan}}, Books::State::Posted);
        const Rows before = dump(books.db());
        EXPECT_EQ(Unpost(books.db(), as(1, 1, role)), UnpostResult::NotAdministrator) << role.toStdString();
        // The books stand in January, so as(2) does not fit them either. NotAdministrator is
        // expected all the same, which means the role is judged before the period.
        EXPECT_EQ(Unclose(books.db(), as(2, 1, role)), UncloseResult::NotAdministrator) << role.toStdString();
        EXPECT_EQ(dump(books.db()), before);
    }
}

TEST(ReversePosting, NothingPosted) {
    Books books(2024, 3);
    chart(books);
    // None of the three may count for March: the first is posted but in February, the second only
    // audited, the third only entered.
    books.voucher(1, "2024-02-05", {{"102", 1_yuan}, {"201", {}, 1_yuan}}, Books::State::Posted)
        .voucher(2, "2024-03-05", {{"102", 1_yuan}, {"201", {}, 1_yuan}}, Books::State::Audited)
        .voucher(3, "2024-03-06", {{"102", 1_yuan}, {"201", {}, 1_yuan}});
    const Rows before = dump(books.db());
    EXPECT_EQ(Unpost(books.db(), as(3)), UnpostResult::NothingPosted);
    EXPECT_EQ(dump(books.db()), before);
}

TEST(ReversePosting, JanuaryStartsAgainFromTheOpeningOfTheYear) {
    Books books;
    chart(books);
    books.opening("102", 80_yuan).opening("201", {}, 80_yuan);
    seedFirstPeriod(books.db(), 1);
    books.voucher(1, "2024-01-05", {{"102", 5_yuan}, {"201", {}, 5_yuan}}, Books::State::Audited)
        .voucher(2, "2024-01-06", {{"102", 6_yuan}, {"201", {}, 6_yuan}})
        .voucher(3, "2024-02-06", {{"102", 7_yuan}, {"201", {}, 7_yuan}}, Books::State::Posted);
    // Taken after seeding and before posting, this is the state that reverse posting has to
    // restore.
    const Rows opened = accounts(books.db());
    ASSERT_EQ(Post(books.db(), as(1)), PostResult::Posted);
    const Rows posted = accounts(books.db());
    // Account 501 has no voucher line, so subtracting the posted lines again would leave these
    // figures standing. They must vanish, because reverse posting sets every account back to the
    // period before, and 501 is empty there.
    books.figures("501", 1, {1_yuan, 1_yuan, 1_yuan, 1_yuan, 1_yuan, 1_yuan});  // reset too, untouched or not
    ASSERT_EQ(Unpost(books.db(), as(1)), UnpostResult::Unposted);
    EXPECT_EQ(accounts(books.db()), opened);
    EXPECT_EQ(fig(books.db(), "102", 1), (PeriodFigures{{}, {}, {}, {}, 80_yuan, {}}));
    EXPECT_EQ(poster(books.db(), 1), QStringLiteral(" "));
    EXPECT_EQ(poster(books.db(), 2), QStringLiteral(" "));
    // The February voucher keeps its poster; only the vouchers of the period being unposted are
    // released.
    EXPECT_EQ(poster(books.db(), 3), kAdmin);
    EXPECT_EQ(Unpost(books.db(), as(1)), UnpostResult::NothingPosted);
    ASSERT_EQ(Post(books.db(), as(1)), PostResult::Posted);
    EXPECT_EQ(accounts(books.db()), posted);
}

// --- reverse closing ------------------------------------------------------------------------------

TEST(ReverseClosing, ClearsTheCurrentPeriodAndGoesBackOne) {
    Books books(2024, 6, 1);
    chart(books);
    // June's year-to-date and balance came from closing May, so they are cleared, while its
    // turnovers 7 and 8 stay. May's figures are not touched. The posted voucher in May does not
    // block, since only the period being left is examined.
    books.figures("102", 5, {1_yuan, 2_yuan, 3_yuan, 4_yuan, 5_yuan, {}})
        .figures("102", 6, {7_yuan, 8_yuan, 3_yuan, 4_yuan, 5_yuan, {}});
    books.voucher(1, "2024-06-05", {{"102", 1_yuan}, {"201", {}, 1_yuan}}, Books::State::Audited)  // unposted: no block
        .voucher(2, "2024-05-06", {{"102", 1_yuan}, {"201", {}, 1_yuan}}, Books::State::Posted);
    ASSERT_EQ(Unclose(books.db(), as(6)), UncloseResult::Unclosed);
    EXPECT_EQ(fig(books.db(), "102", 6), (PeriodFigures{7_yuan, 8_yuan, {}, {}, {}, {}}));
    EXPECT_EQ(fig(books.db(), "102", 5), (PeriodFigures{1_yuan, 2_yuan, 3_yuan, 4_yuan, 5_yuan, {}}));
    EXPECT_EQ(statusMonth(books.db()), QStringLiteral("5"));
}

TEST(ReverseClosing, Refusals) {
    // The limit is the books' first period and not January: books begun in March cannot go back to
    // February. A posted voucher on the last day of the period still counts as inside it.
    const struct {
        const char* what;
        int period, first;
        bool postedVoucher;
        UncloseResult result;
    } cases[] = {
        {"in the first period", 1, 1, false, UncloseResult::BeforeFirstPeriod},
        {"in a later first period", 3, 3, false, UncloseResult::BeforeFirstPeriod},
        {"first period 12", 12, 12, false, UncloseResult::BeforeFirstPeriod},
        {"a posted voucher of the period", 4, 1, true, UncloseResult::PostedExist},
    };
    for (const auto& c : cases) {
        Books books(2024, c.period, c.first);
        chart(books);
        if (c.postedVoucher)
            books.voucher(1, "2024-04-30", {{"102", 1_yuan}, {"201", {}, 1_yuan}}, Books::State::Posted);
        const Rows before = dump(books.db());
        EXPECT_EQ(Unclose(books.db(), as(c.period, c.first)), c.result) << c.what;
        EXPECT_EQ(dump(books.db()), before) << c.what;
    }
}

TEST(ReverseClosing, FirstPeriodTwelveNeitherClosesNorReopens) {
    Books books(2024, 12, 12);
    chart(books);
    const Rows before = dump(books.db());
    // When the first period is also the last, neither direction is open, and each call has its own
    // reason for refusing.
    EXPECT_EQ(Close(books.db(), as(12, 12)), CloseResult::LastPeriod);
    EXPECT_EQ(Unclose(books.db(), as(12, 12)), UncloseResult::BeforeFirstPeriod);
    EXPECT_EQ(dump(books.db()), before);
}

// The opening of a first period after January lies in the period before it; reverse posting
// that first period starts again from there.
TEST(ReverseClosing, BackToALaterFirstPeriodThenPostingItAgain) {
    Books books(2024, 4, 4);
    chart(books);
    books.opening("1010101", 90_yuan).opening("201", {}, 90_yuan);
    books.figures("1010101", 3, {{}, {}, 40_yuan, 10_yuan, 90_yuan, {}});  // turnover before the first period
    books.figures("10101", 3, {{}, {}, 40_yuan, 10_yuan, 90_yuan, {}});
    books.figures("101", 3, {{}, {}, 40_yuan, 10_yuan, 90_yuan, {}});
    seedFirstPeriod(books.db(), 4);
    books.voucher(1, "2024-04-05", {{"1010101", 5_yuan}, {"201", {}, 5_yuan}}, Books::State::Audited)
        .voucher(2, "2024-04-08", {{"201", 20_yuan}, {"1010101", {}, 20_yuan}}, Books::State::Audited);
    const Rows opened = accounts(books.db());
    ASSERT_EQ(Post(books.db(), as(4, 4)), PostResult::Posted);
    const Rows posted = accounts(books.db());
    // April adds 5 and 20 to what March handed over: year-to-date 40 + 5 = 45 and 10 + 20 = 30,
    // balance 90 + 5 - 20 = 75.
    EXPECT_EQ(fig(books.db(), "101", 4), (PeriodFigures{5_yuan, 20_yuan, 45_yuan, 30_yuan, 75_yuan, {}}));
    ASSERT_EQ(Close(books.db(), as(4, 4)), CloseResult::Closed);
    // Closing moved the books to May, so this context says 5. Clearing May again brings the
    // accounts back to exactly what they were after posting April.
    ASSERT_EQ(Unclose(books.db(), as(5, 4)), UncloseResult::Unclosed);
    EXPECT_EQ(statusMonth(books.db()), QStringLiteral("4"));
    EXPECT_EQ(accounts(books.db()), posted);
    EXPECT_EQ(Unclose(books.db(), as(4, 4)), UncloseResult::BeforeFirstPeriod);
    ASSERT_EQ(Unpost(books.db(), as(4, 4)), UnpostResult::Unposted);
    EXPECT_EQ(accounts(books.db()), opened);
    ASSERT_EQ(Post(books.db(), as(4, 4)), PostResult::Posted);
    EXPECT_EQ(accounts(books.db()), posted);
}

// --- whole or nothing -----------------------------------------------------------------------------

namespace {

void expectWholeOrNothing(const char* what, int month, const std::function<void(Books&)>& prepare,
                          const std::function<void(engine::Database)>& run) {
    // A first pass without a planned failure counts the writes of a successful run. Each later
    // pass starts on fresh books and breaks one point, write 1 up to the last, with 0 standing for
    // the commit.
    int writes = 0;
    {
        Books books(2024, month, 1);
        prepare(books);
        // The plan is created after prepare, so that only the writes of the run itself are
        // counted, and likewise below only those can fail.
        engine::FailurePlan plan;
        run(books.db());
        writes = plan.writesSeen();
    }
    ASSERT_GT(writes, 0) << what;
    for (int n = 0; n <= writes; ++n) {
        Books books(2024, month, 1);
        prepare(books);
        const Rows before = dump(books.db());
        engine::FailurePlan plan;
        if (n == 0)
            plan.failCommit();
        else
            plan.failWrite(n);
        EXPECT_THROW(run(books.db()), NumberedError) << what << (n == 0 ? " commit" : " write ") << n;
        // Shows that the planned failure was reached, so the exception did not come from somewhere
        // else. The next two checks then require that no transaction stays open and that the
        // tables hold their old rows.
        EXPECT_TRUE(plan.fired()) << what << " " << n;
        EXPECT_FALSE(books.db().inTransaction()) << what << " " << n;
        EXPECT_EQ(dump(books.db()), before) << what << (n == 0 ? " commit" : " write ") << n;
    }
}

// Each voucher balances by itself, the numbers run 1 to 3 and all are audited, so Post accepts the
// books as they are. A test that plants one faulty line can therefore put a refusal down to that
// line.
void threeVouchers(Books& books) {
    chart(books);
    books.opening("102", 80_yuan).opening("201", {}, 80_yuan);
    seedFirstPeriod(books.db(), 1);
    books.voucher(1, "2024-01-05", {{"1010101", 5_yuan}, {"201", {}, 5_yuan}}, Books::State::Audited)
        .voucher(2, "2024-01-06", {{"102", 6_yuan}, {"20101", {}, 6_yuan}}, Books::State::Audited)
        .voucher(3, "2024-01-07", {{"202", 7_yuan}, {"102", {}, 7_yuan}}, Books::State::Audited);
}

}  // namespace

TEST(PeriodFailure, EveryRunIsWholeOrNothing) {
    expectWholeOrNothing("post", 1, threeVouchers,
                         [](engine::Database db) { ASSERT_EQ(Post(db, as(1)), PostResult::Posted); });
    auto posted = [](Books& b) {
        threeVouchers(b);
        ASSERT_EQ(Post(b.db(), as(1)), PostResult::Posted);
    };
    expectWholeOrNothing("close", 1, posted, [](engine::Database db) { ASSERT_EQ(Close(db, as(1)), CloseResult::Closed); });
    expectWholeOrNothing("unpost", 1, posted,
                         [](engine::Database db) { ASSERT_EQ(Unpost(db, as(1)), UnpostResult::Unposted); });
    // The preparations build on one another: vouchers, then posted, then closed. Closing leaves
    // the books in February, which is why the run below is given as(2) although the books were
    // created in month 1.
    auto closed = [&](Books& b) {
        posted(b);
        ASSERT_EQ(Close(b.db(), as(1)), CloseResult::Closed);
    };
    expectWholeOrNothing("unclose", 1, closed,
                         [](engine::Database db) { ASSERT_EQ(Unclose(db, as(2)), UncloseResult::Unclosed); });
}

// --- the period a run is given against the books ------------------------------------------------

namespace {

// The four runs on books standing in `month`, each with the context it is given.
struct PeriodRun {
    // The four runs return four different enums. Converting each result to int lets one loop drive
    // them all, with each run bringing its own numbers for the two refusals.
    const char* name;
    std::function<int(engine::Database, const PeriodContext&)> go;
    int periodMoved, badPeriod;
};
const PeriodRun kRuns[] = {
    {"post", [](engine::Database db, const PeriodContext& c) { return int(Post(db, c)); }, int(PostResult::PeriodMoved),
     int(PostResult::BadPeriod)},
    {"close", [](engine::Database db, const PeriodContext& c) { return int(Close(db, c)); },
     int(CloseResult::PeriodMoved), int(CloseResult::BadPeriod)},
    {"unpost", [](engine::Database db, const PeriodContext& c) { return int(Unpost(db, c)); },
     int(UnpostResult::PeriodMoved), int(UnpostResult::BadPeriod)},
    {"unclose", [](engine::Database db, const PeriodContext& c) { return int(Unclose(db, c)); },
     int(UncloseResult::PeriodMoved), int(UncloseResult::BadPeriod)},
};

// Books in March with the opening of the year, a posted February and audited March vouchers.
void marchBooks(Books& books) {
    chart(books);
    books.opening("102", 80_yuan).opening("201", {}, 80_yuan);
    // February's figures agree with its posted voucher, 80 + 5 = 85 on either side. With a posted
    // February and an audited March there is real work for a run given the wrong period, so an
    // unchanged dump means something.
    books.figures("102", 2, {5_yuan, {}, 5_yuan, {}, 85_yuan, {}}).figures("201", 2, {{}, 5_yuan, {}, 5_yuan, {}, 85_yuan});
    books.voucher(1, "2024-02-05", {{"102", 5_yuan}, {"201", {}, 5_yuan}}, Books::State::Posted)
        .voucher(2, "2024-03-05", {{"102", 6_yuan}, {"201", {}, 6_yuan}}, Books::State::Audited);
}

}  // namespace

TEST(PeriodCheck, APeriodOutsideTheYearIsRefusedAndWritesNothing) {
    for (const PeriodRun& run : kRuns) {
        // The nearest values outside 1 to 12, and a negative one. They differ from the books'
        // March as well, yet BadPeriod is expected and not PeriodMoved, so the range is judged
        // first.
        for (int period : {-1, 0, 13}) {
            Books books(2024, 3, 1);
            marchBooks(books);
            const Rows before = dump(books.db());
            EXPECT_EQ(run.go(books.db(), as(period)), run.badPeriod) << run.name << " " << period;
            EXPECT_EQ(dump(books.db()), before) << run.name << " " << period;
        }
    }
}

// A second program that still shows an earlier period, or another year, writes nothing.
TEST(PeriodCheck, AYearOrPeriodThatIsNoLongerTheBooksIsRefusedAndWritesNothing) {
    // Each context is wrong in one respect only; the last has the right period 3 and differs in
    // the year.
    const struct {
        const char* what;
        PeriodContext ctx;
    } stale[] = {
        {"the period before", as(2)},
        {"the period after", as(4)},
        {"another year", {2023, 3, 1, kAdmin, Rights::kAdministrator}},
    };
    for (const PeriodRun& run : kRuns) {
        for (const auto& s : stale) {
            Books books(2024, 3, 1);
            marchBooks(books);
            const Rows before = dump(books.db());
            EXPECT_EQ(run.go(books.db(), s.ctx), run.periodMoved) << run.name << ": " << s.what;
            EXPECT_EQ(dump(books.db()), before) << run.name << ": " << s.what;
        }
    }
    // Disabled books (initialised since) have no open period at all.
    Books books(2024, 3, 1);
    marchBooks(books);
    // Year and period still fit, so the cleared flag alone has to cause the refusal.
    books.db().execute(QStringLiteral("update Status set IniInfo = False"));
    EXPECT_EQ(Post(books.db(), as(3)), PostResult::PeriodMoved);
}

// The case that overwrote February: one program closes January after another posted February.
TEST(PeriodCheck, ClosingAJanuaryThatAnotherProgramClosedLeavesFebruaryAlone) {
    Books books(2024, 1, 1);
    threeVouchers(books);
    const PeriodContext january = as(1);
    ASSERT_EQ(Post(books.db(), january), PostResult::Posted);
    ASSERT_EQ(Close(books.db(), january), CloseResult::Closed);
    books.voucher(4, "2024-02-05", {{"102", 9_yuan}, {"201", {}, 9_yuan}}, Books::State::Audited);
    ASSERT_EQ(Post(books.db(), as(2)), PostResult::Posted);
    const Rows before = dump(books.db());
    // The balance of 102 is 80 + 6 - 7 = 79 after January and 88 after February's 9. Closing
    // January again would write 79 back over the 88.
    EXPECT_EQ(Close(books.db(), january), CloseResult::PeriodMoved);
    EXPECT_EQ(dump(books.db()), before);
    EXPECT_EQ(statusMonth(books.db()), "2");
}

TEST(PeriodCheck, ReverseClosingTakesTheFirstPeriodFromTheBooks) {
    Books books(2024, 4, 4);
    chart(books);
    // A context that claims an earlier first period does not open the way to March.
    EXPECT_EQ(Unclose(books.db(), as(4, 1)), UncloseResult::BeforeFirstPeriod);
    EXPECT_EQ(statusMonth(books.db()), "4");
}

// Sums beyond the money range name the account whose figures would overflow, and write nothing.
TEST(Posting, FiguresBeyondTheMoneyRangeNameTheAccountAndWriteNothing) {
    // This is 2^62 in raw units. One such amount fits, but two make 2^63, one more than the
    // largest value a qint64 holds.
    const Money big = Money::fromRaw(std::numeric_limits<qint64>::max() / 2 + 1);
    const struct {
        const char* what;
        std::function<void(Books&)> prepare;
        const char* account;
    } cases[] = {
        {"two lines of one account",
         [&](Books& b) {
             b.voucher(1, "2024-01-05", {{"1010101", big}, {"1010101", big}, {"202", {}, big}, {"202", {}, big}},
                       Books::State::Audited);
         },
         "1010101"},
        {"two sub-accounts summed into their parent",
         [&](Books& b) {
             // Each sub-account fits by itself and only the sum in the parents is too large. Both
             // 10101 and 101 receive it, and the account reported is the top one.
             b.voucher(1, "2024-01-05", {{"1010101", big}, {"1010102", big}, {"20101", {}, big}, {"202", {}, big}},
                       Books::State::Audited);
         },
         "101"},
        {"a line onto a balance",
         [&](Books& b) {
             // The turnover is a single amount and fits. It is the balance, an old debit of the
             // same size plus the new one, that overflows.
             b.figures("102", 1, {{}, {}, {}, {}, big, {}});
             b.voucher(1, "2024-01-05", {{"102", big}, {"202", {}, big}}, Books::State::Audited);
         },
         "102"},
    };
    for (const auto& c : cases) {
        Books books;
        chart(books);
        c.prepare(books);
        const Rows before = dump(books.db());
        PostFault fault;
        EXPECT_EQ(Post(books.db(), as(1), &fault), PostResult::Overflow) << c.what;
        EXPECT_EQ(fault.account, QString::fromLatin1(c.account)) << c.what;
        EXPECT_EQ(dump(books.db()), before) << c.what;
    }
    EXPECT_EQ(OverflowMessage(QStringLiteral("102")), QStringLiteral("科目 102 的发生额或余额将超出金额范围，不能过帐！"));
}

// Lines written by another program: a line on a code the chart does not hold would post to
// nothing (or only to some ancestors), and a voucher whose sides differ would unbalance the trial
// balance. Either stops the run, names the voucher, and writes nothing.
TEST(Posting, ALineOffTheChartOrAnUnbalancedVoucherStopsTheRunAndWritesNothing) {
    const struct {
        const char* what;
        std::function<void(engine::Database)> plant;
        PostResult result;
        qint64 voucher;
        const char* account;
    } cases[] = {
        {"a line on a code with no account at all",
         [](engine::Database db) {
             // The two planted lines balance each other, so the code missing from the chart is the
             // only thing wrong with voucher 3.
             rawLine(db, 3, QStringLiteral("999"), 7_yuan, {});
             rawLine(db, 3, QStringLiteral("102"), {}, 7_yuan);
         },
         PostResult::UnknownAccount, 3, "999"},
        {"a line on a deleted sub-account of an account in the chart",
         [](engine::Database db) {
             // Its leading codes 10101 and 101 do exist, so finding some ancestor is not enough:
             // the line's own code has to be in the chart.
             rawLine(db, 2, QStringLiteral("1010199"), 5_yuan, {});
             rawLine(db, 2, QStringLiteral("102"), {}, 5_yuan);
         },
         PostResult::UnknownAccount, 2, "1010199"},
        {"a line without a code", [](engine::Database db) { rawLine(db, 2, QStringLiteral(" "), {}, {}); },
         PostResult::UnknownAccount, 2, ""},
        {"debits above credits", [](engine::Database db) { rawLine(db, 3, QStringLiteral("102"), 7_yuan, {}); },
         PostResult::Unbalanced, 3, ""},
        {"one ten-thousandth apart",
         [](engine::Database db) { rawLine(db, 1, QStringLiteral("201"), {}, 0.0001_yuan); }, PostResult::Unbalanced,
         1, ""},
        {"the lower voucher first", [](engine::Database db) {
             // Voucher 3 has the unknown code and voucher 2 the unequal sides. The answer concerns
             // voucher 2, so faults are reported by voucher number, not by kind or by the order
             // the lines were written.
             rawLine(db, 3, QStringLiteral("999"), {}, {});
             rawLine(db, 2, QStringLiteral("102"), {}, 1_yuan);
         },
         PostResult::Unbalanced, 2, ""},
    };
    for (const auto& c : cases) {
        Books books;
        threeVouchers(books);
        c.plant(books.db());
        const Rows before = dump(books.db());
        PostFault fault;
        EXPECT_EQ(Post(books.db(), as(1), &fault), c.result) << c.what;
        EXPECT_EQ(fault.voucher, c.voucher) << c.what;
        EXPECT_EQ(fault.account, QString::fromLatin1(c.account)) << c.what;
        EXPECT_EQ(dump(books.db()), before) << c.what;
        // Voucher 1 must stay unposted even where the fault lies in a later voucher, since one bad
        // voucher stops the whole run.
        EXPECT_EQ(poster(books.db(), 1), QStringLiteral(" ")) << c.what;
        EXPECT_FALSE(books.db().inTransaction()) << c.what;
    }
    // The fault carries the voucher and then the account. With UnknownAccount an empty account
    // selects a different sentence, saying that the line has no account, while Overflow uses only
    // the account and ignores the voucher.
    EXPECT_EQ(MessageOf(PostResult::UnknownAccount, {3, QStringLiteral("999")}),
              QStringLiteral("凭证 3 的分录科目 999 不在科目表中，不能过帐！"));
    EXPECT_EQ(MessageOf(PostResult::UnknownAccount, {3, QString()}), QStringLiteral("凭证 3 有分录没有科目，不能过帐！"));
    EXPECT_EQ(MessageOf(PostResult::Unbalanced, {3, QString()}), QStringLiteral("凭证 3 借贷不平衡，不能过帐！"));
    EXPECT_EQ(MessageOf(PostResult::Overflow, {0, QStringLiteral("102")}), OverflowMessage(QStringLiteral("102")));
    EXPECT_EQ(MessageOf(PostResult::Posted, {}), QStringLiteral("过帐完成！"));
}

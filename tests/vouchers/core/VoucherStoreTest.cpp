// Vouchers on books: numbering, loading, storing new and changed vouchers, what a save may write
// for whom, the date rule, and whole-or-nothing stores.
#include "accounts/Initialisation.h"
#include "platform/engine/FailureInjection.h"
#include "users/Rights.h"
#include "vouchers/Voucher.h"
#include "vouchers/VoucherBatch.h"

#include "tests/support/Books.h"
#include "tests/support/ControlCharacters.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace testing_support;
using namespace vouchers;

namespace {

// Drives the voucher functions against real book files and judges them by the result they return
// and by the rows then found in jzpz (headers) and pzmx (lines). A test acts as one of these
// operators, stores or changes vouchers built by shown(), and where nothing may be written
// compares a dump taken before with one taken after. The contexts stand in January 2024, the
// period the fixture's books are opened in; tests on another period build their own context, since
// a save compares the operator's period with the stored one.
const Context kMaker{2024, 1, QString::fromUtf8(Books::kMaker), Rights::kVoucherMaker};
// Same role as kMaker under another name, which separates "this role may not do it" from "this
// voucher is not his".
const Context kOtherMaker{2024, 1, QStringLiteral("王芳"), Rights::kVoucherMaker};
const Context kAuditor{2024, 1, QString::fromUtf8(Books::kAuditor), Rights::kVoucherAuditor};
const Context kAdministrator{2024, 1, QString::fromUtf8(Books::kAdministrator), Rights::kAdministrator};

using Rows = std::vector<std::string>;

// The voucher rows: what "the stored vouchers are unchanged" compares.
Rows dump(engine::Database db) {
    // Headers come first, then lines, in one list. Neither query sorts, so a dump is only compared
    // with another dump of the same books; lines stored again in another order count as a
    // difference too.
    Rows out = rowsOf(db, QStringLiteral("select * from jzpz"));
    const Rows lines = rowsOf(db, QStringLiteral("select * from pzmx"));
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

// 101 现金, 102 银行存款, 201 借入款项 and 202 应付帐款 are detail accounts; 104 is a summary
// account over 10401.
void chart(Books& books) {
    // Needed before a voucher can be stored, because a save refuses a line whose account is not in
    // the books. Having 10401 below it is what makes 104 a summary account, which the refusal
    // cases rely on.
    books.account("101", "现金").account("102", "银行存款").account("104", "存货").account("10401", "原材料")
        .account("201", "借入款项").account("202", "应付帐款");
}

QString nameOf(const QString& code) {
    // Must list the same accounts as chart(). A code not listed here gives an empty name, so tests
    // that want a wrong code build their VoucherLine by hand instead of calling debit() or
    // credit().
    static const QHash<QString, QString> names{{"101", "现金"}, {"102", "银行存款"}, {"104", "存货"},
                                               {"10401", "原材料"}, {"201", "借入款项"}, {"202", "应付帐款"}};
    return names.value(code);
}

// The credit side stays at its default, which a save takes as no amount. A negative amount stays
// on the debit side, and an amount of {} gives a line with neither side filled.
VoucherLine debit(const char* code, Money amount, const char* summary = "") {
    return {nameOf(QString::fromLatin1(code)), QString::fromLatin1(code), QString::fromUtf8(summary), amount, {}};
}
VoucherLine credit(const char* code, Money amount, const char* summary = "") {
    return {nameOf(QString::fromLatin1(code)), QString::fromLatin1(code), QString::fromUtf8(summary), {}, amount};
}

// Builds what a window would hold without touching the books. The maker is the name in ctx, so a
// voucher meant for another operator needs that operator passed here as well as to the save.
// Auditor, poster and attachments keep their defaults, and the id is only the number the voucher
// was started with.
Voucher shown(qint64 id, const char* isoDate, QList<VoucherLine> lines, const Context& ctx = kMaker) {
    Voucher v;
    v.id = id;
    v.date = QDate::fromString(QString::fromLatin1(isoDate), Qt::ISODate);
    v.maker = ctx.userName;
    v.lines = std::move(lines);
    return v;
}

// A new voucher stored as the entry window stores it.
SaveResult saveNew(engine::Database db, const Context& ctx, const Voucher& v) { return SaveNewVoucher(db, ctx, v).result; }

// Takes the amount and drops the rest of the parse result, so it is for well-formed texts only.
Money amountOf(const char* text) { return ParseAmountText(QString::fromLatin1(text), kVoucherDecimals).amount; }

// GoogleTest builds a new fixture object for each TEST_F, so a test starts with its own books,
// open in January 2024, with the chart and no vouchers. Tests that loop over cases make separate
// books per case, so that one case's rows or numbers cannot affect the next.
class VoucherStore : public ::testing::Test {
protected:
    VoucherStore() { chart(books); }
    engine::Database db() { return books.db(); }
    Books books{2024, 1};
};

}  // namespace

// --- numbering ------------------------------------------------------------------------------------

TEST_F(VoucherStore, NumbersRunFromOneWithoutGaps) {
    // With no voucher stored the first number is 1. Asking reserves nothing; only storing a
    // voucher moves the number on.
    EXPECT_EQ(NextID(db()), 1);
    // Starting a second new voucher before storing the first gives the same number again.
    EXPECT_EQ(NextID(db()), 1);
    ASSERT_EQ(saveNew(db(), kMaker, shown(1, "2024-01-05", {debit("101", 100_yuan), credit("201", 100_yuan)})),
              SaveResult::Stored);
    EXPECT_EQ(NextID(db()), 2);
    // A new voucher takes the next number, whatever it was started with: no gap is left.
    const SavedNew saved = SaveNewVoucher(db(), kMaker, shown(3, "2024-01-05", {debit("101", 5_yuan), credit("201", 5_yuan)}));
    EXPECT_EQ(saved.result, SaveResult::Stored);
    // Started as 3 while only voucher 1 was stored, it is stored as 2. The caller has to use the
    // id returned and not the one it passed in.
    EXPECT_EQ(saved.id, 2);
    EXPECT_EQ(NextID(db()), 3);
    EXPECT_FALSE(LoadVoucher(db(), 3));
    // A number with no stored voucher has nothing to change.
    EXPECT_EQ(SaveVoucher(db(), kMaker, shown(3, "2024-01-05", {debit("101", 5_yuan), credit("201", 5_yuan)})),
              SaveResult::NothingToStore);
    // The refused save must not have created voucher 3 on the way, or the next number would be 4.
    EXPECT_EQ(NextID(db()), 3);
}

// Two separate reasons for the same result: the maker has the right but no lines, while the
// auditor and the administrator bring a complete, balanced voucher in their own names and lack the
// right.
TEST_F(VoucherStore, NothingStoredForAnEmptyVoucherOrAnOperatorWhoMayNotStartOne) {
    const Rows before = dump(db());
    EXPECT_EQ(saveNew(db(), kMaker, shown(1, "2024-01-05", {})), SaveResult::NothingToStore);
    for (const Context& ctx : {kAuditor, kAdministrator})
        EXPECT_EQ(saveNew(db(), ctx, shown(1, "2024-01-05", {debit("101", 1_yuan), credit("201", 1_yuan)}, ctx)),
                  SaveResult::NothingToStore);
    EXPECT_EQ(dump(db()), before);
    EXPECT_EQ(NextID(db()), 1);
}

// The next number follows from the vouchers stored: with 1 and 2 present it is 3, and once
// initialisation has emptied the books it is 1 again. Initialisation is run with the
// administrator's rights, and Done is asserted first because the last check means nothing
// otherwise.
TEST_F(VoucherStore, NumberingStartsAgainAfterInitialisation) {
    books.voucher(1, "2024-01-05", {{"101", 1_yuan}, {"201", {}, 1_yuan}})
        .voucher(2, "2024-01-06", {{"101", 1_yuan}, {"201", {}, 1_yuan}});
    EXPECT_EQ(NextID(db()), 3);
    ASSERT_EQ(Initialisation::InitialiseAccountSet(db(), Rights::kAdministrator), Initialisation::Verdict::Done);
    EXPECT_EQ(NextID(db()), 1);
}

// --- loading --------------------------------------------------------------------------------------

TEST_F(VoucherStore, LoadsHeaderAndLinesInTheOrderWritten) {
    // The codes are written as 201, 101, 102, so a load that sorted by account would fail. The
    // Posted state fills both the auditor and the poster, and voucher 2 is there so that lines
    // read without regard to the voucher number would show up as more than three.
    books.voucher(1, "2024-01-05", {{"201", {}, 30_yuan, "借款"}, {"101", 10_yuan, {}, "  "}, {"102", 20_yuan, {}, "存"}},
                  Books::State::Posted);
    books.voucher(2, "2024-01-06", {{"101", 1_yuan}, {"201", {}, 1_yuan}});
    const std::optional<Voucher> v = LoadVoucher(db(), 1);
    // Stops the test here, because the optional is dereferenced in every check on the header and
    // lines below.
    ASSERT_TRUE(v);
    EXPECT_EQ(v->id, 1);
    EXPECT_EQ(v->date, QDate(2024, 1, 5));
    EXPECT_EQ(v->maker, QString::fromUtf8(Books::kMaker));
    EXPECT_EQ(v->auditor, QString::fromUtf8(Books::kAuditor));
    EXPECT_EQ(v->poster, QString::fromUtf8(Books::kAdministrator));
    EXPECT_EQ(StateOf(*v), State::Posted);
    ASSERT_EQ(v->lines.size(), 3);
    const char* codes[] = {"201", "101", "102"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v->lines[i].accountCode, QString::fromLatin1(codes[i]));
    EXPECT_EQ(v->lines[0].accountName, QStringLiteral("借入款项"));
    EXPECT_EQ(v->lines[0].summary, QStringLiteral("借款"));
    EXPECT_EQ(v->lines[1].summary, QString());  // the blank text value reads as empty
    EXPECT_EQ(v->lines[0].credit, 30_yuan);
    EXPECT_EQ(v->lines[2].debit, 20_yuan);
    // Neither a number past the last voucher nor 0 finds a voucher; both come back as an empty
    // optional and raise nothing.
    EXPECT_FALSE(LoadVoucher(db(), 3));
    EXPECT_FALSE(LoadVoucher(db(), 0));
}

// --- storing --------------------------------------------------------------------------------------

TEST_F(VoucherStore, NewVoucherStoresHeaderAndLines) {
    // 0.1 + 0.2 against 0.3 balances only if amounts are added exactly; in binary floating point
    // the two sides would differ. The blanks around the summary and the account name are there to
    // be trimmed.
    Voucher v = shown(1, "2024-01-05", {debit("101", amountOf("0.1"), " 收款 "), debit("102", amountOf("0.2")),
                                        credit("201", amountOf("0.3"), "借款")});
    v.attachments = 3;
    v.lines[0].accountName = QStringLiteral(" 现金 ");
    ASSERT_EQ(saveNew(db(), kMaker, v), SaveResult::Stored);
    // An empty text is stored as a single blank, which is why the auditor and the poster of a new
    // voucher read as " " between the bars.
    EXPECT_EQ(rowsOf(db(), "select pz_id, pz_date, pz_zd, pz_sh, pz_jz, pz_fjzs from jzpz"),
              Rows{"1|2024-01-05|许慧敏| | |3"});
    // A missing amount is stored as 0, and the second line's empty summary as one blank. The lines
    // must come back in the order they were entered.
    EXPECT_EQ(rowsOf(db(), "select pz_id, km_id, km_name, pz_zy, jf_je, df_je from pzmx"),
              (Rows{"1|101|现金|收款|0.1|0", "1|102|银行存款| |0.2|0",
                           "1|201|借入款项|借款|0|0.3"}));
}

// Covers both ways a summary reaches the books, the new voucher and the rewritten one, since each
// has to drop the control characters.
TEST(VoucherStoredText, ControlCharactersAreDroppedFromLineSummaries) {
    for (const ControlCharacterCase& c : controlCharacterCases()) {
        SCOPED_TRACE(c.name);
        Books books{2024, 1};
        chart(books);
        Voucher v = shown(1, "2024-01-05", {debit("101", 1_yuan), credit("201", 1_yuan)});
        v.lines[0].summary = c.typed;
        v.lines[1].summary = QStringLiteral("\x1b\r\n");  // nothing left: the blank text value
        ASSERT_EQ(saveNew(books.db(), kMaker, v), SaveResult::Stored);
        // The added tab keeps the typed text different from what was stored, so the save counts as
        // a change and rewrites the lines. The tab itself must not reach the books: the row still
        // equals c.kept.
        v.lines[0].summary = c.typed + QStringLiteral("\t");  // a changed voucher, rewritten
        ASSERT_EQ(SaveVoucher(books.db(), kMaker, v), SaveResult::Stored);
        EXPECT_EQ(rowsOf(books.db(), "select pz_zy from pzmx"), (Rows{c.kept.toStdString(), " "}));
        EXPECT_EQ(LoadVoucher(books.db(), 1)->lines[0].summary, c.kept);
    }
}

// Each refusal is recognised by its result and by the next number: 2 if the voucher was stored,
// still 1 if not.
TEST_F(VoucherStore, ChecksRunBeforeAnythingIsWritten) {
    const Money m = 100_yuan;
    // Most refused cases break one rule only. "both sides" has 200 on each side in total, so the
    // totals agree and only the line check can refuse it; "no amount" balances at 100 without its
    // third line. The last case breaks two rules, 100 against 1 and a line without an amount, and
    // fixes the order: lines are checked before the totals. Red ink balances because -100 equals
    // -100.
    const struct {
        const char* what;
        QList<VoucherLine> lines;
        SaveResult result;
    } cases[] = {
        {"balanced", {debit("101", m), credit("201", m)}, SaveResult::Stored},
        {"0.1 + 0.2 = 0.3", {debit("101", amountOf("0.1")), debit("102", amountOf("0.2")), credit("201", amountOf("0.3"))},
         SaveResult::Stored},
        {"red ink", {debit("101", -m), credit("201", -m)}, SaveResult::Stored},
        {"unbalanced", {debit("101", m), credit("201", 99_yuan)}, SaveResult::Unbalanced},
        {"one side only", {debit("101", m), debit("102", m)}, SaveResult::Unbalanced},
        {"an empty line", {debit("101", m), credit("201", m), VoucherLine{}}, SaveResult::IncompleteLine},
        {"no amount", {debit("101", m), credit("201", m), debit("102", {})}, SaveResult::IncompleteLine},
        {"both sides", {VoucherLine{"现金", "101", {}, m, m}, credit("201", m), debit("102", m)},
         SaveResult::IncompleteLine},
        {"typed name, no code", {VoucherLine{"现金", "", {}, m, {}}, credit("201", m)}, SaveResult::IncompleteLine},
        {"summary account", {debit("104", m), credit("201", m)}, SaveResult::IncompleteLine},
        {"no such account", {VoucherLine{"现金", "109", {}, m, {}}, credit("201", m)}, SaveResult::IncompleteLine},
        {"incomplete before unbalanced", {debit("101", m), credit("201", 1_yuan), debit("102", {})},
         SaveResult::IncompleteLine},
    };
    for (const auto& c : cases) {
        Books fresh;
        chart(fresh);
        // Saved as voucher 1 on a date in the open period by an operator with the right to do so,
        // so that the lines alone decide the result.
        EXPECT_EQ(saveNew(fresh.db(), kMaker, shown(1, "2024-01-05", c.lines)), c.result) << c.what;
        EXPECT_EQ(NextID(fresh.db()), c.result == SaveResult::Stored ? 2 : 1) << c.what;
    }
}

TEST_F(VoucherStore, ATotalBeyondTheRangeIsRaisedBeforeWriting) {
    // One such amount can still be held, but the two debits add up to 1800000000000000, which
    // cannot. The total is also unequal to the credit, yet the overflow must surface as an error
    // and not as Unbalanced, which would be judging by a wrong sum.
    const Money big = ParseAmountText("900000000000000", kVoucherDecimals).amount;
    EXPECT_THROW(saveNew(db(), kMaker, shown(1, "2024-01-05", {debit("101", big), debit("102", big), credit("201", big)})),
                 NumberedError);
    // The error comes before the first write, so number 1 is still free.
    EXPECT_EQ(NextID(db()), 1);
}

TEST_F(VoucherStore, ChangedVoucherHasItsLinesRewritten) {
    // Voucher 2 lies between two others, so a rewrite that reached too far in either direction
    // would show.
    books.voucher(1, "2024-01-05", {{"101", 10_yuan}, {"201", {}, 10_yuan}})
        .voucher(2, "2024-01-06", {{"101", 50_yuan}, {"102", 50_yuan}, {"201", {}, 100_yuan}})
        .voucher(3, "2024-01-07", {{"102", 7_yuan}, {"202", {}, 7_yuan}});
    // Dereferenced without a check because the voucher was stored just above; for an unknown
    // number LoadVoucher returns an empty optional.
    Voucher v = *LoadVoucher(db(), 2);
    // Goes from three lines to two with the credit first. Lines left over from the old version or
    // sorted by account would both be noticed, and 80 against 80 keeps the voucher balanced.
    v.lines = {credit("202", 80_yuan, "货款"), debit("102", 80_yuan)};
    v.date = QDate(2024, 1, 7);
    v.attachments = 2;
    ASSERT_EQ(SaveVoucher(db(), kMaker, v), SaveResult::Stored);
    // The header is updated in place and keeps its number and maker. The date moves from the 6th
    // to the 7th, level with voucher 3, which the date rule allows.
    EXPECT_EQ(rowsOf(db(), "select pz_id, pz_date, pz_zd, pz_sh, pz_jz, pz_fjzs from jzpz where pz_id = 2"),
              Rows{"2|2024-01-07|许慧敏| | |2"});
    EXPECT_EQ(rowsOf(db(), "select km_id, pz_zy, jf_je, df_je from pzmx where pz_id = 2"),
              (Rows{"202|货款|0|80", "102| |80|0"}));
    // The neighbours keep their lines.
    EXPECT_EQ(rowsOf(db(), "select pz_id, km_id from pzmx where pz_id <> 2"),
              (Rows{"1|101", "1|201", "3|102", "3|202"}));
    // A change takes no new number: three vouchers are stored, so the next is still 4.
    EXPECT_EQ(NextID(db()), 4);
}

// Comparing the dumps is not enough here, because deleting the lines and inserting the same ones
// again would leave an equal dump. Counting the writes catches that.
TEST_F(VoucherStore, UnchangedVoucherIsNotWrittenAgain) {
    books.voucher(1, "2024-01-05", {{"101", 10_yuan, {}, "收款"}, {"201", {}, 10_yuan}});
    const Rows before = dump(db());
    Voucher v = *LoadVoucher(db(), 1);
    v.lines[0].summary += QStringLiteral(" ");  // the grid shows stored texts with a blank after them
    // Used only as a counter, with no failure set. It is created after the books are prepared and
    // the voucher loaded, so it sees the writes of the save alone; nothing is passed to the save,
    // the plan works while it is in scope.
    engine::FailurePlan plan;
    EXPECT_EQ(SaveVoucher(db(), kMaker, v), SaveResult::NothingToStore);
    EXPECT_EQ(plan.writesSeen(), 0);
    EXPECT_EQ(dump(db()), before);
}

// What the window shows may be older than the books, and the operator may not be allowed to
// change it: re-saving then writes nothing, so that a posted voucher stays posted exactly once.
TEST_F(VoucherStore, ReSavingWritesOnlyWhatTheOperatorMayChange) {
    // How the window's voucher differs from the stored one, independently of the stored state. An
    // old window is imitated by loading the voucher and taking marks away again.
    enum Shown { AsStored, BeforeAudit, BeforePosting, WithPosterMark, Changed };
    // Every case expects NothingToStore. The stored marks decide and not those shown: a posted
    // voucher displayed without its auditor and poster looks editable to its maker, but the save
    // has to find the marks in the books.
    const struct {
        const char* what;
        Books::State stored;
        Shown shown;
        Context ctx;
    } cases[] = {
        {"posted, re-saved by its maker", Books::State::Posted, AsStored, kMaker},
        {"posted, shown before posting, by the auditor", Books::State::Posted, BeforePosting, kAuditor},
        {"posted, shown before posting, by the maker", Books::State::Posted, BeforePosting, kMaker},
        {"posted, shown before the audit, by its maker", Books::State::Posted, BeforeAudit, kMaker},
        {"posted, changed, by its maker", Books::State::Posted, Changed, kMaker},
        {"posted, by the administrator", Books::State::Posted, AsStored, kAdministrator},
        {"audited, re-saved by the auditor", Books::State::Audited, AsStored, kAuditor},
        {"audited, shown before the audit, changed by its maker", Books::State::Audited, Changed, kMaker},
        {"audited, shown before the audit, by its maker", Books::State::Audited, BeforeAudit, kMaker},
        {"audited, shown with a poster after reverse posting", Books::State::Audited, WithPosterMark, kAdministrator},
        {"audited, shown with a poster, by its maker", Books::State::Audited, WithPosterMark, kMaker},
        {"entered, changed by another maker", Books::State::Entered, Changed, kOtherMaker},
        {"entered, changed by the auditor", Books::State::Entered, Changed, kAuditor},
        {"entered, changed by the administrator", Books::State::Entered, Changed, kAdministrator},
        {"entered, with a poster mark, by the administrator", Books::State::Entered, WithPosterMark, kAdministrator},
    };
    for (const auto& c : cases) {
        Books fresh;
        chart(fresh);
        fresh.voucher(1, "2024-01-05", {{"101", 10_yuan, {}, "收款"}, {"201", {}, 10_yuan}}, c.stored);
        const Rows before = dump(fresh.db());
        Voucher v = *LoadVoucher(fresh.db(), 1);
        // BeforeAudit also clears the poster, since a voucher seen before its audit cannot have
        // been posted either. Changed clears both marks and puts in complete lines that balance at
        // 99, so neither the line check nor the totals can be what refuses it.
        switch (c.shown) {
        case AsStored: break;
        case BeforeAudit: v.auditor.clear(), v.poster.clear(); break;
        case BeforePosting: v.poster.clear(); break;
        case WithPosterMark: v.poster = QString::fromUtf8(Books::kAdministrator); break;
        case Changed: v.auditor.clear(), v.poster.clear(), v.lines = {debit("102", 99_yuan), credit("202", 99_yuan)}; break;
        }
        EXPECT_EQ(SaveVoucher(fresh.db(), c.ctx, v), SaveResult::NothingToStore) << c.what;
        EXPECT_EQ(dump(fresh.db()), before) << c.what;
    }
}

// --- audit ----------------------------------------------------------------------------------------

TEST_F(VoucherStore, AnAuditWritesTheAuditorAlone) {
    books.voucher(1, "2024-01-05", {{"101", 10_yuan}, {"201", {}, 10_yuan}});
    const Rows linesBefore = rowsOf(db(), "select * from pzmx");
    Voucher v = *LoadVoucher(db(), 1);
    // The verdict is asked for while the auditor is still blank, as the signature is only entered
    // on the next line.
    ASSERT_EQ(CheckAudit(kAuditor, v), AuditVerdict::Ok);
    v.auditor = kAuditor.userName;
    // Whatever else the window holds is not the auditor's to change.
    v.lines = {debit("102", 1_yuan), credit("202", 1_yuan)};
    v.date = QDate(2024, 1, 20);
    v.poster = QStringLiteral("某人");
    ASSERT_EQ(SaveVoucher(db(), kAuditor, v), SaveResult::Stored);
    // Only pz_sh has changed: the date is still the 5th and the poster still blank, although the
    // window held the 20th and a name.
    EXPECT_EQ(rowsOf(db(), "select pz_id, pz_date, pz_zd, pz_sh, pz_jz from jzpz"),
              Rows{"1|2024-01-05|许慧敏|邓立新| "});
    EXPECT_EQ(rowsOf(db(), "select * from pzmx"), linesBefore);
    EXPECT_EQ(StateOf(*LoadVoucher(db(), 1)), State::Audited);
    // Stored once; the next save of the same window has nothing left to store.
    EXPECT_EQ(SaveVoucher(db(), kAuditor, v), SaveResult::NothingToStore);
    // The maker can no longer change it.
    EXPECT_FALSE(CanEdit(kMaker, *LoadVoucher(db(), 1)));
}

TEST_F(VoucherStore, AnAuditIsStoredOnlyForWhomCheckAuditAllows) {
    // In the first case the operator may audit but signs with someone else's name. In the second
    // the name is his own and so is the voucher. The third has the right name without the
    // auditor's role. In the fourth the voucher already carries another auditor's name, which a
    // late signature must not replace.
    const struct {
        const char* what;
        Context ctx;
        const char* shownAuditor;
        Books::State stored;
    } cases[] = {
        {"another name than the operator's", kAuditor, "王芳", Books::State::Entered},
        {"the maker as auditor", Context{2024, 1, QString::fromUtf8(Books::kMaker), Rights::kVoucherAuditor},
         Books::kMaker, Books::State::Entered},
        {"a maker's audit", kOtherMaker, "王芳", Books::State::Entered},
        {"audited since it was shown", Context{2024, 1, QStringLiteral("王芳"), Rights::kVoucherAuditor}, "王芳",
         Books::State::Audited},
    };
    for (const auto& c : cases) {
        Books fresh;
        chart(fresh);
        fresh.voucher(1, "2024-01-05", {{"101", 10_yuan}, {"201", {}, 10_yuan}}, c.stored);
        const Rows before = dump(fresh.db());
        Voucher v = *LoadVoucher(fresh.db(), 1);
        // Put in after loading, so the window shows a signature the books do not have.
        v.auditor = QString::fromUtf8(c.shownAuditor);
        EXPECT_EQ(SaveVoucher(fresh.db(), c.ctx, v), SaveResult::NothingToStore) << c.what;
        EXPECT_EQ(dump(fresh.db()), before) << c.what;
    }
}

// --- the date rule --------------------------------------------------------------------------------

TEST(VoucherDate, InTheOpenPeriodAndInNumberOrder) {
    // The neighbours are compared by period and not by day: voucher 4 may move to 15 March
    // although voucher 3 is dated the 20th. Voucher 5 may not move into March, because voucher 4
    // before it is in April. A date must also lie in the open period itself, which is why 30 April
    // is refused for voucher 4.
    const struct {
        const char* what;
        qint64 id;
        const char* date;
        bool allowed;
    } cases[] = {
        {"another year", 3, "2023-03-05", false},
        {"the next year", 3, "2025-03-05", false},
        {"before the open period", 1, "2024-02-29", false},
        {"first day of the open period", 1, "2024-03-01", true},
        {"last day of the open period", 3, "2024-03-31", true},
        {"a later period of the year", 1, "2024-04-01", false},
        {"a later period, between vouchers of it", 4, "2024-04-30", false},
        {"a voucher of a later period moved into the open one", 4, "2024-03-15", true},
        {"after the previous voucher's period", 5, "2024-03-31", false},
        {"a new voucher after one of a later period", 6, "2024-03-31", false},
        {"no date", 3, "", false},
    };
    // Open period 3, as a reverse closing leaves it: 1 to 3 in March, 4 in April, 5 in May.
    Books books(2024, 3, 1);
    chart(books);
    books.voucher(1, "2024-03-10", {{"101", 1_yuan}, {"201", {}, 1_yuan}})
        .voucher(2, "2024-03-15", {{"101", 1_yuan}, {"201", {}, 1_yuan}})
        .voucher(3, "2024-03-20", {{"101", 1_yuan}, {"201", {}, 1_yuan}})
        .voucher(4, "2024-04-05", {{"101", 1_yuan}, {"201", {}, 1_yuan}})
        .voucher(5, "2024-05-06", {{"101", 1_yuan}, {"201", {}, 1_yuan}});
    // kMaker itself stands in period 1, so the same operator is placed in period 3 here.
    const Context ctx{2024, 3, kMaker.userName, kMaker.role};
    for (const auto& c : cases)
        EXPECT_EQ(IsDateAllowed(books.db(), ctx, c.id, QDate::fromString(QString::fromLatin1(c.date), Qt::ISODate)),
                  c.allowed)
            << c.what;
}

// With no vouchers there are no neighbours to compare with, and the open period alone sets the
// limits: 1 and 31 March are allowed, while 29 February, 31 December and the next year are not.
TEST(VoucherDate, FirstVoucherOfTheBooks) {
    Books books(2024, 3, 1);
    const Context ctx{2024, 3, kMaker.userName, kMaker.role};
    EXPECT_TRUE(IsDateAllowed(books.db(), ctx, 1, QDate(2024, 3, 1)));
    EXPECT_TRUE(IsDateAllowed(books.db(), ctx, 1, QDate(2024, 3, 31)));
    EXPECT_FALSE(IsDateAllowed(books.db(), ctx, 1, QDate(2024, 12, 31)));
    EXPECT_FALSE(IsDateAllowed(books.db(), ctx, 1, QDate(2024, 2, 29)));
    EXPECT_FALSE(IsDateAllowed(books.db(), ctx, 1, QDate(2025, 1, 1)));
}

TEST(VoucherDate, SaveRefusesADateOutsideTheRuleAndWritesNothing) {
    Books books(2024, 3, 1);
    chart(books);
    books.voucher(1, "2024-03-10", {{"101", 1_yuan}, {"201", {}, 1_yuan}})
        .voucher(2, "2024-03-11", {{"101", 1_yuan}, {"201", {}, 1_yuan}});
    const Context ctx{2024, 3, kMaker.userName, kMaker.role};
    const Rows before = dump(books.db());
    // Both the change and the new voucher below have complete, balanced lines, which leaves the
    // date as the only reason to refuse them.
    Voucher v = *LoadVoucher(books.db(), 1);
    v.date = QDate(2024, 4, 1);
    EXPECT_EQ(SaveVoucher(books.db(), ctx, v), SaveResult::DateNotAllowed);
    EXPECT_EQ(saveNew(books.db(), ctx, shown(3, "2024-02-28", {debit("101", 1_yuan), credit("201", 1_yuan)})),
              SaveResult::DateNotAllowed);
    EXPECT_EQ(dump(books.db()), before);
}

// The date rule takes the period as stored: a program still showing March after another closed it
// stores nothing, new or changed, and says the books moved on.
TEST(VoucherDate, SaveOnBooksThatMovedOnWritesNothing) {
    Books books(2024, 3, 1);
    chart(books);
    books.voucher(1, "2024-03-10", {{"101", 1_yuan}, {"201", {}, 1_yuan}});
    // Imitates another program closing March: the stored period becomes 4 while the operator's
    // context below still says 3.
    books.db().execute(QStringLiteral("update Status set Month = '4'"));
    const Context march{2024, 3, kMaker.userName, kMaker.role};
    const Rows before = dump(books.db());
    Voucher changed = *LoadVoucher(books.db(), 1);
    // A real change is needed, because an unchanged voucher would return NothingToStore and prove
    // nothing about the period.
    changed.lines[0].summary = QStringLiteral("改");
    // PeriodMoved and not DateNotAllowed: for the period this operator still shows, 10 March is a
    // valid date, so the message has to be about the books and not about the date. The new voucher
    // and the batch below must answer the same way.
    EXPECT_EQ(SaveVoucher(books.db(), march, changed), SaveResult::PeriodMoved);
    EXPECT_EQ(saveNew(books.db(), march, shown(2, "2024-03-12", {debit("101", 1_yuan), credit("201", 1_yuan)})),
              SaveResult::PeriodMoved);
    EXPECT_EQ(StoreNewVouchers(books.db(), march, {shown(2, "2024-03-12", {debit("101", 1_yuan), credit("201", 1_yuan)})})
                  .result,
              SaveResult::PeriodMoved);
    EXPECT_EQ(dump(books.db()), before);
    // With the context brought up to date the same number 2 can be stored, so the refused attempts
    // used up nothing.
    const Context april{2024, 4, kMaker.userName, kMaker.role};
    EXPECT_EQ(saveNew(books.db(), april, shown(2, "2024-04-12", {debit("101", 1_yuan), credit("201", 1_yuan)})),
              SaveResult::Stored);
}

TEST(VoucherDate, TheDateOfferedIsTodayOrTheLastVouchersOrTheFirstDayOfTheOpenPeriod) {
    // Today is preferred if it lies in the open period, then the last voucher's date if that does,
    // then the first day of the period. If the last voucher is already in a later period, as on 5
    // April with March open, no date in March can follow it and none is offered, even though today
    // would fit.
    const struct {
        const char* what;
        const char* lastDate;  // of voucher 1; none when empty
        const char* today;
        const char* offered;   // empty: no date is allowed
    } cases[] = {
        {"today in the open period", "2024-03-10", "2024-03-20", "2024-03-20"},
        {"March keyed in May", "2024-03-10", "2024-05-20", "2024-03-10"},
        {"today in another year", "2024-03-10", "2025-01-02", "2024-03-10"},
        {"no voucher yet", "", "2024-05-20", "2024-03-01"},
        {"the last voucher of a closed period", "2024-02-27", "2024-05-20", "2024-03-01"},
        {"the last voucher of a later period", "2024-04-05", "2024-03-20", ""},
    };
    for (const auto& c : cases) {
        Books books(2024, 3, 1);
        chart(books);
        // Tests the first character, so an empty text means that no voucher is stored and the new
        // one is number 1 and not 2.
        if (*c.lastDate)
            books.voucher(1, c.lastDate, {{"101", 1_yuan}, {"201", {}, 1_yuan}});
        const qint64 id = *c.lastDate ? 2 : 1;
        const Context ctx{2024, 3, kMaker.userName, kMaker.role};
        // An empty text parses to an invalid QDate, which is also what DefaultDate returns when no
        // date is allowed.
        EXPECT_EQ(DefaultDate(books.db(), ctx, id, QDate::fromString(QString::fromLatin1(c.today), Qt::ISODate)),
                  QDate::fromString(QString::fromLatin1(c.offered), Qt::ISODate))
            << c.what;
    }
}

// --- whole or nothing -----------------------------------------------------------------------------

namespace {

// Runs `save` on fresh books once to count its writes, then once more for each write and for the
// commit with that step failing: each failure raises and leaves the stored vouchers as they were.
void expectWholeOrNothing(const std::function<void(Books&)>& prepare, const std::function<void(engine::Database)>& save) {
    // The count is only valid for the later runs if prepare and save do the same work each time,
    // so neither may depend on anything outside the books it is given.
    int writes = 0;
    {
        Books books;
        chart(books);
        prepare(books);
        // Created after prepare, here and in the loop below, so that the writes that set up the
        // books are neither counted nor made to fail.
        engine::FailurePlan plan;
        save(books.db());
        writes = plan.writesSeen();
    }
    // With no writes counted the loop would test the commit alone and say nothing about a store
    // that stopped half way.
    ASSERT_GT(writes, 0);
    // Step 0 is the commit and steps 1 to writes are the single writes, so a save with 4 writes is
    // run 5 times, on new books each time.
    for (int n = 0; n <= writes; ++n) {
        Books books;
        chart(books);
        prepare(books);
        const Rows before = dump(books.db());
        engine::FailurePlan plan;
        if (n == 0)
            plan.failCommit();
        else
            plan.failWrite(n);
        // The error must leave the save. Had it been swallowed, the ASSERT_EQ inside the callers'
        // lambdas could only report a wrong result and not a missing error.
        EXPECT_THROW(save(books.db()), NumberedError) << (n == 0 ? "commit" : "write ") << n;
        // Shows that the planned failure is what raised the error; another error before that step
        // would satisfy the check above as well.
        EXPECT_TRUE(plan.fired()) << n;
        // A rollback has to have ended the transaction. It is checked before the dump, because
        // rows read inside an open transaction would not show what the books finally keep.
        EXPECT_FALSE(books.db().inTransaction()) << n;
        EXPECT_EQ(dump(books.db()), before) << (n == 0 ? "commit" : "write ") << n;
    }
}

// Voucher 2 is the one the failure tests change or audit, with a neighbour on each side. The next
// free number is 4, which the tests for new vouchers build on.
void threeVouchers(Books& books) {
    books.voucher(1, "2024-01-05", {{"101", 10_yuan}, {"201", {}, 10_yuan}})
        .voucher(2, "2024-01-06", {{"101", 50_yuan}, {"102", 50_yuan}, {"201", {}, 100_yuan}})
        .voucher(3, "2024-01-07", {{"102", 7_yuan}, {"202", {}, 7_yuan}});
}

}  // namespace

TEST(VoucherStoreFailure, NewVoucher) {
    expectWholeOrNothing(threeVouchers, [](engine::Database db) {
        ASSERT_EQ(saveNew(db, kMaker, shown(4, "2024-01-08", {debit("101", 3_yuan), debit("102", 4_yuan), credit("201", 7_yuan)})),
                  SaveResult::Stored);
    });
}

TEST(VoucherStoreFailure, ChangedVoucher) {
    expectWholeOrNothing(threeVouchers, [](engine::Database db) {
        Voucher v = *LoadVoucher(db, 2);
        // Lines and attachments both change, so the failing step can fall between the lines and
        // the header, where a save without a transaction would leave the two out of step.
        v.lines = {debit("101", 3_yuan), debit("102", 4_yuan), credit("201", 7_yuan)};
        v.attachments = 5;
        ASSERT_EQ(SaveVoucher(db, kMaker, v), SaveResult::Stored);
    });
}

TEST(VoucherStoreFailure, Audit) {
    expectWholeOrNothing(threeVouchers, [](engine::Database db) {
        // Loaded inside the lambda because each run gets new books; the reading adds nothing to
        // the count of writes.
        Voucher v = *LoadVoucher(db, 2);
        v.auditor = kAuditor.userName;
        ASSERT_EQ(SaveVoucher(db, kAuditor, v), SaveResult::Stored);
    });
}

// --- many at once ---------------------------------------------------------------------------------

TEST_F(VoucherStore, ManyNewVouchersAreStoredTogether) {
    books.voucher(1, "2024-01-05", {{"101", 10_yuan}, {"201", {}, 10_yuan}});
    // A batch is built with its numbers already in sequence after the last stored voucher, here 2
    // and 3 after 1. Unlike SaveNewVoucher, it does not renumber a voucher that is out of step.
    const QList<Voucher> batch{shown(2, "2024-01-06", {debit("101", 1_yuan), credit("201", 1_yuan)}),
                               shown(3, "2024-01-31", {debit("102", 2_yuan, "存"), credit("202", 2_yuan)})};
    const BatchStore r = StoreNewVouchers(db(), kMaker, batch);
    EXPECT_EQ(r.result, SaveResult::Stored);
    EXPECT_EQ(NextID(db()), 4);
    EXPECT_EQ(rowsOf(db(), "select pz_id, pz_date, pz_zd, pz_sh, pz_jz from jzpz where pz_id > 1"),
              (Rows{"2|2024-01-06|许慧敏| | ", "3|2024-01-31|许慧敏| | "}));
    EXPECT_EQ(rowsOf(db(), "select pz_id, km_id, pz_zy from pzmx where pz_id = 3"),
              (Rows{"3|102|存", "3|202| "}));
}

TEST_F(VoucherStore, ARefusedVoucherStoresNoneOfTheBatch) {
    books.voucher(1, "2024-01-05", {{"101", 10_yuan}, {"201", {}, 10_yuan}});
    const Voucher ok = shown(2, "2024-01-06", {debit("101", 1_yuan), credit("201", 1_yuan)});
    // The first voucher of the batch is always valid, so a store that wrote one voucher after the
    // other would leave voucher 2 behind. "out of sequence" passes 4 where 3 is due.
    const struct {
        const char* what;
        Voucher second;
        SaveResult result;
    } cases[] = {
        {"out of sequence", shown(4, "2024-01-06", {debit("101", 1_yuan), credit("201", 1_yuan)}), SaveResult::NothingToStore},
        {"no lines", shown(3, "2024-01-06", {}), SaveResult::NothingToStore},
        {"unbalanced", shown(3, "2024-01-06", {debit("101", 1_yuan), credit("201", 2_yuan)}), SaveResult::Unbalanced},
        {"summary account", shown(3, "2024-01-06", {debit("104", 1_yuan), credit("201", 1_yuan)}), SaveResult::IncompleteLine},
        {"a later period", shown(3, "2024-02-06", {debit("101", 1_yuan), credit("201", 1_yuan)}), SaveResult::DateNotAllowed},
        {"another year", shown(3, "2025-01-06", {debit("101", 1_yuan), credit("201", 1_yuan)}), SaveResult::DateNotAllowed},
    };
    const Rows before = dump(db());
    for (const auto& c : cases) {
        const BatchStore r = StoreNewVouchers(db(), kMaker, {ok, c.second});
        EXPECT_EQ(r.result, c.result) << c.what;
        // The position counts from 0, so 1 names the second voucher.
        EXPECT_EQ(r.refused, 1) << c.what;
        EXPECT_EQ(dump(db()), before) << c.what;
    }
    // The same voucher that is valid for the maker is refused here for the operator's role alone.
    EXPECT_EQ(StoreNewVouchers(db(), kAuditor, {ok}).result, SaveResult::NothingToStore);
    EXPECT_EQ(dump(db()), before);
    // The first voucher against the one stored before it, of a later period.
    db().execute("update jzpz set pz_date = '2024-02-05' where pz_id = 1");
    // Voucher 1 now lies in February, so voucher 2 dated 6 January would go back a period. The
    // rule therefore has to look at the stored neighbour and not just at the vouchers within the
    // batch.
    EXPECT_EQ(StoreNewVouchers(db(), kMaker, {ok}).result, SaveResult::DateNotAllowed);
}

TEST_F(VoucherStore, ARunOfVouchersIsAuditedUnderTheAuditRules) {
    threeVouchers(books);
    // Already audited by kAuditor, so the run has to pass over it and leave its mark alone.
    books.voucher(4, "2024-01-08", {{"101", 1_yuan}, {"201", {}, 1_yuan}}, Books::State::Audited);
    db().execute("update jzpz set pz_zd = ? where pz_id = 2", {kAuditor.userName});  // his own
    books.voucher(5, "2024-01-09", {{"101", 1_yuan}, {"201", {}, 1_yuan}});
    books.voucher(6, "2024-01-10", {{"101", 1_yuan}, {"201", {}, 1_yuan}});

    const Rows before = dump(db());
    const Rows lines = rowsOf(db(), "select * from pzmx");
    // A wrong role refuses the whole run with one verdict, whereas a single voucher that cannot be
    // audited is only skipped.
    EXPECT_EQ(AuditVouchers(db(), kMaker, 1, 6).verdict, AuditVerdict::NotAuditor);
    EXPECT_EQ(dump(db()), before);

    const Context auditor{2024, 1, QStringLiteral("王芳"), Rights::kVoucherAuditor};
    const Context own{2024, 1, kAuditor.userName, Rights::kVoucherAuditor};
    // The range includes both ends: voucher 5 is audited, and 6, which lies outside it, keeps its
    // blank auditor.
    const BatchAudit r = AuditVouchers(db(), own, 1, 5);
    EXPECT_EQ(r.verdict, AuditVerdict::Ok);
    EXPECT_EQ(r.audited, 3);  // 1, 3, 5
    EXPECT_EQ(r.skipped, 2);  // 2 his own, 4 audited
    EXPECT_EQ(rowsOf(db(), "select pz_id, pz_sh from jzpz"),
              (Rows{"1|邓立新", "2| ", "3|邓立新", "4|邓立新", "5|邓立新", "6| "}));
    EXPECT_EQ(rowsOf(db(), "select * from pzmx"), lines);
    // The second auditor did not make voucher 2, so he may audit it. With 6 that makes two; the
    // other four already have an auditor and are skipped.
    EXPECT_EQ(AuditVouchers(db(), auditor, 1, 6).audited, 2);  // 2 and 6
    EXPECT_EQ(rowsOf(db(), "select pz_sh from jzpz where pz_id in (2, 6)"), (Rows{"王芳", "王芳"}));
}

TEST(VoucherStoreFailure, ManyAtOnce) {
    expectWholeOrNothing(threeVouchers, [](engine::Database db) {
        ASSERT_EQ(StoreNewVouchers(db, kMaker,
                                   {shown(4, "2024-01-08", {debit("101", 3_yuan), credit("201", 3_yuan)}),
                                    shown(5, "2024-01-09", {debit("102", 4_yuan), credit("202", 4_yuan)})})
                      .result,
                  SaveResult::Stored);
    });
    // A run of audits is whole or nothing as well: a failure at the last voucher must take back
    // the marks on those before it. Voucher 2 is given another maker so that the run covers more
    // than one maker's vouchers.
    expectWholeOrNothing(
        [](Books& books) {
            threeVouchers(books);
            books.db().execute("update jzpz set pz_zd = '王芳' where pz_id = 2");
        },
        [](engine::Database db) { ASSERT_EQ(AuditVouchers(db, kAuditor, 1, 3).audited, 3); });
}

// --- two programs on one file -------------------------------------------------------------------

// Each program holds the books only for one step at a time, so two of them take turns on the file:
// both start voucher 3, then each stores its own. The second must not replace the first.
TEST_F(VoucherStore, TwoProgramsStartingTheSameNumberBothKeepTheirVoucher) {
    // The second program is run once under the same name as the first and once under another. With
    // the same name the rights would allow the later voucher to replace the earlier one, so only
    // the numbering keeps them apart.
    for (const Context& second : {kMaker, kOtherMaker}) {
        SCOPED_TRACE(second.userName.toStdString());
        Books books{2024, 1};
        chart(books);
        books.voucher(1, "2024-01-05", {{"101", 10_yuan}, {"201", {}, 10_yuan}})
            .voucher(2, "2024-01-06", {{"101", 10_yuan}, {"201", {}, 10_yuan}});
        const qint64 startedByFirst = NextID(books.db());
        // Closing and reopening hands the file to the other program. Both numbers are read before
        // either voucher is stored, which is why both are 3.
        books.close();
        books.reopen();
        const qint64 startedBySecond = NextID(books.db());
        ASSERT_EQ(startedByFirst, 3);
        ASSERT_EQ(startedBySecond, 3);
        books.close();
        books.reopen();
        // Account, amount and date differ from those of the second voucher, so the rows at the end
        // show which one is stored under which number.
        const SavedNew first = SaveNewVoucher(
            books.db(), kMaker, shown(startedByFirst, "2024-01-07", {debit("101", 111_yuan), credit("201", 111_yuan)}));
        EXPECT_EQ(first.result, SaveResult::Stored);
        EXPECT_EQ(first.id, 3);
        books.close();
        books.reopen();
        const SavedNew other = SaveNewVoucher(
            books.db(), second,
            shown(startedBySecond, "2024-01-08", {debit("102", 222_yuan), credit("202", 222_yuan)}, second));
        EXPECT_EQ(other.result, SaveResult::Stored);
        // Started as 3 and stored as 4, because the number is determined again when the voucher is
        // saved.
        EXPECT_EQ(other.id, 4);
        EXPECT_EQ(rowsOf(books.db(), "select pz_id, pz_date, pz_zd from jzpz where pz_id > 2"),
                  (Rows{"3|2024-01-07|许慧敏", "4|2024-01-08|" + second.userName.toStdString()}));
        EXPECT_EQ(rowsOf(books.db(), "select pz_id, km_id, jf_je, df_je from pzmx where pz_id > 2"),
                  (Rows{"3|101|111|0", "3|201|0|111", "4|102|222|0", "4|202|0|222"}));
    }
}

// The date rule goes by the number the new voucher takes: its neighbour is the voucher stored
// meanwhile, not the one before the number it was started with.
TEST_F(VoucherStore, ANewVoucherIsCheckedUnderTheNumberItTakes) {
    books.voucher(1, "2024-01-05", {{"101", 10_yuan}, {"201", {}, 10_yuan}});
    // Stored meanwhile as voucher 2, by a program whose books stood in February.
    books.voucher(2, "2024-02-03", {{"101", 10_yuan}, {"201", {}, 10_yuan}});
    const Rows before = dump(db());
    const SavedNew saved = SaveNewVoucher(db(), kMaker, shown(2, "2024-01-07", {debit("101", 1_yuan), credit("201", 1_yuan)}));
    // Checked as number 2 the date would pass, since voucher 1 is also in January. It takes number
    // 3, however, and 7 January cannot follow voucher 2 of 3 February.
    EXPECT_EQ(saved.result, SaveResult::DateNotAllowed);
    EXPECT_EQ(dump(db()), before);
}

TEST(VoucherStoreMessages, ANumberTakenMeanwhileIsNamedWithTheOneStored) {
    // The first argument is the number the voucher was started with, the second the one it was
    // stored under; the message has to name both in that order.
    EXPECT_EQ(NumberTakenMessage(3, 4), "凭证号 3 已被占用，本凭证已保存为第 4 号凭证。");
}

// --- books another program left behind ----------------------------------------------------------

// A header deleted with its lines left in pzmx: the voucher that takes the number next must not
// take those lines over, and a voucher rewritten beside them neither adopts nor drops them.
TEST_F(VoucherStore, ANewVoucherNeverTakesOverLinesLeftUnderItsNumber) {
    // Numbered for books that hold headers 1 and 2, so they are in sequence whichever of the two
    // numbers has stray lines.
    const Voucher three = shown(3, "2024-01-08", {debit("102", 2_yuan), credit("202", 2_yuan)});
    const Voucher four = shown(4, "2024-01-09", {debit("101", 3_yuan), credit("201", 3_yuan)});
    const struct {
        const char* what;
        qint64 strayUnder;
        // Counted from 0: with stray lines under 3 the first voucher is refused, with lines under
        // 4 the second. In the latter case voucher three is valid by itself but must not be stored
        // either.
        qsizetype refused;  // in the batch {three, four}
    } cases[] = {
        {"lines under the number a new voucher takes", 3, 0},
        {"lines under the second number of a batch", 4, 1},
    };
    for (const auto& c : cases) {
        Books books{2024, 1};
        chart(books);
        books.voucher(1, "2024-01-05", {{"101", 10_yuan}, {"201", {}, 10_yuan}})
            .voucher(2, "2024-01-06", {{"101", 10_yuan}, {"201", {}, 10_yuan}})
            .voucher(int(c.strayUnder), "2024-01-07", {{"102", 7_yuan}, {"202", {}, 7_yuan}});
        // Only the header goes. The next number follows the headers, so the number with the stray
        // lines is given out again.
        books.db().execute("delete from jzpz where pz_id = ?", {c.strayUnder});
        const Rows before = dump(books.db());
        // Left out for number 4, where voucher three would be stored under the free number 3 and
        // change the books the batch is tested on.
        if (c.strayUnder == 3) {
            const SavedNew saved = SaveNewVoucher(books.db(), kMaker, three);
            EXPECT_EQ(saved.result, SaveResult::NumberHasLines) << c.what;
            // The id is filled in although nothing was stored, as it names the number that has the
            // lines.
            EXPECT_EQ(saved.id, 3) << c.what;
            EXPECT_EQ(dump(books.db()), before) << c.what;
        }
        const BatchStore batch = StoreNewVouchers(books.db(), kMaker, {three, four});
        EXPECT_EQ(batch.result, SaveResult::NumberHasLines) << c.what;
        EXPECT_EQ(batch.refused, c.refused) << c.what;
        EXPECT_EQ(dump(books.db()), before) << c.what;

        // Rewriting voucher 2 replaces its own lines only.
        ASSERT_EQ(SaveVoucher(books.db(), kMaker, shown(2, "2024-01-06", {debit("102", 5_yuan), credit("201", 5_yuan)})),
                  SaveResult::Stored)
            << c.what;
        // Sorted by number because the rewritten lines of voucher 2 may otherwise be returned
        // after the stray ones.
        EXPECT_EQ(rowsOf(books.db(), "select pz_id, km_id, jf_je, df_je from pzmx where pz_id >= 2 order by pz_id"),
                  (Rows{"2|102|5|0", "2|201|0|5", std::to_string(c.strayUnder) + "|102|7|0",
                        std::to_string(c.strayUnder) + "|202|0|7"}))
            << c.what;
    }
    EXPECT_EQ(StrayLinesMessage(5), "凭证号 5 下已有分录，不能保存新凭证，请检查帐套数据！");
}

// Voucher numbers are long integers in the books' format: the next number never wraps, and past
// the largest one a new voucher is refused with nothing written.
TEST(VoucherNumbers, NeverPassTheLargestLongInteger) {
    // 2^31 - 1, kept in a qint64 so that the sums below can go past it without wrapping.
    const qint64 kLargest = 2147483647;
    // From kLargest - 2 a batch of two takes the last two numbers. From kLargest - 1 only one
    // number is left, so the batch stores nothing, but a single new voucher still fits. From
    // kLargest on there is none. The last case starts where adding 1 would overflow even a qint64.
    const struct {
        const char* what;
        qint64 last;            // the highest number stored
        qsizetype batchStored;  // of a batch of two: how many a batch may take (2: all)
    } cases[] = {
        {"two below the largest", kLargest - 2, 2},
        {"one below the largest", kLargest - 1, 1},
        {"the largest", kLargest, 0},
        {"beyond it, written by another program", std::numeric_limits<qint64>::max(), 0},
    };
    for (const auto& c : cases) {
        Books books{2024, 1};
        chart(books);
        // Written directly as a header without lines, since only the number matters here.
        books.db().execute("insert into jzpz (pz_id, pz_date, pz_zd, pz_sh, pz_jz, pz_fjzs) "
                           "values (?, '2024-01-05', '许慧敏', ' ', ' ', 0)",
                           {c.last});
        const qint64 next = NextID(books.db());
        EXPECT_GT(next, 0) << c.what;
        // At most one past the largest number, even when the stored one is far beyond it. This
        // also keeps next + 1 below from overflowing.
        EXPECT_LE(next, kLargest + 1) << c.what;
        const Rows before = dump(books.db());
        const Voucher a = shown(next, "2024-01-06", {debit("101", 1_yuan), credit("201", 1_yuan)});
        const Voucher b = shown(next + 1, "2024-01-07", {debit("102", 2_yuan), credit("202", 2_yuan)});
        const BatchStore batch = StoreNewVouchers(books.db(), kMaker, {a, b});
        if (c.batchStored == 2) {
            EXPECT_EQ(batch.result, SaveResult::Stored) << c.what;
        } else {
            EXPECT_EQ(batch.result, SaveResult::NoNumberLeft) << c.what;
            // The count of vouchers that fit is also the position, from 0, of the first that does
            // not: if one fits, the refused one is number 1 in the batch.
            EXPECT_EQ(batch.refused, c.batchStored) << c.what;
            EXPECT_EQ(dump(books.db()), before) << c.what;
        }
        // The batch has used the last two numbers in this case, so voucher a, which is stored
        // already, is not tried again.
        if (c.batchStored == 2)
            continue;
        // Takes the last number if one is left. If none is, this save is refused already, and the
        // one below checks that result.
        const SavedNew saved = SaveNewVoucher(books.db(), kMaker, a);
        if (c.batchStored == 1) {
            EXPECT_EQ(saved.result, SaveResult::Stored) << c.what;
            EXPECT_EQ(saved.id, kLargest) << c.what;
        }
        // Now, or after that last one, no number is left.
        const Rows full = dump(books.db());
        EXPECT_EQ(SaveNewVoucher(books.db(), kMaker, a).result, SaveResult::NoNumberLeft) << c.what;
        EXPECT_EQ(dump(books.db()), full) << c.what;
        // Only the row inserted above may lie outside the valid range: one row in the case beyond
        // the largest number, none in the others.
        EXPECT_EQ(rowsOf(books.db(), "select count(*) from jzpz where pz_id < 1 or pz_id > 2147483647"),
                  (Rows{c.last > kLargest ? "1" : "0"}))
            << c.what;
    }
    EXPECT_EQ(kNoNumberLeft, "凭证编号已达到最大值 2147483647，不能再增加凭证！");
}

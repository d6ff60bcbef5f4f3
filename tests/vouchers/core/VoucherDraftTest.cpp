// The voucher being edited, without a window: totals and capitals of its own lines, amounts as
// typed or left, the two-line minimum, accounts typed or picked, the operator's rights applied at
// once, navigation bounds, audit, and which typed changes there are.
#include "app/modFunction.h"
#include "users/Rights.h"
#include "vouchers/EntryRules.h"
#include "vouchers/VoucherDraft.h"

#include "tests/support/Books.h"

#include <functional>
#include <gtest/gtest.h>

using namespace testing_support;
using namespace vouchers;

namespace {

// The four operators differ in name and role alone. The first one's name is the default maker in
// stored(), so that voucher counts as theirs; the second has the same role under another name, so
// a refusal there comes from the name.
const Context kMaker{2024, 1, QStringLiteral("许慧敏"), Rights::kVoucherMaker};
const Context kOtherMaker{2024, 1, QStringLiteral("王芳"), Rights::kVoucherMaker};
const Context kAuditor{2024, 1, QStringLiteral("邓立新"), Rights::kVoucherAuditor};
const Context kAdministrator{2024, 1, QStringLiteral("何文涛"), Rights::kAdministrator};

// Both lines carry 4000, so the voucher balances, and the empty auditor and poster leave it open.
// Tests below rely on these values: an edit meant as a change has to differ from 4000, 5 January
// and 2 attachments.
Voucher stored(qint64 id, const char* maker = "许慧敏", const char* auditor = "", const char* poster = "") {
    Voucher v;
    v.id = id;
    v.date = QDate(2024, 1, 5);
    v.attachments = 2;
    v.maker = QString::fromUtf8(maker);
    v.auditor = QString::fromUtf8(auditor);
    v.poster = QString::fromUtf8(poster);
    v.lines = {{QStringLiteral("现金"), QStringLiteral("101"), QStringLiteral("提现"), 4000_yuan, {}},
               {QStringLiteral("工商银行"), QStringLiteral("10201"), QString(), {}, 4000_yuan}};
    return v;
}

// The number equals the next free one, so nothing is stored under it yet. The operator is set
// before Start because the new voucher takes its maker's name from the operator at work then.
VoucherDraft started(const Context& ctx = kMaker, qint64 id = 2) {
    VoucherDraft d;
    d.SetOperator(ctx);
    d.SetNextID(id);
    d.Start(id, QDate(2024, 1, 9));
    return d;
}

// The next number is one past the voucher's own, which makes it the highest stored one.
VoucherDraft showing(const Voucher& v, const Context& ctx = kMaker) {
    VoucherDraft d;
    d.SetOperator(ctx);
    d.SetNextID(v.id + 1);
    d.Show(v.id, v);
    return d;
}

}  // namespace

TEST(VoucherDraft, ANewVoucherHasItsOwnEmptyLinesAndTotals) {
    // The two assertions prove that there are totals and capitals on the form, so anything Start
    // failed to clear would turn up below.
    VoucherDraft d = showing(stored(1));
    ASSERT_EQ(d.TotalText(Side::Debit), "4000.00");
    ASSERT_EQ(d.Capitals(), AmountToCapital(4000_yuan));
    d.Start(2, QDate(2024, 1, 9));
    EXPECT_EQ(d.ID(), 2);
    EXPECT_EQ(d.LineCount(), 2);
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(d.TotalText(Side::Debit), "");
    EXPECT_EQ(d.TotalText(Side::Credit), "");
    EXPECT_EQ(d.Capitals(), "");
    EXPECT_EQ(d.Maker(), kMaker.userName);
    EXPECT_EQ(d.Auditor(), "");
    EXPECT_EQ(d.Attachments(), 0);
    EXPECT_EQ(d.Date(), QDate(2024, 1, 9));
    EXPECT_TRUE(d.AllowEdit());
    EXPECT_FALSE(d.HasChanges());
}

TEST(VoucherDraft, AStoredVoucherIsShownWithABlankAfterItsTexts) {
    const VoucherDraft d = showing(stored(1));
    const DraftLine& line = d.Lines()[0];
    // Name, summary and code gain one blank for display; the amounts do not, and a zero side reads
    // as empty. HasChanges must ignore that blank, or opening a voucher would already count as
    // editing it.
    EXPECT_EQ(line.accountName, "现金 ");
    EXPECT_EQ(line.summary, "提现 ");
    EXPECT_EQ(line.accountCode, "101 ");
    EXPECT_EQ(line.debitText, "4000.00");
    EXPECT_EQ(line.creditText, "");
    EXPECT_EQ(d.ToVoucher().lines[0].accountName, "现金");  // stored trimmed
    EXPECT_FALSE(d.HasChanges());
}

TEST(VoucherDraft, AmountsLeftOrTypedAndTheirRefusals) {
    const struct {
        const char* what;
        const char* text;
        // False stands for leaving the cell, true for Enter. Leaving with a number formats it and
        // clears the other side of the line; Enter keeps the text as typed and the other side too.
        // A refused text empties the cell either way.
        bool asTyped;
        AmountText verdict;
        const char* debitText;  // shown after
        const char* creditText;
        const char* debitTotal;
    } cases[] = {
        {"left: shown formatted, other side cleared", "100", false, AmountText::Ok, "100.00", "", "100.00"},
        {"left: decimals kept", "12.345", false, AmountText::Ok, "12.345", "", "12.345"},
        {"left: red ink", "-5", false, AmountText::Ok, "-5.00", "", "-5.00"},
        {"left blank: the other side stays", "", false, AmountText::Ok, "", "30.00", ""},
        {"Enter: as typed, other side stays", "100", true, AmountText::Ok, "100", "30.00", "100.00"},
        {"not a number", "abc", false, AmountText::NotANumber, "", "30.00", ""},
        {"a thousands separator", "1,234.5", true, AmountText::NotANumber, "", "30.00", ""},
        {"beyond the range", "999999999999999999", false, AmountText::OutOfRange, "", "30.00", ""},
        {"a total beyond the range", "922337203685477", false, AmountText::OutOfRange, "", "30.00", ""},
    };
    for (const auto& c : cases) {
        VoucherDraft d = started();
        ASSERT_EQ(d.SetAmount(0, Side::Credit, QStringLiteral("30"), false), AmountText::Ok);
        ASSERT_EQ(d.SetAmount(1, Side::Debit, QStringLiteral("1"), false), AmountText::Ok);
        EXPECT_EQ(d.SetAmount(0, Side::Debit, QString::fromUtf8(c.text), c.asTyped), c.verdict) << c.what;
        EXPECT_EQ(d.Lines()[0].debitText, QString::fromUtf8(c.debitText)) << c.what;
        EXPECT_EQ(d.Lines()[0].creditText, QString::fromUtf8(c.creditText)) << c.what;
        // The debitTotal column is checked against the amount held in this line. After Enter the
        // text "100" is thus already held as 100, and a refused text leaves no amount.
        const Money debit = d.Lines()[0].debit;
        EXPECT_EQ(AmountCellText(debit), QString::fromUtf8(c.debitTotal)) << c.what;
    }
}

TEST(VoucherDraft, VerifyNeedsCompleteLinesAndEqualTotals) {
    const struct {
        const char* what;
        const char* code2;
        const char* debit1;
        const char* credit2;
        bool enterOnCredit1;  // "100" on both sides of line 1 through Enter
        bool verified;
    } cases[] = {
        {"complete and balanced", "10201", "100", "100", false, true},
        {"unbalanced", "10201", "100", "90", false, false},
        {"a typed name without code", "", "100", "100", false, false},
        {"both sides of a line after Enter", "10201", "100", "100", true, false},
    };
    for (const auto& c : cases) {
        VoucherDraft d = started();
        d.PickAccount(0, {QStringLiteral("101"), QStringLiteral("现金")});
        // The last argument is what a lookup of the typed text found. With nullopt the line has a
        // name but no code, and Verify refuses it although both totals are 100.
        d.TypeAccount(1, QStringLiteral("工商银行"),
                      *c.code2 ? std::optional<PickedAccount>({QString::fromUtf8(c.code2), QStringLiteral("工商银行")})
                               : std::nullopt);
        d.SetAmount(0, Side::Debit, QString::fromUtf8(c.debit1), false);
        d.SetAmount(1, Side::Credit, QString::fromUtf8(c.credit2), false);
        if (c.enterOnCredit1)
            d.SetAmount(0, Side::Credit, QStringLiteral("100"), true);
        EXPECT_EQ(d.Verify(), c.verified) << c.what;
    }
}

TEST(VoucherDraft, AVoucherKeepsTwoLinesAtLeast) {
    VoucherDraft d = started();
    EXPECT_EQ(d.DeleteLine(0), VoucherDraft::LineEdit::TwoLinesAtLeast);
    EXPECT_EQ(d.AddLine(), VoucherDraft::LineEdit::Done);
    // The 40 sits in the added line so that its deletion shows in the total: 40 and 10 make 50.00,
    // and 10.00 remains. With two lines left, the next deletion is refused again.
    d.SetAmount(2, Side::Debit, QStringLiteral("40"), false);
    d.SetAmount(0, Side::Debit, QStringLiteral("10"), false);
    ASSERT_EQ(d.TotalText(Side::Debit), "50.00");
    EXPECT_EQ(d.DeleteLine(2), VoucherDraft::LineEdit::Done);
    EXPECT_EQ(d.LineCount(), 2);
    EXPECT_EQ(d.TotalText(Side::Debit), "10.00");
    EXPECT_EQ(d.DeleteLine(1), VoucherDraft::LineEdit::TwoLinesAtLeast);
    EXPECT_EQ(d.LineCount(), 2);
}

TEST(VoucherDraft, AccountTextTypedIntoALine) {
    const PickedAccount bank{QStringLiteral("10201"), QStringLiteral("工商银行")};
    const struct {
        const char* what;
        const char* typed;
        std::optional<PickedAccount> found;
        // What TypeAccount returns: false means that the text names no account and a refusal is
        // due. Blank text returns true, although the line then has no account.
        bool named;
        const char* name;
        const char* code;
    } cases[] = {
        {"a detail account's code picks it", "10201", bank, true, "工商银行", "10201"},
        {"its exact name picks it", "工商银行", bank, true, "工商银行", "10201"},
        {"the line's name as it was keeps the account", "现金 ", std::nullopt, true, "现金 ", "101 "},
        {"text naming no detail account clears the code", "工商", std::nullopt, false, "工商", ""},
        {"blank text clears the code without a refusal", "", std::nullopt, true, "", ""},
    };
    for (const auto& c : cases) {
        VoucherDraft d = showing(stored(1));
        EXPECT_EQ(d.TypeAccount(0, QString::fromUtf8(c.typed), c.found), c.named) << c.what;
        EXPECT_EQ(d.Lines()[0].accountName, QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(d.Lines()[0].accountCode, QString::fromUtf8(c.code)) << c.what;
    }
}

TEST(VoucherDraft, TheOperatorsRightsApplyAtOnce) {
    const struct {
        const char* what;
        Voucher shown;
        Context before;
        Context after;
        bool editableAfter;
    } cases[] = {
        {"the maker gives way to an auditor", stored(1), kMaker, kAuditor, false},
        {"the maker gives way to another maker", stored(1), kMaker, kOtherMaker, false},
        {"an auditor gives way to the maker", stored(1), kAuditor, kMaker, true},
        {"the administrator gives way to the maker of an audited voucher", stored(1, "许慧敏", "邓立新"),
         kAdministrator, kMaker, false},
    };
    for (const auto& c : cases) {
        VoucherDraft d = showing(c.shown, c.before);
        d.SetOperator(c.after);
        EXPECT_EQ(d.AllowEdit(), c.editableAfter) << c.what;
        // Starting a voucher depends on the role, not on the voucher shown: the other maker may
        // start one while this one stays closed to them.
        EXPECT_EQ(d.MayStartVoucher(), c.after.role == Rights::kVoucherMaker) << c.what;
        // Nothing changes a voucher the operator may not change.
        if (!c.editableAfter) {
            // HasChanges below tells whether one of these setters got through. The values must
            // therefore differ from those in stored(), as typing a stored value again is no change
            // and would hide a setter that worked.
            d.SetAmount(0, Side::Debit, QStringLiteral("1"), false);
            d.SetSummary(0, QStringLiteral("改"));
            d.SetDate(QDate(2024, 1, 30));
            d.SetAttachments(9);
            EXPECT_EQ(d.AddLine(), VoucherDraft::LineEdit::NotEditable) << c.what;
            EXPECT_EQ(d.DeleteLine(0), VoucherDraft::LineEdit::NotEditable) << c.what;
            EXPECT_FALSE(d.HasChanges()) << c.what;
        }
    }
    // An empty form (no voucher of that number) is no one's to change.
    VoucherDraft empty;
    empty.SetOperator(kMaker);
    empty.Show(7, std::nullopt);
    EXPECT_FALSE(empty.AllowEdit());
    EXPECT_FALSE(empty.IsShown());
}

TEST(VoucherDraft, NavigationBounds) {
    using Move = VoucherDraft::Move;
    const struct {
        qint64 shown;
        // The number a new voucher would get, so the highest stored one is next less one. With
        // next at 4, Next leads from 2 to 3 but has no target from 3, because 4 is not stored. A
        // move that would end where the form already stands gives no target either.
        qint64 next;
        Move move;
        std::optional<qint64> target;
    } cases[] = {
        {1, 4, Move::First, std::nullopt}, {1, 4, Move::Previous, std::nullopt}, {2, 4, Move::First, 1},
        {2, 4, Move::Previous, 1},         {2, 4, Move::Next, 3},                {3, 4, Move::Next, std::nullopt},
        {3, 4, Move::Last, std::nullopt},  {1, 4, Move::Last, 3},
        // A new voucher, not stored yet: previous and last lead to the highest stored one.
        {4, 4, Move::Next, std::nullopt},  {4, 4, Move::Previous, 3},            {4, 4, Move::Last, 3},
        // No voucher stored.
        {1, 1, Move::Last, std::nullopt},  {1, 1, Move::Next, std::nullopt},
    };
    for (const auto& c : cases) {
        VoucherDraft d;
        d.SetOperator(kAuditor);
        d.SetNextID(c.next);
        d.Show(c.shown, std::nullopt);
        EXPECT_EQ(d.MoveTarget(c.move), c.target) << c.shown << "/" << c.next << "/" << int(c.move);
    }
    EXPECT_EQ(VoucherDraft::MoveRefusal(Move::Previous), kFirstReached);
    EXPECT_EQ(VoucherDraft::MoveRefusal(Move::Last), kLastReached);
}

// Whether a save adds a voucher goes by the draft, not by its number: another program may have
// stored a voucher under the number a new one was started with.
TEST(VoucherDraft, OnlyAStartedVoucherIsNewUntilItIsStoredUnderTheNumberItGot) {
    // Started as 3 but stored as 4, with 5 next. Stored must take over both numbers; with the old
    // one kept, Previous would not lead to 3.
    VoucherDraft d = started(kMaker, 3);
    EXPECT_TRUE(d.IsNew());
    d.Stored(4, 5);
    EXPECT_FALSE(d.IsNew());
    EXPECT_EQ(d.ID(), 4);
    EXPECT_EQ(d.NextID(), 5);
    EXPECT_EQ(d.MoveTarget(VoucherDraft::Move::Previous), 3);
    EXPECT_FALSE(showing(stored(3)).IsNew());
    d.Show(7, std::nullopt);
    EXPECT_FALSE(d.IsNew());
}

// The books moved on (a period closed or reopened): a new voucher nothing was typed into takes the
// number and date offered now, whoever works on the window; anything else stays as it is.
TEST(VoucherDraft, OnlyAnUntouchedNewVoucherIsOfferedAnew) {
    const struct {
        const char* what;
        std::function<VoucherDraft()> make;
        bool reoffered;
    } cases[] = {
        {"new, untouched", [] { return started(kMaker, 3); }, true},
        {"new, untouched, the administrator at the window",
         [] {
             VoucherDraft d = started(kMaker, 3);
             d.SetOperator(kAdministrator);
             return d;
         },
         true},
        {"new, a summary typed",
         [] {
             VoucherDraft d = started(kMaker, 3);
             d.SetSummary(0, "提现");
             return d;
         },
         false},
        {"new, its date changed",
         [] {
             VoucherDraft d = started(kMaker, 3);
             d.SetDate(QDate(2024, 1, 20));
             return d;
         },
         false},
        {"stored", [] { return showing(stored(3)); }, false},
    };
    for (const auto& c : cases) {
        VoucherDraft d = c.make();
        // Taken before the offer, as the expected result where nothing may move. The maker must
        // survive an accepted offer too: with the administrator at the window, number and date are
        // new, but the maker is still who started it.
        const Voucher before = d.ToVoucher();
        EXPECT_EQ(d.Reoffer(4, QDate(2024, 2, 1)), c.reoffered) << c.what;
        EXPECT_EQ(d.ID(), c.reoffered ? 4 : before.id) << c.what;
        EXPECT_EQ(d.Date(), c.reoffered ? QDate(2024, 2, 1) : before.date) << c.what;
        EXPECT_EQ(d.Maker(), before.maker) << c.what;
        // An accepted offer becomes the new starting state, so its date is no typed change.
        // Refused drafts may well have changes.
        EXPECT_FALSE(d.HasChanges() && c.reoffered) << c.what;
    }
}

TEST(VoucherDraft, AnAuditShowsTheAuditorAsAChange) {
    VoucherDraft d = showing(stored(1), kAuditor);
    EXPECT_EQ(d.Audit(), AuditVerdict::Ok);
    EXPECT_EQ(d.Auditor(), kAuditor.userName);
    EXPECT_TRUE(d.HasChanges());
    // Audit puts the name into the draft, where it counts as a change until Stored takes the
    // present state as the reference. The second audit then finds that name.
    d.Stored(1, 2);
    EXPECT_FALSE(d.HasChanges());
    EXPECT_EQ(d.Audit(), AuditVerdict::AlreadyAudited);
}

TEST(VoucherDraft, TypedChangesAreThoseThatDifferFromWhatWasShown) {
    const struct {
        const char* what;
        std::function<void(VoucherDraft&)> edit;
        // The value counts, not the text in the cell: "4000" equals the shown 4000.00, and a
        // summary typed without the display blank equals the shown one. An added line is a change
        // even while blank.
        bool changed;
    } cases[] = {
        {"the same amount typed again", [](VoucherDraft& d) { d.SetAmount(0, Side::Debit, "4000", false); }, false},
        {"the same summary typed again", [](VoucherDraft& d) { d.SetSummary(0, "提现"); }, false},
        {"another amount", [](VoucherDraft& d) { d.SetAmount(0, Side::Debit, "4001", false); }, true},
        {"another summary", [](VoucherDraft& d) { d.SetSummary(1, "存入"); }, true},
        {"another date", [](VoucherDraft& d) { d.SetDate(QDate(2024, 1, 6)); }, true},
        {"attachments", [](VoucherDraft& d) { d.SetAttachments(3); }, true},
        {"a line added", [](VoucherDraft& d) { d.AddLine(); }, true},
    };
    for (const auto& c : cases) {
        VoucherDraft d = showing(stored(1));
        c.edit(d);
        EXPECT_EQ(d.HasChanges(), c.changed) << c.what;
        d.Stored(1, 2);
        EXPECT_FALSE(d.HasChanges()) << c.what;
    }
}

TEST(DetailAccountText, NamesTheAccountAsThePickListWould) {
    Books books;
    // 102 is a summary account; 人民币 is the name of two detail accounts.
    books.account("101", "现金").account("10101", "人民币").account("102", "银行存款").account("10201", "工商银行")
        .account("10202", "人民币");
    const struct {
        const char* text;
        // The line's present code settles a name that two accounts carry: with 10202 in the line,
        // 人民币 means 10202; without a code it finds none. It has no say over a name carried once,
        // and blank text finds nothing even when a code is given.
        const char* currentCode;
        const char* code;  // empty: none
    } cases[] = {
        {"10201", "", "10201"},
        {" 10201 ", "", "10201"},
        {"工商银行", "", "10201"},
        {"工商银行", "101", "10201"},
        {"102", "", ""},        // a summary account's code
        {"银行存款", "", ""},   // and its name
        {"人民币", "", ""},     // a name two detail accounts carry
        {"人民币", "10202", "10202"},  // the line's own account
        {"工商", "", ""},
        {"", "10201", ""},
    };
    for (const auto& c : cases) {
        const auto found = FindDetailAccount(books.db(), QString::fromUtf8(c.text), QString::fromUtf8(c.currentCode));
        // A null QString equals an empty one, so the table can write "none found" as "".
        EXPECT_EQ(found ? found->code : QString(), QString::fromUtf8(c.code)) << c.text << "/" << c.currentCode;
        if (found && found->code == "10201") {
            EXPECT_EQ(found->name, "工商银行");
        }
    }
}

/*
 * Keeps one voucher in memory while it is shown and edited, and turns it back into the plain form
 * that can be stored. Show or Start fills the fields, the editing calls change them behind the
 * allowEdit_ gate, and ToVoucher gives the trimmed result from which the totals, the balance check
 * and change detection are worked out. base_ is a snapshot renewed by Show, Start, Reoffer and
 * Stored. SetOperator has to come before Start, which takes the maker from ctx_, and Stored
 * belongs after a successful save.
 */
#include "vouchers/VoucherDraft.h"

#include "app/modFunction.h"
#include "users/Rights.h"

namespace vouchers {

namespace {

// A stored line's texts are shown with one blank after them; every use trims them.
DraftLine draftLine(const VoucherLine& line) {
    const QChar blank(QLatin1Char(' '));
    return {line.accountName + blank, line.accountCode + blank, line.summary + blank,       line.debit,
            line.credit,              AmountCellText(line.debit), AmountCellText(line.credit)};
}

}  // namespace

// Judged by the cell texts, not by the Money values: a zero kept as typed still makes the line
// count as filled.
bool DraftLine::isBlank() const {
    return accountName.trimmed().isEmpty() && accountCode.trimmed().isEmpty() && summary.trimmed().isEmpty() &&
           debitText.trimmed().isEmpty() && creditText.trimmed().isEmpty();
}

// --- the operator ----------------------------------------------------------------------------------

void VoucherDraft::SetOperator(const Context& ctx) {
    ctx_ = ctx;
    recompute();
}

bool VoucherDraft::MayStartVoucher() const { return Rights::CanStartVoucher(ctx_.role); }

// Must run again whenever ctx_, shown_, maker_ or auditor_ is replaced, as allowEdit_ is a cached
// answer. An empty form is never editable, whoever the operator is.
void VoucherDraft::recompute() {
    Voucher header;
    header.maker = maker_;
    header.auditor = auditor_;
    header.poster = poster_;
    allowEdit_ = shown_ && CanEdit(ctx_, header);
}

// --- what is shown ---------------------------------------------------------------------------------

Totals VoucherDraft::TotalsOfLines() const {
    try {
        return TotalsOf(ToVoucher().lines);
    } catch (const NumberedError&) {
        // Only a stored voucher beyond the range gets here; its totals are not shown.
        return {};
    }
}

QString VoucherDraft::TotalText(Side side) const {
    const Totals t = TotalsOfLines();
    return AmountCellText(side == Side::Debit ? t.debit : t.credit);
}

// Reads the credit side alone, so while the draft is unbalanced this can differ from the debit
// total.
QString VoucherDraft::Capitals() const {
    const Money credit = TotalsOfLines().credit;
    return credit.isZero() ? QString() : AmountToCapital(credit);
}

bool VoucherDraft::IsEmpty() const {
    for (const DraftLine& line : lines_)
        if (!line.isBlank())
            return false;
    return true;
}

bool VoucherDraft::Verify() const {
    const QList<VoucherLine> lines = ToVoucher().lines;
    for (const VoucherLine& line : lines)
        if (!IsLineComplete(line))
            return false;
    // Calls TotalsOf directly because TotalsOfLines turns an overflow into two zero totals, which
    // would compare as balanced.
    try {
        const Totals t = TotalsOf(lines);
        return t.debit == t.credit;
    } catch (const NumberedError&) {
        return false;
    }
}

// The number, maker and poster are not compared. The auditor is, so a successful Audit alone
// counts as a change to be saved.
bool VoucherDraft::HasChanges() const {
    const Voucher now = ToVoucher();
    return now.date != base_.date || now.attachments != base_.attachments ||
           now.auditor.trimmed() != base_.auditor.trimmed() || !SameLines(now.lines, base_.lines);
}

// Trimming here takes off the blank that draftLine adds. Lines keep their order and count, blank
// ones included, so an index into lines_ fits the result too.
Voucher VoucherDraft::ToVoucher() const {
    Voucher v;
    v.id = id_;
    v.date = date_;
    v.attachments = attachments_;
    v.maker = maker_.trimmed();
    v.auditor = auditor_.trimmed();
    v.poster = poster_.trimmed();
    for (const DraftLine& line : lines_)
        v.lines.append(VoucherLine{line.accountName.trimmed(), line.accountCode.trimmed(), line.summary.trimmed(),
                                   line.debit, line.credit});
    return v;
}

// --- showing and starting ---------------------------------------------------------------------------

void VoucherDraft::Show(qint64 id, const std::optional<Voucher>& voucher) {
    id_ = id;
    shown_ = voucher.has_value();
    new_ = false;
    const Voucher v = voucher.value_or(Voucher{});
    date_ = v.date;
    attachments_ = v.attachments;
    maker_ = v.maker;
    auditor_ = v.auditor;
    poster_ = v.poster;
    lines_.clear();
    for (const VoucherLine& line : v.lines)
        lines_.append(draftLine(line));
    // Taken from the filled fields rather than from the stored voucher, so both sides of a later
    // comparison have passed through the same trimming.
    base_ = ToVoucher();
    recompute();
}

void VoucherDraft::Start(qint64 id, const QDate& date) {
    id_ = id;
    shown_ = true;
    new_ = true;
    date_ = date;
    attachments_ = 0;
    maker_ = ctx_.userName;
    auditor_.clear();
    poster_.clear();
    // Two lines match the minimum that DeleteLine keeps.
    lines_ = {DraftLine{}, DraftLine{}};
    base_ = ToVoucher();
    recompute();
}

bool VoucherDraft::Reoffer(qint64 id, const QDate& date) {
    if (!new_ || HasChanges())
        return false;
    id_ = id;
    date_ = date;
    // Without a fresh snapshot the newly offered date would itself count as a typed change, and
    // the next Reoffer would be refused.
    base_ = ToVoucher();
    return true;
}

void VoucherDraft::Stored(qint64 id, qint64 nextId) {
    id_ = id;
    new_ = false;
    nextId_ = nextId;
    // From here the draft as it stands is the unchanged state. The edit right needs no
    // recomputing, since neither the maker nor the auditor changes here.
    base_ = ToVoucher();
}

// --- navigation --------------------------------------------------------------------------------------

std::optional<qint64> VoucherDraft::MoveTarget(Move move) const {
    // With nextId_ 5 the last number is 4. On a new voucher numbered 5, Next is refused, while
    // Previous and Last both lead to 4.
    const qint64 last = nextId_ - 1;
    switch (move) {
    case Move::First:
        return id_ == 1 ? std::nullopt : std::optional<qint64>(1);
    case Move::Previous:
        return id_ <= 1 ? std::nullopt : std::optional<qint64>(id_ - 1);
    case Move::Next:
        return id_ < last ? std::optional<qint64>(id_ + 1) : std::nullopt;
    case Move::Last:
        return id_ == last || last < 1 ? std::nullopt : std::optional<qint64>(last);
    }
    return std::nullopt;
}

const QString& VoucherDraft::MoveRefusal(Move move) {
    return move == Move::First || move == Move::Previous ? kFirstReached : kLastReached;
}

// --- editing -------------------------------------------------------------------------------------------

bool VoucherDraft::lineEditable(int index) const { return allowEdit_ && index >= 0 && index < lines_.size(); }

VoucherDraft::LineEdit VoucherDraft::AddLine() {
    if (!allowEdit_)
        return LineEdit::NotEditable;
    lines_.append(DraftLine{});
    return LineEdit::Done;
}

VoucherDraft::LineEdit VoucherDraft::DeleteLine(int index) {
    if (!allowEdit_)
        return LineEdit::NotEditable;
    // Tested before the index, so with two lines even an index out of range gives TwoLinesAtLeast.
    if (lines_.size() < 3)
        return LineEdit::TwoLinesAtLeast;
    if (index < 0 || index >= lines_.size())
        return LineEdit::NotEditable;
    lines_.removeAt(index);
    return LineEdit::Done;
}

// Tries the amounts on a copy, so a refusal leaves lines_ untouched. The index must already be
// checked, as lineEditable does for SetAmount.
std::optional<Totals> VoucherDraft::totalsWith(int index, const DraftLine& line) const {
    QList<VoucherLine> lines = ToVoucher().lines;
    lines[index].debit = line.debit;
    lines[index].credit = line.credit;
    try {
        return TotalsOf(lines);
    } catch (const NumberedError&) {
        return std::nullopt;
    }
}

// Ok is also the answer for a line that may not be edited, so it does not prove that the amount
// was taken.
AmountText VoucherDraft::SetAmount(int index, Side side, const QString& text, bool asTyped) {
    if (!lineEditable(index))
        return AmountText::Ok;
    const ParsedAmount parsed = ::ParseAmountText(text, kVoucherDecimals);
    if (parsed.verdict != AmountText::Ok)
        return parsed.verdict;
    DraftLine line = lines_[index];
    Money& amount = side == Side::Debit ? line.debit : line.credit;
    QString& shown = side == Side::Debit ? line.debitText : line.creditText;
    amount = parsed.amount;
    // Text kept as typed leaves the other side alone. With debit 100, entering credit 50 this way
    // holds both; committing it on leaving the cell clears the debit, leaving 0 and 50.
    if (asTyped) {
        shown = text;
    } else {
        shown = AmountCellText(parsed.amount);
        // A line carries a debit or a credit, not both.
        if (!parsed.amount.isZero()) {
            (side == Side::Debit ? line.credit : line.debit) = Money();
            (side == Side::Debit ? line.creditText : line.debitText).clear();
        }
    }
    // Runs after the other side is cleared, so an amount moved across is not counted on both
    // sides.
    if (!totalsWith(index, line))
        return AmountText::OutOfRange;
    lines_[index] = line;
    return AmountText::Ok;
}

void VoucherDraft::SetSummary(int index, const QString& text) {
    if (lineEditable(index))
        lines_[index].summary = text;
}

void VoucherDraft::PickAccount(int index, const PickedAccount& account) {
    if (!lineEditable(index))
        return;
    lines_[index].accountName = account.name;
    lines_[index].accountCode = account.code;
}

bool VoucherDraft::TypeAccount(int index, const QString& text, const std::optional<PickedAccount>& found) {
    if (!lineEditable(index))
        return true;
    if (found) {
        PickAccount(index, *found);
        return true;
    }
    DraftLine& line = lines_[index];
    // Leaving the cell as it was keeps the line's account.
    if (text.trimmed() == line.accountName.trimmed() && !line.accountCode.trimmed().isEmpty()) {
        line.accountName = text;
        return true;
    }
    line.accountName = text;
    // An old code left under a new name would let the line pass as complete while naming a
    // different account.
    line.accountCode.clear();
    return text.trimmed().isEmpty();
}

void VoucherDraft::SetDate(const QDate& date) {
    if (allowEdit_)
        date_ = date;
}

void VoucherDraft::SetAttachments(int attachments) {
    // Out-of-range counts are pulled to the nearest limit, not refused: 120 becomes 100 and -3
    // becomes 0.
    if (allowEdit_)
        attachments_ = qBound(0, attachments, 100);
}

// --- audit ---------------------------------------------------------------------------------------------

AuditVerdict VoucherDraft::Audit() {
    // Does not depend on allowEdit_, because the operator who audits is not the one who may edit.
    const AuditVerdict verdict = CheckAudit(ctx_, ToVoucher());
    if (verdict == AuditVerdict::Ok)
        auditor_ = ctx_.userName.trimmed();
    return verdict;
}

}  // namespace vouchers

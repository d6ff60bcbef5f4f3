#pragma once
// The voucher being edited in voucher entry: its header, its lines with their amounts as Money and
// the texts their cells show, the operator and what he may do, the navigation bounds, the totals.
// The window shows it and passes keys on; every rule of editing is here, so it is tested without
// a window. Nothing here reads the books: the window reads and stores through Voucher.h and hands
// the results in.
#include "vouchers/Voucher.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace vouchers {

enum class Side { Debit, Credit };

struct DraftLine {
    // Texts as their cells show them (a stored text with one blank after it); uses trim them.
    QString accountName;
    QString accountCode;  // empty while the name is no detail account's
    QString summary;
    Money debit;
    Money credit;
    // What the amount cells show: the amount display form, or the text as typed when committed
    // with Enter (always a text ParseAmountText reads as the amount beside it).
    QString debitText;
    QString creditText;

    bool isBlank() const;
};

// A detail account as the pick list names it.
struct PickedAccount {
    QString code;
    QString name;
};

inline const QString kFirstReached = QStringLiteral("已到第一条记录!");
inline const QString kLastReached = QStringLiteral("已到最后一条记录!");
inline const QString kTwoLinesAtLeast = QStringLiteral("凭证至少应有两条分录！");
inline const QString kCannotClose = QStringLiteral("科目为空或借贷不平衡，请核对相应数据。");
inline const QString kNoSuchDetailAccount = QStringLiteral("科目不存在或不是明细科目！");
inline const QString kChangesNotStored = QStringLiteral("所做的修改不能保存！");

class VoucherDraft {
public:
    // --- the operator ----------------------------------------------------------------------------
    // Who works on the draft now; his rights apply at once (AllowEdit is recomputed).
    void SetOperator(const Context& ctx);
    const Context& Operator() const { return ctx_; }
    // The shown voucher may be changed by the operator: its maker, a voucher maker, unaudited.
    bool AllowEdit() const { return allowEdit_; }
    bool MayStartVoucher() const;

    // --- what is shown ---------------------------------------------------------------------------
    qint64 ID() const { return id_; }
    // Whether a voucher (stored or new) is shown; false for an empty form.
    bool IsShown() const { return shown_; }
    // A voucher started here and not yet stored: its save adds a voucher (under the next free
    // number then, which may no longer be ID()), and never changes a stored one.
    bool IsNew() const { return new_; }
    const QDate& Date() const { return date_; }
    int Attachments() const { return attachments_; }
    const QString& Maker() const { return maker_; }
    const QString& Auditor() const { return auditor_; }
    const QString& Poster() const { return poster_; }
    const QList<DraftLine>& Lines() const { return lines_; }
    int LineCount() const { return int(lines_.size()); }

    // The totals of the lines (amounts are checked as they are set, so they stay in range), the
    // texts of the total labels (blank for zero) and the credit total in capitals.
    Totals TotalsOfLines() const;
    QString TotalText(Side side) const;
    QString Capitals() const;

    // Every cell blank.
    bool IsEmpty() const;
    // Every line complete and the totals equal.
    bool Verify() const;
    // What the shown voucher differs in from what was last shown or stored (the typed changes).
    bool HasChanges() const;
    // The voucher as SaveVoucher takes it.
    Voucher ToVoucher() const;

    // --- showing and starting --------------------------------------------------------------------
    // Shows the stored voucher `voucher` under number `id`; nullopt: an empty form under `id`.
    void Show(qint64 id, const std::optional<Voucher>& voucher);
    // A new voucher numbered `id`, dated `date`, made by the operator, with two empty lines.
    void Start(qint64 id, const QDate& date);
    // A new voucher with nothing typed takes the number and date offered now (the books moved on
    // since it was started); its maker stays. False, and nothing changes, for any other.
    bool Reoffer(qint64 id, const QDate& date);
    // The shown voucher was stored under number `id` (a new voucher's may differ from the number
    // it was started with); `nextId` is the next free number now.
    void Stored(qint64 id, qint64 nextId);

    // --- navigation ------------------------------------------------------------------------------
    // The next free number, as read when the window opened and after every store.
    void SetNextID(qint64 nextId) { nextId_ = nextId; }
    qint64 NextID() const { return nextId_; }
    enum class Move { First, Previous, Next, Last };
    // The number a move leads to; nullopt when refused (MoveRefusal names the message).
    std::optional<qint64> MoveTarget(Move move) const;
    static const QString& MoveRefusal(Move move);

    // --- editing (nothing changes unless AllowEdit) ----------------------------------------------
    enum class LineEdit { Done, NotEditable, TwoLinesAtLeast };
    LineEdit AddLine();
    LineEdit DeleteLine(int index);
    // An amount typed into a cell. asTyped (Enter, the grid regaining the focus) keeps the text as
    // typed; otherwise (leaving the cell) it is shown in the amount display form, and a non-zero
    // amount clears the other side. A text that is no amount, or an amount that would carry a total
    // beyond the range, is refused and changes nothing.
    AmountText SetAmount(int index, Side side, const QString& text, bool asTyped);
    void SetSummary(int index, const QString& text);
    // An account chosen from the pick list.
    void PickAccount(int index, const PickedAccount& account);
    // Account text typed into a line: `found` is the detail account it names (FindDetailAccount),
    // which the line then takes. Text that names none is kept and clears the code; the result is
    // false when the text is not blank and names no detail account.
    bool TypeAccount(int index, const QString& text, const std::optional<PickedAccount>& found);
    void SetDate(const QDate& date);
    void SetAttachments(int attachments);

    // --- audit -----------------------------------------------------------------------------------
    // CheckAudit for the operator; Ok shows him as the auditor, which the next save stores.
    AuditVerdict Audit();

private:
    bool lineEditable(int index) const;
    void recompute();
    std::optional<Totals> totalsWith(int index, const DraftLine& line) const;

    Context ctx_;
    bool allowEdit_ = false;
    bool shown_ = false;
    bool new_ = false;
    qint64 id_ = 0;
    qint64 nextId_ = 1;
    QDate date_;
    int attachments_ = 0;
    QString maker_;
    QString auditor_;
    QString poster_;
    QList<DraftLine> lines_;
    Voucher base_;  // what was last shown or stored, to tell typed changes
};

}  // namespace vouchers

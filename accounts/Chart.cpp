#include "accounts/Chart.h"

#include "accounts/PeriodFigures.h"
#include "app/modFunction.h"

#include <QHash>
#include <algorithm>
#include <functional>

namespace Chart {

namespace {

// The first text after every text that begins with `prefix`, in the order SQLite compares text
// (code points); empty when there is none short of scanning to the end.
QString pastPrefix(const QString& prefix) {
    if (prefix.isEmpty())
        return QString();
    const char16_t last = prefix.back().unicode();
    if (last >= 0xD7FF)  // surrogates and the top of the plane: no simple successor
        return QString();
    QString next = prefix;
    next.back() = QChar(char16_t(last + 1));
    return next;
}

// The codes of the accounts whose code begins with `code` and is longer.
QStringList codesUnder(engine::Database db, const QString& code) {
    const QString upper = pastPrefix(code);
    engine::Recordset rs =
        upper.isEmpty()
            ? db.openRecordset(QStringLiteral("select km_id from kmmx where km_id > ?"), {code})
            : db.openRecordset(QStringLiteral("select km_id from kmmx where km_id > ? and km_id < ?"), {code, upper});
    QStringList codes;
    for (; !rs.eof(); rs.moveNext()) {
        const QString c = rs.text(QStringLiteral("km_id"));
        if (c.size() > code.size() && c.startsWith(code))
            codes << c;
    }
    return codes;
}

void setDetail(engine::Database db, const QString& code, bool detail) {
    db.execute(QStringLiteral("update kmmx set km_mx = ? where km_id = ?"), {detail, code});
}

// After `code` left its parent: the parent is a detail account again when nothing is under it.
void settleOldParent(engine::Database db, const QString& code) {
    const QString parent = ParentCode(code);
    if (parent.isEmpty() || !AccountExists(db, parent) || !codesUnder(db, parent).isEmpty())
        return;
    setDetail(db, parent, true);
}

// A detail account in use that would become a summary account: its lines and figures would stay
// on an account no detail ledger shows. A summary account's figures are its sub-accounts' sums,
// to which a new sub-account adds nothing.
bool wouldHideFigures(engine::Database db, const QString& parent) {
    return !HasSubAccounts(db, parent) && IsInUse(db, parent);
}

Verdict validityVerdict(Validity v) {
    switch (v) {
    case Validity::Taken: return Verdict::Taken;
    case Validity::NoParent: return Verdict::NoParent;
    case Validity::Valid: break;
    }
    return Verdict::Done;
}

}  // namespace

int AccountClass(const QString& code) {
    if (code.isEmpty())
        return 0;
    const QChar c = code.front();
    return c >= u'1' && c <= u'5' ? c.unicode() - u'0' : 0;
}

std::optional<Account> FindAccount(engine::Database db, const QString& code) {
    auto rs = db.openRecordset(QStringLiteral("select km_id, km_name, km_mx from kmmx where km_id = ?"), {code});
    if (rs.eof())
        return std::nullopt;
    return Account{rs.text(QStringLiteral("km_id")), rs.text(QStringLiteral("km_name")), rs.flag(QStringLiteral("km_mx"))};
}

bool AccountExists(engine::Database db, const QString& code) {
    return !db.openRecordset(QStringLiteral("select km_id from kmmx where km_id = ?"), {code}).eof();
}

bool HasSubAccounts(engine::Database db, const QString& code) { return !codesUnder(db, code).isEmpty(); }

bool IsInUse(engine::Database db, const QString& code) {
    // Lines are entered with the trimmed code from the pick list.
    QStringList forms{code};
    if (code.trimmed() != code)
        forms << code.trimmed();
    for (const QString& form : forms) {
        auto lines = db.openRecordset(QStringLiteral("select count(*) as n from pzmx where km_id = ?"), {form});
        if (lines.integer(QStringLiteral("n")) > 0)
            return true;
    }
    // The column names come from PeriodColumns, never from outside.
    auto rs = db.openRecordset(QStringLiteral("select %1 from kmmx where km_id = ?").arg(YearColumns().join(u',')), {code});
    if (rs.eof())
        return false;
    for (int period = kFirstPeriod; period <= kLastPeriod; ++period)
        if (ReadPeriodFigures(rs, period) != PeriodFigures{})
            return true;
    return false;
}

Validity ValidSub(engine::Database db, const QString& code) {
    if (AccountExists(db, code))
        return Validity::Taken;
    if (code.size() != 3 && !AccountExists(db, ParentCode(code)))
        return Validity::NoParent;
    return Validity::Valid;
}

Verdict AddAccount(engine::Database db, const QString& code, const QString& typedName) {
    const QString name = FieldText(typedName);
    if (!IsValidCodeFormat(code))
        return Verdict::BadCode;
    if (!IsValidName(name))
        return Verdict::BadName;
    engine::Transaction t(db);
    if (const Verdict v = validityVerdict(ValidSub(db, code)); v != Verdict::Done)
        return v;
    const QString parent = ParentCode(code);
    if (!parent.isEmpty() && wouldHideFigures(db, parent))
        return Verdict::ParentInUse;
    // The period columns start at their default, zero: posting adds to them as they stand.
    db.execute(QStringLiteral("insert into kmmx (km_id, km_name, km_mx) values (?, ?, ?)"), {code, name, true});
    if (!parent.isEmpty())
        setDetail(db, parent, false);
    t.commit();
    return Verdict::Done;
}

Verdict DeleteAccount(engine::Database db, const QString& code) {
    engine::Transaction t(db);
    if (!AccountExists(db, code))
        return Verdict::NotFound;
    if (HasSubAccounts(db, code))
        return Verdict::HasSubAccounts;
    if (IsInUse(db, code))
        return Verdict::InUse;
    db.execute(QStringLiteral("delete from kmmx where km_id = ?"), {code});
    settleOldParent(db, code);
    t.commit();
    return Verdict::Done;
}

Verdict ChangeAccount(engine::Database db, const QString& oldCode, const QString& newCode, const QString& typedName) {
    const QString name = FieldText(typedName);
    engine::Transaction t(db);
    if (!AccountExists(db, oldCode))
        return Verdict::NotFound;
    const bool moving = newCode != oldCode;
    if (moving && !IsValidCodeFormat(newCode))
        return Verdict::BadCode;
    if (!IsValidName(name))
        return Verdict::BadName;
    if (!moving) {
        db.execute(QStringLiteral("update kmmx set km_name = ? where km_id = ?"), {name, oldCode});
        t.commit();
        return Verdict::Done;
    }
    if (HasSubAccounts(db, oldCode))
        return Verdict::HasSubAccounts;
    if (IsInUse(db, oldCode))
        return Verdict::InUse;
    if (const Verdict v = validityVerdict(ValidSub(db, newCode)); v != Verdict::Done)
        return v;
    const QString newParent = ParentCode(newCode);
    if (newParent == oldCode)
        return Verdict::UnderItself;
    if (!newParent.isEmpty() && wouldHideFigures(db, newParent))
        return Verdict::ParentInUse;
    // The account keeps km_mx and its figures (all zero, as it is not in use).
    db.execute(QStringLiteral("update kmmx set km_id = ?, km_name = ? where km_id = ?"), {newCode, name, oldCode});
    if (!newParent.isEmpty())
        setDetail(db, newParent, false);
    settleOldParent(db, oldCode);
    t.commit();
    return Verdict::Done;
}

QString RefusalText(Operation operation, Verdict verdict, const QString& typedCode) {
    switch (verdict) {
    case Verdict::Done:
    case Verdict::NotFound:
        return QString();
    case Verdict::BadCode:
        return kBadCodeText;
    case Verdict::BadName:
        return kBadNameText;
    case Verdict::Taken:
    case Verdict::NoParent:
    case Verdict::UnderItself:
        return typedCode.size() == 3 ? kNotUniqueText : kNotUniqueOrNoParentText;
    case Verdict::ParentInUse:
        return kInUseAddText;
    case Verdict::InUse:
        return operation == Operation::Delete ? kInUseDeleteText : kInUseChangeCodeText;
    case Verdict::HasSubAccounts:
        return kHasSubAccountsText;
    }
    return QString();
}

QList<TabAccount> TabAccounts(engine::Database db, int accountClass) {
    if (accountClass < 1 || accountClass > 5)
        return {};
    // Every code of the class lies between its digit and the next one.
    const QString from = QString::number(accountClass);
    const QString to = QString::number(accountClass + 1);
    auto rs = db.openRecordset(QStringLiteral("select km_id, km_name from kmmx where km_id >= ? and km_id < ?"),
                               {from, to});
    struct Row {
        QString code, name;
        QList<int> children;
    };
    QList<Row> rows;
    QHash<QString, int> byCode;
    for (; !rs.eof(); rs.moveNext()) {
        Row row{rs.text(QStringLiteral("km_id")), rs.text(QStringLiteral("km_name")), {}};
        byCode.insert(row.code, int(rows.size()));
        rows.append(std::move(row));
    }
    rs.close();

    // Rows come in text order, so every list below is in text order too.
    QList<int> orphans, tops;
    for (int i = 0; i < rows.size(); ++i) {
        const QString parent = ParentCode(rows[i].code);
        if (parent.isEmpty())
            tops << i;
        else if (const auto it = byCode.constFind(parent); it != byCode.cend())
            rows[*it].children << i;
        else
            orphans << i;
    }

    QList<TabAccount> out;
    out.reserve(rows.size());
    const std::function<void(int, int)> place = [&](int row, int parent) {
        const int at = int(out.size());
        out.append({rows[row].code, rows[row].name, parent, int(rows[row].children.size())});
        for (int child : rows[row].children)
            place(child, at);
    };
    for (int i : orphans)
        place(i, -1);
    for (int i : tops)
        place(i, -1);
    return out;
}

QString NodeKey(const QString& code) { return QLatin1Char('A') + code; }

QString NodeText(const QString& code, const QString& name) { return code + QString(7, u' ') + name; }

}  // namespace Chart

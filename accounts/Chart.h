#pragma once
// The chart of accounts (kmmx): the rules of a typed code and name, and the three changes of the
// chart, each one transaction that keeps km_mx right (a detail account has no sub-accounts).
//
// Codes are compared whole and exactly. A code typed anew must be 3, 5, ..., 13 ASCII digits
// beginning with 1 to 5: posting matches accounts by leading part, so a blank or a letter in a
// code would draw other accounts' lines, and a code outside the five classes would be offered for
// vouchers yet never shown in the chart. Codes already stored are read as they are.
//
// An account is in use when voucher lines carry its code or any of its 78 period figures is not
// zero. Such an account is neither deleted nor given another code (its lines would keep the old
// one, its old parent the moved figures). A detail account in use gets no sub-account (its lines
// and figures would sit on a summary account that no detail ledger shows); a summary account in
// use does, its figures being the sums of its sub-accounts.
//
// Every operation raises NumberedError for an engine failure; the books are then as before.
#include "app/modFunction.h"
#include "platform/engine/Engine.h"

#include <QList>
#include <QString>
#include <optional>

namespace Chart {

// --- Codes and names ----------------------------------------------------------------------------

// A code that may be stored anew (IsValidAccountCode, app/modFunction.h), the rule the check of a
// books file shares. Blanks count as characters and fail it.
inline bool IsValidCodeFormat(const QString& code) { return IsValidAccountCode(code); }
// The name rule (IsValidAccountName, app/modFunction.h), which the check of a books file shares.
inline bool IsValidName(const QString& name) { return IsValidAccountName(name); }
// The class of a code, 1 to 5 by its first character; 0 for a code of no class.
int AccountClass(const QString& code);

// --- Looking at the chart -----------------------------------------------------------------------

struct Account {
    QString code;
    QString name;
    bool detail = true;
};
// The account whose code is exactly `code`.
std::optional<Account> FindAccount(engine::Database db, const QString& code);
bool AccountExists(engine::Database db, const QString& code);
// Some other account's code begins with this one.
bool HasSubAccounts(engine::Database db, const QString& code);
// Voucher lines carry the code, or one of the account's period figures is not zero.
bool IsInUse(engine::Database db, const QString& code);

// Whether a code may be given to an account: no account has it, and the parent of a code longer
// than 3 characters exists.
enum class Validity { Valid, Taken, NoParent };
Validity ValidSub(engine::Database db, const QString& code);

// --- Changing the chart -------------------------------------------------------------------------

enum class Verdict {
    Done,
    BadCode,         // the typed code breaks the format
    BadName,         // the name begins with a number
    Taken,           // another account has the code
    NoParent,        // the code's parent does not exist
    UnderItself,     // the new code would make the account its own sub-account
    ParentInUse,     // the parent is a detail account in use
    InUse,           // the account is in use
    HasSubAccounts,  // the account has sub-accounts
    NotFound,        // no account has the code
};

// A name is checked and stored as FieldText keeps it: control characters and line breaks would
// reach the pick lists and the printed ledgers.
//
// Adds a detail account with zero figures; its parent, if any, becomes a summary account.
Verdict AddAccount(engine::Database db, const QString& code, const QString& name);
// Deletes an account without sub-accounts; a parent left without any becomes a detail account.
Verdict DeleteAccount(engine::Database db, const QString& code);
// Gives the account `oldCode` the code `newCode` and the name. With the code unchanged only the
// name changes (also of an account in use or with sub-accounts, and of a code stored before the
// format held). A new code moves the account: the new parent becomes a summary account, the old
// one a detail account again when left without sub-accounts.
Verdict ChangeAccount(engine::Database db, const QString& oldCode, const QString& newCode, const QString& name);

// --- Messages -------------------------------------------------------------------------------------

inline const QString kBadCodeText = QStringLiteral("科目代码格式错误,正确的科目代码格式为 3-2-2-2-2-2!");
inline const QString kBadNameText = QStringLiteral("科目名称不能以数字开头.");
inline const QString kNotUniqueText = QStringLiteral("科目代码不唯一");
inline const QString kNotUniqueOrNoParentText = QStringLiteral("科目代码不唯一或无相应上级科目");
inline const QString kLookupFailedText = QStringLiteral("科目查询出错!");
inline const QString kSelectToChangeText = QStringLiteral("请选择要修改的科目。");
inline const QString kSelectToDeleteText = QStringLiteral("必须有选择科目才能删除。");
inline const QString kHasSubAccountsText = QStringLiteral("该科目有下级科目，请先删除下级科目。");
inline const QString kInUseDeleteText = QStringLiteral("该科目已有凭证或余额，不能删除。");
inline const QString kInUseChangeCodeText = QStringLiteral("该科目已有凭证或余额，不能修改科目代码。");
inline const QString kInUseAddText = QStringLiteral("该科目已有凭证或余额，不能增加下级科目。");

enum class Operation { Add, Delete, Change };
// The message of a refusal; empty for Done and NotFound. Taken, NoParent and UnderItself say
// "科目代码不唯一" for a typed code of 3 characters, the longer text otherwise.
QString RefusalText(Operation operation, Verdict verdict, const QString& typedCode);

// --- The tree of one class ------------------------------------------------------------------------

struct TabAccount {
    QString code;
    QString name;
    int parent = -1;   // index of the parent's entry; -1 for a top-level node
    int children = 0;  // number of direct sub-accounts shown under it
};
// The accounts of one class (1 to 5) in the order the tree shows them, each after its parent and
// followed by its own sub-accounts, siblings in ascending text order of the code. An account
// whose parent is missing heads the tab, above the accounts of 3 characters.
QList<TabAccount> TabAccounts(engine::Database db, int accountClass);

// Key and text of an account's node: "A101", "101       现金" (seven blanks).
QString NodeKey(const QString& code);
QString NodeText(const QString& code, const QString& name);

}  // namespace Chart

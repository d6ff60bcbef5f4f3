#pragma once
// The status writes of the new-account-set wizard: step one names the unit, the year and the
// first period (the account set stays disabled); Finish enables the account set.
#include "app/AccountSet.h"
#include "platform/engine/Engine.h"

#include <QString>
#include <optional>

namespace Wizard {

using ::kFirstYear;
using ::kLastYear;
constexpr int kFirstMonth = 1;
constexpr int kLastMonth = 12;
constexpr int kCompanyLength = 40;

enum class StartVerdict { Stored, NoCompany, BadYearOrPeriod, FiguresStored };

inline const QString kNoCompany = QStringLiteral("单位名称不能为空,请输入正确的单位名称!");
inline const QString kBadYearOrPeriod = QStringLiteral("请输入正确的年度和期间！");
inline const QString kFiguresStored = QStringLiteral("已录入初始数据，不能修改启用年度和期间！");
// The refusal's text; empty for Stored.
QString Message(StartVerdict verdict);

// A typed whole number: nothing but digits once trimmed, else nothing.
std::optional<int> WholeNumber(const QString& text);

// The checks that need no books: a unit name that is not blank once stored, a year of 1980 to 2100, a
// period of 1 to 12.
StartVerdict CheckStart(const QString& company, int year, int firstPeriod);

struct StartResult {
    StartVerdict verdict = StartVerdict::Stored;
    // Only for Stored: the account set as read back (the unit name as FieldText keeps it, trimmed,
    // proper case), what the state takes over.
    AccountSet stored;
};

// Step one. Once figures are stored, the year and first period stay as they are: the figures sit
// in that period's columns. One transaction; NumberedError for an engine failure.
StartResult StoreStart(engine::Database db, const QString& company, int year, int firstPeriod);

enum class EnableVerdict { Enabled, Unbalanced };
inline const QString kUnbalanced = QStringLiteral("期初余额试算不平衡，不能启用帐套！");
// Said by the wizard while the opening-balance window holds figures it has not stored.
inline const QString kFiguresNotStored = QStringLiteral("初始数据尚未保存，请先保存数据！");
// The refusal's text; empty for Enabled.
QString Message(EnableVerdict verdict);

// Whether the stored opening balances of the stored first period balance: the trial balance's
// debit and credit totals of the balance at the start of the first period agree. Books with no
// first period stored hold no opening to weigh.
bool OpeningBalanced(engine::Database db);

// Finish: the account set is enabled; the other status fields stay as stored. Refuses, writing
// nothing, while the stored opening does not balance.
EnableVerdict EnableAccountSet(engine::Database db);

// Whether any account holds a figure other than zero in any period.
bool HasStoredFigures(engine::Database db);

}  // namespace Wizard

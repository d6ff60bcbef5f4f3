#pragma once
// The status writes of the new-account-set wizard: step one names the unit, the year and the
// first period (the account set stays disabled); Finish enables the account set.
#include "app/AccountSet.h"
#include "platform/engine/Engine.h"

#include <QString>
#include <optional>

namespace Wizard {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2100;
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

// Finish: the account set is enabled; the other status fields stay as stored.
void EnableAccountSet(engine::Database db);

// Whether any account holds a figure other than zero in any period.
bool HasStoredFigures(engine::Database db);

}  // namespace Wizard

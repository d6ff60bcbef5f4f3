#pragma once
// What a ledger file must be for the program to work with it: exactly the schema the books are
// created with (data/schema.sql, built into the program, with the engine's own table), nothing
// added (a trigger or view would make the program's own operations damage the books), money
// columns holding whole ten-thousandths, and one usable status row. Restore and backup check all
// of it (BackupRestore::CheckLedgerFile); every login checks the schema and the status row.
#include "app/AccountSet.h"
#include "platform/engine/Files.h"

#include <QString>
#include <QVariant>

namespace LedgerFile {

// The statements of data/schema.sql.
QString Schema();

// Why the stored values of the status row (Status.Year, Month, StartMonth, IniInfo) cannot be
// used; empty when they can. The rules:
//  - IniInfo (the set is enabled) is 0, 1 or Null (Null and 0: not enabled);
//  - while enabled, Year is kFirstYear to kLastYear, Month (the current period) and StartMonth
//    (the first period) are 1 to 12, and Month is not before StartMonth, each read as the login's
//    typed record reads it (AccountSetOf: ASCII blanks around the digits ignored, any other blank
//    refused);
//  - a set not yet enabled may hold anything there (empty as supplied, or what step one of the
//    wizard stored), since the wizard writes them again before it enables the set.
QString StatusFault(const QVariant& year, const QVariant& month, const QVariant& startMonth, const QVariant& iniInfo);

// The status row (column name -> stored value) as the login's typed record reads it: what
// StatusFault judges.
AccountSetRead StatusRecordOf(const QVariantMap& row);

// The values only the program writes, as rules that name the first fault in Chinese. Each reads a
// value as the program reads it (the same trimming, type and code rule; where SQL cannot, the
// program's own C++ rule decides). In this order: somebody to log in and an administrator among
// them who can (IsLoginAdministrator), person numbers and their counter, password hashes the
// program verifies (engine::secretHashFault); account codes by the
// chart's code rule, names by the name rule, every parent in the chart and km_mx telling exactly
// the accounts without sub-accounts; vouchers only in an enabled set, numbered from 1 without a
// gap, dates in the stored form (yyyy-MM-dd), maker, auditor and poster a trimmed name or the
// single blank, dated in the set's year, not before the first period, posted up to the open
// period and no further, none left unposted before it; posted only when audited, 0 to 100 whole
// attachments; lines only under stored vouchers, every voucher with lines, on detail accounts of
// the chart, each with exactly one side, and every voucher balanced within the money range.
std::vector<engine::ValueRule> ValueRules();

// The shape of every ledger file: the schema of data/schema.sql, one Status row passing
// StatusFault, and ValueRules() then the figures rule for the check of the whole file.
const engine::LedgerShape& Shape();

// The rule that derives the figures of kmmx from their sources. It is the books core's
// (vouchers::FiguresRule), which comes after app, so the program registers it at start-up; until
// then the check of a whole file refuses every file rather than pass figures it has not read.
void SetFiguresRule(engine::DerivedRule rule);

// The quick check of the open books `db` (engine::checkLedgerShape with Shape()): the first
// difference of the schema, or fault of the status row, in Chinese.
engine::FileCheck CheckShape(engine::Database db);

// What the user is told of books that cannot be used.
QString UnusableText(const QString& path, const QString& fault);

}  // namespace LedgerFile

#pragma once
// Amounts, texts, account codes and period columns: the small helpers every folder uses,
// free functions called by their plain names.
#include "platform/engine/Money.h"

#include <QChar>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>

// --- Amount in capitals -------------------------------------------------------------------

// 零 to 玖 for the digits 0 to 9; empty text for anything else. A text or character counts only
// when it is exactly one digit character.
QString DigitToCapital(int digit);
QString DigitToCapital(char digit);
QString DigitToCapital(QChar digit);
QString DigitToCapital(const QString& digit);

// The amount in Chinese capitals for a voucher ("币壹万贰仟叁佰肆拾伍元陆角柒分"); a single
// blank for 0; "负" in front of a negative amount. Only the first two decimals are read.
// Amounts of 10^12 and more spell their fourth group with 万 before 亿 (币壹万亿元整).
QString AmountToCapital(Money amount);

// --- Amount display -----------------------------------------------------------------------

// An amount shown as text: the plain decimal text of the text's numeric value, with ".00"
// added when it has no decimals and "0" when it has one; nothing is rounded or cut.
// Meant for non-zero amounts; the caller blanks zero (AmountCellText does).
QString FormatAmount(const QString& text);
QString FormatAmount(Money amount);
// The grid and label form: FormatAmount, but blank for zero.
QString AmountCellText(Money amount);
QString AmountCellText(const QString& text);

// --- Amount text typed into a cell ----------------------------------------------------------------

// The whole text is the number: an optional sign, digits, at most one decimal point and at most
// `decimals` decimals after it ("12", "-0.5", "12.", ".25"), blanks around it allowed; blank text
// is zero. Thousands separators, currency signs, exponents and inner blanks are NotANumber, for
// what Val would read of them is not what was typed; an amount beyond the money range is
// OutOfRange. Voucher cells take four decimals, opening-balance cells two.
enum class AmountText { Ok, NotANumber, OutOfRange };
struct ParsedAmount {
    AmountText verdict = AmountText::Ok;
    Money amount;
};
ParsedAmount ParseAmountText(const QString& text, int decimals);
constexpr int kVoucherDecimals = 4;
constexpr int kOpeningDecimals = 2;

// --- Dates ----------------------------------------------------------------------------------

// The short date form of the program's Chinese desktop, each day made once: a year of lines has a
// few hundred dates. `suffix` follows every date (grid cells carry a trailing blank); an invalid
// date gives `none`.
class ShortDateTexts {
public:
    explicit ShortDateTexts(QString suffix = QString(), QString none = QString());
    const QString& operator()(const QDate& date);

private:
    QLocale locale_;
    QString suffix_, none_;
    QHash<qint64, QString> texts_;
};

// --- Text -----------------------------------------------------------------------------------

// Trimmed; in every blank-separated word the first character upper case when it is a letter,
// the word's other letters lower case; inner blanks kept ("  north   desk " -> "North   Desk").
QString ProperCase(const QString& text);

// Text as a stored field keeps it: without control characters (NUL, ESC, TAB, CR, LF, ...) or
// line and paragraph separators, which would reach pick lists, grids and prints as they are;
// a multi-line field keeps its line breaks as "\n". No longer than `length` when one is given
// (a pair of UTF-16 halves is never cut).
constexpr int kNoFieldLength = -1;
QString FieldText(const QString& text, int length = kNoFieldLength, bool multiLine = false);

// The numeric value of a text (see NumericText.h), under the names the calling code reads best.
double Val(const QString& text);
Money ValMoney(const QString& text);  // raises NumberedError(Overflow) beyond the money range

// --- Numbers ------------------------------------------------------------------------------------

// Voucher and person numbers are long integers: 1 to kLongMax.
inline constexpr qint64 kLongMax = 2147483647;

// --- Account pick list ------------------------------------------------------------------------

constexpr int kPickListCodeWidth = 15;
// "10101          |现金": the trimmed code padded with blanks to 15 characters, "|", the name.
QString PickListItem(const QString& code, const QString& name);
QString PickListCode(const QString& item);  // the first 15 characters, trimmed
QString PickListName(const QString& item);  // everything after the 16th character

// --- Account codes ------------------------------------------------------------------------------

// The code without its last two characters; empty for a code of 3 characters or fewer.
QString ParentCode(const QString& code);
// (length - 1) / 2: 1 for "101", 2 for "10101".
int CodeLevel(const QString& code);
// The first character; empty for an empty code.
QString CodeClass(const QString& code);
// 3, 5, 7, 9, 11 or 13.
bool IsValidCodeLength(int length);
// A code the chart stores: 3, 5, 7, 9, 11 or 13 characters, all ASCII digits, the first 1 to 5.
// Posting matches accounts by leading part, so a blank or a letter in a code would draw other
// accounts' lines, and a code outside the five classes would be offered for vouchers yet never
// shown in the chart.
bool IsValidAccountCode(const QString& code);
// An account name that may be stored: its first character other than white space is no digit, and
// its leading number (the numeric value of the text) is zero. "现金", "E类" and "" pass; "5号",
// " 5号", "-5号", ".5号" and "&H1F" fail.
bool IsValidAccountName(const QString& name);
// "资产类", "负债类", "净资产", "收入类", "支出类" for the classes 1 to 5; empty otherwise.
QString AccountClassName(QChar accountClass);
QString AccountClassName(const QString& codeOrClass);  // by its first character

// --- Period columns -------------------------------------------------------------------------------

inline constexpr char kJffs[] = "_Jffs";  // debit turnover of the period
inline constexpr char kDffs[] = "_Dffs";  // credit turnover of the period
inline constexpr char kJflj[] = "_Jflj";  // debit turnover of the year to the period's end
inline constexpr char kDflj[] = "_Dflj";  // credit turnover of the year to the period's end
inline constexpr char kJfye[] = "_Jfye";  // debit balance at the period's end
inline constexpr char kDfye[] = "_Dfye";  // credit balance at the period's end

// "M", the period as two digits, the suffix: PeriodColumn(5, kJffs) is "M05_Jffs".
// A negative period keeps its sign ("M-1_..."), so that no column of that name is ever found.
QString PeriodColumn(int period, const QString& suffix);
// The period as held in the state variables ("5"): its numeric value, rounded to a whole number.
QString PeriodColumn(const QString& period, const QString& suffix);

// --- Users ------------------------------------------------------------------------------------

// The administrator's role as User.PersonLevel holds it (his rights: users/Rights.h).
inline const QString kAdministratorRole = QStringLiteral("系统管理人员");

// Whether a row of User, its name and role as stored (Null as empty text), is an administrator
// who can log in, read as the login reads them (ProperCase): the role is exactly the
// administrator's, so the login lists him, and the name is not blank, so the login takes him.
// The users core keeps one such row at every write, and the whole-file check asks for one.
bool IsLoginAdministrator(const QString& storedName, const QString& storedLevel);

#pragma once
#include "platform/engine/Money.h"
#include <QString>

// The numeric value of a text, as every amount typed or read as text is understood:
// blanks, tabs and line feeds anywhere are skipped; the value is the longest leading run that
// forms a number (optional sign, digits with at most one point, optional exponent E or D with
// optional sign and digits; or &H hex digits; or &O octal digits). The first other character
// ends it; no leading number gives 0. "12abc" -> 12, "1,234.5" -> 1, "" -> 0.
// &H and &O digits are read as an unsigned integer of any length (&HFFFF -> 65535), and an
// exponent letter without digits is not part of the number ("1e+" -> 1).
struct NumericText {
    double value = 0;      // the value as a double (may be inf for absurd exponents)
    QString plainDecimal;  // the number as plain decimal text ("-12.50"; an exponent moves the
                           // point exactly: "1.5E3" -> "1500"), or the integer of &H / &O;
                           // empty when no number was found, and for exponents beyond +-400 or
                           // &H/&O runs of more than 400 digits (then value says inf or 0)
};
NumericText scanNumericText(const QString& text);

// The numeric value as a double (the SQL function val() and non-money uses).
double numericValue(const QString& text);

// The numeric value as an exact amount. Plain decimals convert exactly (digits past the
// fourth decimal are rounded half away from zero), exponent forms too; absurd exponents go
// through double.
// Raises NumberedError(engine_error::Overflow) beyond the range of Money.
Money moneyValue(const QString& text);

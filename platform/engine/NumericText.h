#pragma once
#include "platform/engine/Money.h"
#include <QString>

// The numeric value of a text, as every amount typed or read as text is understood:
// blanks, tabs and line feeds anywhere are skipped; the value is the longest leading run that
// forms a number (optional sign, digits with at most one point, optional exponent E or D with
// optional sign and digits; or &H hex digits; or &O octal digits). The first other character
// ends it; no leading number gives 0. "12abc" -> 12, "1,234.5" -> 1, "" -> 0.
struct NumericText {
    double value = 0;      // the value as a double (may be inf for absurd exponents)
    QString plainDecimal;  // the number as plain decimal text when it had no exponent ("-12.50"),
                           // or the integer of &H / &O; empty when no number was found
};
NumericText scanNumericText(const QString& text);

// The numeric value as a double (the SQL function val() and non-money uses).
double numericValue(const QString& text);

// The numeric value as an exact amount. Plain decimals convert exactly (digits past the
// fourth decimal are rounded half away from zero); exponent forms go through double.
// Raises NumberedError(engine_error::Overflow) beyond the range of Money.
Money moneyValue(const QString& text);

#pragma once
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

// An amount of money: a 64-bit count of ten-thousandths, exact to four decimals.
// Range: about ±922,337,203,685,477.5807. Arithmetic that would leave the range
// raises NumberedError(engine_error::Overflow) instead of wrapping.
class Money {
public:
    static constexpr int64_t kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(int64_t raw) { Money m; m.raw_ = raw; return m; }
    // Whole units (yuan).
    static Money fromUnits(int64_t units);
    // Rounds half away from zero to four decimals; raises Overflow for NaN, infinity or out of range.
    static Money fromDouble(double value);
    // Exact parse of plain decimal text ("-12.3456", "100", " 0.5 "); more than four decimals are
    // rounded half away from zero. nullopt when the text is not a plain decimal number or is out of range.
    static std::optional<Money> fromDecimalText(const QString& text);

    constexpr int64_t raw() const { return raw_; }
    // So that an amount goes straight into a parameter list or setValue; the engine binds it as raw().
    operator QVariant() const;
    double toDouble() const { return double(raw_) / double(kScale); }
    constexpr bool isZero() const { return raw_ == 0; }
    constexpr bool isNegative() const { return raw_ < 0; }
    Money abs() const;

    // Plain decimal text: "-" for negatives, no separators, no trailing zeros ("100", "100.5", "0.125").
    QString toPlainText() const;

    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money operator-() const;
    Money& operator+=(Money other) { *this = *this + other; return *this; }
    Money& operator-=(Money other) { *this = *this - other; return *this; }

    friend constexpr bool operator==(Money a, Money b) { return a.raw_ == b.raw_; }
    friend constexpr auto operator<=>(Money a, Money b) { return a.raw_ <=> b.raw_; }

private:
    int64_t raw_ = 0;
};

Q_DECLARE_METATYPE(Money)

inline Money::operator QVariant() const { return QVariant::fromValue(*this); }

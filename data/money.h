#pragma once
// Fixed-point values: Money has 4 decimals, Quantity 2. 64-bit, no silent wrap.
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

class FixedOverflow : public std::overflow_error {
public:
    FixedOverflow() : std::overflow_error("fixed-point overflow") {}
};

namespace fixedpoint {
// Divides a 128-bit value by a power of ten with halves to even.
std::int64_t roundDiv(__int128 value, std::int64_t divisor);
std::int64_t checked(__int128 value);
// Parses decimal text (optional sign, digits, optional fraction, optional grouping commas)
// into units of 10^-scale, rounding extra decimals half to even. nullopt on malformed text.
std::optional<std::int64_t> parse(const QString &text, int scale);
// Plain text with exactly `decimals` decimals (rounded half away from zero), optional thousands grouping.
QString format(std::int64_t units, int scale, int decimals, bool grouping = false);
// Rounds a double to units of 10^-scale as its decimal text with four spare digits would give; fast where that
// cannot differ, else through the text.
std::int64_t fromDouble(double v, int scale);
std::int64_t fromDoubleViaText(double v, int scale);
}

template <int Scale, std::int64_t Factor>
class Fixed {
public:
    static constexpr int scale = Scale;
    static constexpr std::int64_t factor = Factor;

    constexpr Fixed() = default;
    static constexpr Fixed fromUnits(std::int64_t u) { Fixed f; f.m_units = u; return f; }
    explicit Fixed(int whole) : m_units(fixedpoint::checked(static_cast<__int128>(whole) * Factor)) {}
    explicit Fixed(long long whole) : m_units(fixedpoint::checked(static_cast<__int128>(whole) * Factor)) {}
    // Rounds a double (as handed back by SQLite) to this type's decimals.
    static Fixed fromDouble(double v) { return fromUnits(fixedpoint::fromDouble(v, Scale)); }
    static std::optional<Fixed> parse(const QString &text)
    {
        auto u = fixedpoint::parse(text, Scale);
        if (!u) return std::nullopt;
        return fromUnits(*u);
    }
    // Reads a database or model value: numbers, numeric text, null/empty as zero.
    static Fixed fromVariant(const QVariant &v)
    {
        if (!v.isValid() || v.isNull()) return Fixed();
        switch (v.typeId()) {
        case QMetaType::Double: case QMetaType::Float: return fromDouble(v.toDouble());
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
            return Fixed(v.toLongLong());
        default: {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) return Fixed();
            if (auto p = parse(s)) return *p;
            return fromDouble(v.toDouble());
        }
        }
    }

    std::int64_t units() const { return m_units; }
    double toDouble() const { return static_cast<double>(m_units) / Factor; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }
    // Exact decimal text with all decimals, for binding to SQL parameters.
    QString toString() const { return fixedpoint::format(m_units, Scale, Scale); }
    QString format(int decimals = 2, bool grouping = false) const
    { return fixedpoint::format(m_units, Scale, decimals, grouping); }

    Fixed operator+(Fixed o) const { return fromUnits(fixedpoint::checked(static_cast<__int128>(m_units) + o.m_units)); }
    Fixed operator-(Fixed o) const { return fromUnits(fixedpoint::checked(static_cast<__int128>(m_units) - o.m_units)); }
    Fixed operator-() const { return fromUnits(fixedpoint::checked(-static_cast<__int128>(m_units))); }
    Fixed &operator+=(Fixed o) { return *this = *this + o; }
    Fixed &operator-=(Fixed o) { return *this = *this - o; }
    Fixed abs() const { return m_units < 0 ? -*this : *this; }
    auto operator<=>(const Fixed &) const = default;

private:
    std::int64_t m_units = 0;
};

using Money = Fixed<4, 10000>;
using Quantity = Fixed<2, 100>;

// Products, rounded half to even to 4 decimals.
Money operator*(Money a, Money b);
Money operator*(Money a, Quantity q);
Money operator*(Quantity q, Money a);
// Quotient rounded half to even to 4 decimals; nullopt when dividing by zero.
std::optional<Money> divide(Money a, Money b);
std::optional<Money> divide(Money a, Quantity q);
Money toMoney(Quantity q);
// Rounds money to a quantity's 2 decimals, half to even.
Quantity toQuantity(Money m);

#include "money.h"
#include <cmath>

namespace fixedpoint {

std::int64_t checked(__int128 value)
{
    if (value > INT64_MAX || value < INT64_MIN) throw FixedOverflow();
    return static_cast<std::int64_t>(value);
}

std::int64_t roundDiv(__int128 value, std::int64_t divisorIn)
{
    __int128 divisor = divisorIn;
    if (divisor < 0) { divisor = -divisor; value = -value; }
    __int128 q = value / divisor;
    __int128 r = value % divisor;
    __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > divisor || (twice == divisor && (q % 2 != 0)))
        q += (value < 0) ? -1 : 1;
    return checked(q);
}

static std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

std::optional<std::int64_t> parse(const QString &text, int scale)
{
    QString s = text.trimmed();
    if (s.isEmpty()) return std::nullopt;
    bool neg = false;
    int i = 0;
    if (s[0] == u'-' || s[0] == u'+') { neg = s[0] == u'-'; ++i; }
    __int128 whole = 0;
    int digits = 0;
    for (; i < s.size() && s[i] != u'.'; ++i) {
        if (s[i] == u',') continue;
        if (!s[i].isDigit() || s[i].unicode() > 127) return std::nullopt;
        whole = whole * 10 + (s[i].unicode() - '0');
        if (whole > (__int128)INT64_MAX * 10) return std::nullopt;
        ++digits;
    }
    // extra fraction digits beyond scale are kept for rounding
    __int128 frac = 0;
    int fracDigits = 0;
    if (i < s.size()) {
        ++i;
        for (; i < s.size(); ++i) {
            if (!s[i].isDigit() || s[i].unicode() > 127) return std::nullopt;
            if (fracDigits < 18) { frac = frac * 10 + (s[i].unicode() - '0'); ++fracDigits; }
            ++digits;
        }
    }
    if (digits == 0) return std::nullopt;
    try {
        __int128 total = whole * pow10(fracDigits) + frac;
        if (neg) total = -total;
        if (fracDigits <= scale)
            return checked(total * pow10(scale - fracDigits));
        return roundDiv(total, pow10(fracDigits - scale));
    } catch (const FixedOverflow &) {
        return std::nullopt;
    }
}

QString format(std::int64_t units, int scale, int decimals, bool grouping)
{
    __int128 v = units;
    // Shown figures round half away from zero, as a "0.00" mask does (16.625 shows 16.63, like SQL ROUND);
    // arithmetic keeps rounding half to even.
    if (decimals < scale) {
        const std::int64_t d = pow10(scale - decimals);
        const __int128 half = d / 2;
        v = (v < 0 ? v - half : v + half) / d;
    }
    else if (decimals > scale) v *= pow10(decimals - scale);
    const bool neg = v < 0;
    if (neg) v = -v;
    const std::int64_t p = pow10(decimals);
    unsigned long long whole = static_cast<unsigned long long>(v / p);
    unsigned long long frac = static_cast<unsigned long long>(v % p);
    // Written backwards into one buffer: reports format every figure of hundreds of thousands of rows.
    char16_t buf[80];
    int at = 80;
    if (decimals > 0) {
        for (int k = 0; k < decimals && at > 40; ++k, frac /= 10) buf[--at] = char16_t(u'0' + frac % 10);
        buf[--at] = u'.';
    }
    int digits = 0;
    do {
        if (grouping && digits > 0 && digits % 3 == 0) buf[--at] = u',';
        buf[--at] = char16_t(u'0' + whole % 10);
        whole /= 10;
        ++digits;
    } while (whole != 0);
    if (neg) buf[--at] = u'-';
    return QString(reinterpret_cast<const QChar *>(buf + at), 80 - at);
}

std::int64_t fromDoubleViaText(double v, int scale)
{
    if (!std::isfinite(v)) throw FixedOverflow();
    // Through text with spare digits, so that 0.1 + binary noise becomes exactly 0.1.
    const QString s = QString::number(v, 'f', scale + 4);
    auto r = parse(s, scale);
    if (!r) throw FixedOverflow();
    return *r;
}

std::int64_t fromDouble(double v, int scale)
{
    // The text route rounds the exact value of v to scale + 4 decimals, then to scale decimals with halves to
    // even. Scaled to units, that is the nearest integer unless the fraction lies within 0.00005 of a half.
    // x below and its fraction carry errors of at most |x|·2^-52 + 2^-53 together: away from the half by more
    // than the band and those, the nearest integer is certain. Anything else goes through text.
    static constexpr double kPow10[] = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (scale >= 0 && scale <= 8) {
        const double x = v * kPow10[scale];
        if (std::fabs(x) < 0x1p50) {
            const double whole = std::floor(x);
            const double frac = x - whole;
            const double doubt = 0.00005 + std::fabs(x) * 0x1p-51 + 0x1p-50;
            if (std::fabs(frac - 0.5) > doubt)
                return static_cast<std::int64_t>(whole) + (frac > 0.5 ? 1 : 0);
        }
    }
    return fromDoubleViaText(v, scale);
}

} // namespace fixedpoint

Money operator*(Money a, Money b)
{
    return Money::fromUnits(fixedpoint::roundDiv(static_cast<__int128>(a.units()) * b.units(), Money::factor));
}
Money operator*(Money a, Quantity q)
{
    return Money::fromUnits(fixedpoint::roundDiv(static_cast<__int128>(a.units()) * q.units(), Quantity::factor));
}
Money operator*(Quantity q, Money a) { return a * q; }

std::optional<Money> divide(Money a, Money b)
{
    if (b.isZero()) return std::nullopt;
    return Money::fromUnits(fixedpoint::roundDiv(static_cast<__int128>(a.units()) * Money::factor, b.units()));
}
std::optional<Money> divide(Money a, Quantity q)
{
    if (q.isZero()) return std::nullopt;
    return Money::fromUnits(fixedpoint::roundDiv(static_cast<__int128>(a.units()) * Quantity::factor, q.units()));
}
Money toMoney(Quantity q) { return Money::fromUnits(fixedpoint::checked(static_cast<__int128>(q.units()) * 100)); }
Quantity toQuantity(Money m) { return Quantity::fromUnits(fixedpoint::roundDiv(m.units(), 100)); }

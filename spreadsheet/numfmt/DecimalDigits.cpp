#include "DecimalDigits.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace phonalyx::spreadsheet::detail {

namespace {

// Powers of ten that doubles hold exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The digits of a number that is m x 10^-p for a whole m of at most 15
// digits, as cells mostly hold (prices, measures, percentages): then m is
// its 15-digit rounding, found with a multiplication and checked with one
// division. A double lies within half a unit of its last place of such a
// decimal, less than half a step of 15 digits, so no other 15-digit decimal
// can read back as it.
bool fromShortDecimal(double magnitude, DecimalDigits& d)
{
    if (magnitude < 1e-7 || magnitude >= 1e15)
        return false;
    int decade = 0; // about log10(magnitude): the check below makes up for a miss
    if (magnitude >= 1)
        while (decade < 15 && magnitude >= kExactPowers[decade + 1])
            ++decade;
    else
        while (decade > -8 && magnitude * kExactPowers[-decade] < 1)
            --decade;
    const int places = 14 - decade;
    if (places < 0 || places > 22)
        return false;
    const double m = std::nearbyint(magnitude * kExactPowers[places]);
    if (m >= 1e15 || m / kExactPowers[places] != magnitude)
        return false;
    char reversed[16];
    int n = 0;
    for (auto whole = static_cast<std::uint64_t>(m); whole != 0; whole /= 10)
        reversed[n++] = static_cast<char>('0' + whole % 10);
    const int length = n;
    d.count = 0;
    while (n > 0)
        d.digits[d.count++] = reversed[--n];
    while (d.count > 0 && d.digits[d.count - 1] == '0')
        --d.count;
    d.point = length - places;
    return true;
}

} // namespace

DecimalDigits DecimalDigits::fromDouble(double magnitude)
{
    DecimalDigits d;
    if (!(magnitude > 0))
        return d;
    if (fromShortDecimal(magnitude, d))
        return d;
    // Shortest correctly rounded form with 15 significant digits: d.dddddddddddddde+XX
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14);
    const char* p = buffer;
    d.digits[d.count++] = *p++;
    if (*p == '.')
        ++p;
    while (p < result.ptr && *p != 'e')
        d.digits[d.count++] = *p++;
    int exponent = 0;
    if (p < result.ptr) {
        ++p;
        std::from_chars(*p == '+' ? p + 1 : p, result.ptr, exponent);
    }
    d.point = exponent + 1;
    d.stripTrailingZeros();
    return d;
}

void DecimalDigits::stripTrailingZeros() noexcept
{
    while (count > 0 && digits[count - 1] == '0')
        --count;
    if (count == 0)
        point = 0;
}

void DecimalDigits::roundToSignificant(int significant) noexcept
{
    significant = std::max(significant, 1);
    if (count <= significant)
        return;
    const bool up = digits[significant] >= '5';
    count = significant;
    if (up) {
        int i = count - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';
            count = 1;
            ++point;
        }
    }
    stripTrailingZeros();
}

void DecimalDigits::roundToDecimals(int decimals) noexcept
{
    if (count == 0)
        return;
    const int keep = point + decimals;
    if (keep >= count)
        return;
    if (keep < 0) {
        *this = DecimalDigits();
        return;
    }
    if (keep == 0) {
        // Everything lies below the last place kept: 0.5 of that place rounds up to one of it.
        if (digits[0] >= '5') {
            digits[0] = '1';
            count = 1;
            ++point;
        } else {
            *this = DecimalDigits();
        }
        return;
    }
    roundToSignificant(keep);
}

} // namespace phonalyx::spreadsheet::detail

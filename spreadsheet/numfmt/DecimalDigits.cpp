#include "DecimalDigits.h"

#include <charconv>

namespace phonalyx::spreadsheet::detail {

DecimalDigits DecimalDigits::fromDouble(double magnitude)
{
    DecimalDigits d;
    if (!(magnitude > 0))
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

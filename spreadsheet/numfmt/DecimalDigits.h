#pragma once
// A non-negative number as the spreadsheet keeps it for display: at most 15
// significant decimal digits, value = 0.d1d2...dn x 10^point. Rounding works
// on these digits, half away from zero, so 2.675 rounds to 2.68 as shown.

#include <algorithm>

namespace phonalyx::spreadsheet::detail {

struct DecimalDigits {
    char digits[24] = {}; // '0'..'9', never a trailing zero
    int count = 0;        // number of digits; 0 for zero
    int point = 0;

    static DecimalDigits fromDouble(double magnitude);

    bool isZero() const noexcept { return count == 0; }
    // Rounds to `decimals` places after the decimal point.
    void roundToDecimals(int decimals) noexcept;
    // Rounds to `significant` digits in all (at least one).
    void roundToSignificant(int significant) noexcept;
    // Multiplies by 10^exponent.
    void shift(int exponent) noexcept
    {
        if (count != 0)
            point += exponent;
    }

    // Digits before the decimal point, without leading zeros (0 for values below 1).
    int integerLength() const noexcept { return count == 0 ? 0 : std::max(point, 0); }
    char integerDigit(int fromLeft) const noexcept
    {
        return fromLeft < count ? digits[fromLeft] : '0';
    }
    // Digits after the decimal point up to the last non-zero one.
    int fractionLength() const noexcept { return std::max(count - point, 0); }
    char fractionDigit(int index) const noexcept
    {
        const int at = point + index;
        return at >= 0 && at < count ? digits[at] : '0';
    }

private:
    void stripTrailingZeros() noexcept;
};

} // namespace phonalyx::spreadsheet::detail

#include "spreadsheet/numfmt/DecimalDigits.h"

#include <gtest/gtest.h>

#include <string>

namespace phonalyx::spreadsheet::detail {
namespace {

std::string text(const DecimalDigits& d)
{
    return std::string(d.digits, static_cast<std::size_t>(d.count)) + "e" + std::to_string(d.point);
}

struct DigitsCase {
    double value;
    const char* digits; // significant digits "e" point
};

// Fifteen significant digits, trailing zeros dropped, value = 0.digits x 10^point.
// clang-format off
constexpr DigitsCase kFromDouble[] = {
    {0, "e0"},
    {1, "1e1"},
    {0.1 + 0.2, "3e0"},
    {123.456, "123456e3"},
    {0.00012, "12e-3"},
    {1e300, "1e301"},
    {123456789012345678.0, "123456789012346e18"},
    {5e-324, "494065645841247e-323"},
};
// clang-format on

struct RoundCase {
    double value;
    int decimals;
    const char* digits;
};

// clang-format off
constexpr RoundCase kRoundToDecimals[] = {
    {2.675, 2, "268e1"},
    {0.5, 0, "1e1"},
    {0.49, 0, "e0"},
    {9.995, 2, "1e2"},
    {0.004, 2, "e0"},
    {0.005, 2, "1e-1"},
    {123.4, -1, "12e3"},
    {1234.5, 5, "12345e4"},
};
// clang-format on

TEST(DecimalDigits, KeepsFifteenSignificantDigits)
{
    for (const DigitsCase& c : kFromDouble)
        EXPECT_EQ(text(DecimalDigits::fromDouble(c.value)), c.digits) << c.value;
}

TEST(DecimalDigits, RoundsHalfAwayFromZero)
{
    for (const RoundCase& c : kRoundToDecimals) {
        DecimalDigits d = DecimalDigits::fromDouble(c.value);
        d.roundToDecimals(c.decimals);
        EXPECT_EQ(text(d), c.digits) << c.value << " to " << c.decimals;
    }
    DecimalDigits nines = DecimalDigits::fromDouble(999999);
    nines.roundToSignificant(3);
    EXPECT_EQ(text(nines), "1e7");
}

} // namespace
} // namespace phonalyx::spreadsheet::detail

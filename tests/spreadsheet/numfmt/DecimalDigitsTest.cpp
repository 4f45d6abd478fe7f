#include "spreadsheet/numfmt/DecimalDigits.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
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

// The digits of a 15-digit fixed-precision conversion, the plain way.
std::string roundedToFifteen(double value)
{
    char buffer[40];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    std::string digits;
    const char* p = buffer;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    int exponent = 0;
    std::from_chars(p[1] == '+' ? p + 2 : p + 1, end, exponent);
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    return digits + "e" + std::to_string(exponent + 1);
}

TEST(DecimalDigits, AgreeWithAFifteenDigitConversionForEveryKindOfDouble)
{
    // Doubles of every bit pattern, short decimals as cells hold them
    // (prices, percentages, measures) and the ones just beside them.
    std::mt19937_64 random(17);
    std::uniform_int_distribution<std::int64_t> cents(0, 100000000);
    for (int i = 0; i < 300000; ++i) {
        double values[4];
        values[0] = std::abs(std::bit_cast<double>(random()));
        values[1] = static_cast<double>(cents(random)) / 100;
        values[2] = std::nextafter(values[1], 1e300);
        values[3] = static_cast<double>(cents(random)) / 1e7 * 1e-3;
        for (const double value : values) {
            if (!std::isfinite(value) || !(value > 0))
                continue;
            ASSERT_EQ(text(DecimalDigits::fromDouble(value)), roundedToFifteen(value))
                << std::bit_cast<std::uint64_t>(value);
        }
    }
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

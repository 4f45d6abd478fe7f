#include "FormatCases.h"

namespace phonalyx::spreadsheet::test {
namespace {

// General in a cell of standard width shows at most 11 characters, not
// counting the minus sign: decimals are rounded to fit, numbers whose integer
// digits do not fit switch to scientific notation with a mantissa cut to
// what is left. The cases with a minus sign and the small numbers are
// results of the application recorded with their values and codes in the
// issue that reported the differences.
// clang-format off
constexpr FormatCase kWholeNumbers[] = {
    {"General", 0, "0"},
    {"General", -0.0, "0"},
    {"General", 1, "1"},
    {"General", -1, "-1"},
    {"General", 12345, "12345"},
    {"General", 99999999999, "99999999999"},
    {"General", 10000000000, "10000000000"},
    {"General", -9999999999, "-9999999999"},
    {"General", -99999999999, "-99999999999"},
    {"General", 100000000000, "1E+11"},
    {"General", 123456789012, "1.23457E+11"},
    {"General", 1234567890123, "1.23457E+12"},
    {"General", -1234567890123, "-1.23457E+12"},
    {"General", -12345678901, "-12345678901"},
    {"General", -12345670000, "-12345670000"},
    {"General", -123456789012, "-1.23457E+11"},
    {"General", 1e15, "1E+15"},
    {"General", 123456789012345678.0, "1.23457E+17"},
    {"General", 1e100, "1E+100"},
    {"General", 1.23456789e100, "1.2346E+100"},
    {"General", -1.5e200, "-1.5E+200"},
    {"General", -1.23456789e100, "-1.2346E+100"},
};
// clang-format on

// clang-format off
constexpr FormatCase kDecimals[] = {
    {"General", 0.5, "0.5"},
    {"General", -0.5, "-0.5"},
    {"General", 1.1, "1.1"},
    {"General", 12345.6789, "12345.6789"},
    {"General", 123456.789012, "123456.789"},
    {"General", 3.14159265358979, "3.141592654"},
    {"General", -3.14159265358979, "-3.141592654"},
    {"General", 0.1234567890123, "0.123456789"},
    {"General", -0.1234567890123, "-0.123456789"},
    {"General", -0.001234567, "-0.001234567"},
    {"General", 1234567890.5, "1234567891"},
    {"General", 12345678901.4, "12345678901"},
    {"General", 99999999999.6, "1E+11"},
    {"General", 0.1 + 0.2, "0.3"}, // 15 significant digits hide the binary error
    {"General", 2.675, "2.675"},
    {"General", 1.0000000000000002, "1"},
};
// clang-format on

// clang-format off
constexpr FormatCase kSmallNumbers[] = {
    {"General", 0.001, "0.001"},
    {"General", 0.0001, "0.0001"},
    {"General", 0.000123456789, "0.000123457"},
    {"General", 0.00001, "0.00001"},
    {"General", -0.00001, "-0.00001"},
    {"General", 0.0000123, "0.0000123"},
    {"General", 0.000000123, "0.000000123"},
    {"General", 0.000000001, "0.000000001"},
    {"General", 0.0000000001, "1E-10"},
    {"General", 0.0000000123, "1.23E-08"},
    {"General", 0.0000123456789, "1.23457E-05"},
    {"General", -0.0000123456789, "-1.23457E-05"},
    {"General", -1.23456789E-14, "-1.23457E-14"},
    {"General", 0.0000999999999999, "0.0001"},
    {"General", 1.5e-10, "1.5E-10"},
    {"General", 1e-100, "1E-100"},
    {"General", 2.2250738585072014e-308, "2.2251E-308"},
};
// clang-format on

TEST(GeneralNumber, WholeNumbersFitElevenCharactersOrGoScientific)
{
    expectShown(kWholeNumbers);
}

TEST(GeneralNumber, DecimalsRoundToTheRoomLeft)
{
    expectShown(kDecimals);
}

TEST(GeneralNumber, SmallNumbersStayDecimalWhileAllTheirDigitsFit)
{
    expectShown(kSmallNumbers);
}

// A number in a text-formatted cell follows the same rule.
TEST(GeneralNumber, NumbersUnderTheTextFormat)
{
    const NumberFormat text("@");
    EXPECT_EQ(text.format(-0.001234567), "-0.001234567");
    EXPECT_EQ(text.format(0.000000123), "0.000000123");
    EXPECT_EQ(text.format(-1.23456789E-14), "-1.23457E-14");
    EXPECT_EQ(text.format(-12345670000), "-12345670000");
}

TEST(GeneralNumber, DefaultFormatAndEmptyCodeAreGeneral)
{
    EXPECT_EQ(NumberFormat().format(1234567890123), "1.23457E+12");
    EXPECT_EQ(NumberFormat("").format(0.25), "0.25");
    EXPECT_EQ(NumberFormat("GENERAL").format(-7), "-7");
    EXPECT_EQ(NumberFormat().code(), "General");
}

} // namespace
} // namespace phonalyx::spreadsheet::test

#include "FormatCases.h"

namespace phonalyx::spreadsheet::test {
namespace {

// Rounding is half away from zero on the 15 significant digits the
// application keeps, so 2.675 (2.67499999... in binary) shows 2.68 as the
// application shows it. A negative number that rounds to zero loses its
// minus sign under a one-section format and keeps it otherwise (results of
// the application's TEXT() reported in public issue threads).
// clang-format off
constexpr FormatCase kDigits[] = {
    {"0", 1234.5, "1235"},
    {"0", 0.4, "0"},
    {"0", 2.5, "3"},
    {"0", -2.5, "-3"},
    {"0.00", 2.675, "2.68"},
    {"0.00", 1.005, "1.01"},
    {"0.00", 0, "0.00"},
    {"0.00", -0.001, "0.00"},
    {"0%", -0.001, "0%"},
    {"0.0;@", -0.01, "-0.0"},
    {"0.0;-0.0", -0.01, "-0.0"},
    {"-0.0", -1, "--1.0"},
    {"-0.0", -0.01, "-0.0"},
    {"0.00", 1e-20, "0.00"},
    {"#", 0, ""},
    {"#.##", 0.5, ".5"},
    {"#.##", 1.5, "1.5"},
    {"0.#", 1, "1."},
    {".00", 1.5, "1.50"},
    {"00000", 123, "00123"},
    {"0.0??", 1.5, "1.5  "},
    {"???.???", 12.5, " 12.5  "},
    {"000-00-0000", 123456789, "123-45-6789"},
    {"(###) ###-####", 5551234567, "(555) 123-4567"},
    {"###-####", 12345678, "1234-5678"},
    {"0", 1e20, "100000000000000000000"},
    {"0", 123456789012345678.0, "123456789012346000"},
    {"0.00000000000000000000", 0.1, "0.10000000000000000000"},
    {"0.0000000", 0.0000001, "0.0000001"},
    {"#.0", 1e30, "1000000000000000000000000000000.0"},
};
// clang-format on

// Commas between placeholders group thousands; trailing commas divide by 1000.
// clang-format off
constexpr FormatCase kThousands[] = {
    {"#,##0", 1234567, "1,234,567"},
    {"#,##0", 12, "12"},
    {"#,##0", 0, "0"},
    {"#,###", 0, ""},
    {"#,##0.00", 1234567.891, "1,234,567.89"},
    {"#,##0.00", -1234.5, "-1,234.50"},
    {"0,000", 5, "0,005"},
    {"#,##0", 123456789012345.0, "123,456,789,012,345"},
    {"#,##0,", 1234567, "1,235"},
    {"#,##0,,", 1234567890, "1,235"},
    {"0.0,,\"M\"", 123456789, "123.5M"},
    {"#,##0,\"K\"", 999, "1K"},
    {"0,.0", 1500, "1.5"},
    {"#.0000,,,", 123456789012, "123.4568"},
    {"#.0000,,,", 4321, ".0000"},
    {"#.0000,,,", -4321234, "-.0043"},
    {"#.0000,,", 1234652.68499999999995, "1.2347"},
    {"#,###.00", 1234652.68499999999995, "1,234,652.69"},
    {"###,###", 123456789012, "123,456,789,012"},
    {",0", 5, ",5"},
};
// clang-format on

// clang-format off
constexpr FormatCase kPercent[] = {
    {"0%", 0.125, "13%"},
    {"0.00%", 0.12345, "12.35%"},
    {"0%", -0.5, "-50%"},
    {"0%", 1, "100%"},
    {"0.0%", 0.0005, "0.1%"},
    {"#,##0%", 123.45, "12,345%"},
};
// clang-format on

// E+ shows the exponent's sign always, E- only when negative; the exponent
// has at least as many digits as placeholders and is a multiple of the
// mantissa's integer placeholders (##0.0E+0 is engineering notation), and a
// zero fills them all (results reported from the application in public
// issue threads on number formats).
// clang-format off
constexpr FormatCase kScientific[] = {
    {"0.00E+00", 12345, "1.23E+04"},
    {"0.00E+00", 0.00012, "1.20E-04"},
    {"0.00E+00", 0, "0.00E+00"},
    {"0.00E+00", -12345, "-1.23E+04"},
    {"0.00E+00", 9.999, "1.00E+01"},
    {"0.00E+00", 1e100, "1.00E+100"},
    {"0.00E-00", 12345, "1.23E04"},
    {"0.00E-00", 0.00012, "1.20E-04"},
    {"0.00e+00", 12345, "1.23e+04"},
    {"0E+0", 12345, "1E+4"},
    {"##0.0E+0", 0, "000.0E+0"},
    {"##0.0E+0", 1, "1.0E+0"},
    {"##0.0E+0", 100000, "100.0E+3"},
    {"#0.00E+00", 12345, "1.23E+04"},
    {"#0.00E+00", 123456, "12.35E+04"},
    {"##0.0E+0", 12345, "12.3E+3"},
    {"##0.0E+0", 1234567, "1.2E+6"},
    {"##0.0E+0", 0.00012, "120.0E-6"},
    {"0.0E+00\" m\"", 1500, "1.5E+03 m"},
    {"#E-0", 3.14159, "3E0"},
    {"000E-0", 10, "010E0"},
    {"##0.0E-00", 1, "1.0E00"},
    {"0\"abde\".0\"??\"000E+00", 12.3456789, "1abde.2??346E+01"},
};
// clang-format on

// Text around the exponent: the sign stands right before the exponent's
// digits, after any text between the E and them; its placeholders pad as an
// integer's do; percent signs and commas in a scientific section show or
// group as written and scale nothing (cached results of the application in
// the approximate-number test workbook of a public spreadsheet library).
// clang-format off
constexpr FormatCase kScientificWithText[] = {
    {"|#|e-|#|", 123456.789, "|1|e|5|"},
    {"|#.#|e+|#|", 123456.789, "|1.2|e|+5|"},
    {"|#.#|E+|#|", 123456.789, "|1.2|E|+5|"},
    {"|####.####|e-|#|", 123456.789, "|12.3457|e|4|"},
    {"|#,######.####|e-|#|", 123456.789, "|123,456.789|e|0|"},
    {"|0000.0000|e-|0|", 123456.789, "|0012.3457|e|4|"},
    {"|????.????|e-|?|", 123456.789, "|  12.3457|e|4|"},
    {"|0000000.0000|e-|0|", 1.23456789E-5, "|0000123.4568|e|-7|"},
    {"|#.#|e+|????|", 1.2345678000000001E+142, "|1.2|e|+ 142|"},
    {"|#.#|e+|00000|", 1.2345678e-142, "|1.2|e|-00142|"},
    {"|#.#|e+|#|", 0, "|0.|e|+0|"},
    {"|#%e-#|", 123456.789, "|1%e5|"},
    {"|#e+#%|", 123456.789, "|1e+5%|"},
    {"|#,e-#|", 123456.789, "|1e5|"},
    {"|####.####|e-|#|", 0, "|0000.|e|0|"},
    {"|?,??????.????|e+|?|", 0, "|0,000,000.    |e|+0|"},
    {"|?,??????.????|e-|?|", 1.23456789E-5, "|      123.4568|e|-7|"},
    {"|##.####|e+|#|", 0.0000123456789, "|12.3457|e|-6|"},
    {"|#|e+|#|", -0.0000123456789, "-|1|e|-5|"},
    {"#E+#", 123456.789, "1E+5"},
    {"0E-0", 123456.789, "1E5"},
};
// clang-format on

// Quoted text, escaped characters, _x as one space, *x as nothing; the
// minus sign of a one-section format goes in front of everything.
// clang-format off
constexpr FormatCase kLiterals[] = {
    {"\"$\"#,##0.00", 1234.5, "$1,234.50"},
    {"$#,##0.00", -1234.5, "-$1,234.50"},
    {"0\" units\"", 5, "5 units"},
    {"0 \"kg\"", 5, "5 kg"},
    {"\\A0", 5, "A5"},
    {"!N0", 5, "N5"},
    {"\"abc\"", 5, "abc"},
    {"#,##0_);(#,##0)", 1234, "1,234 "},
    {"#,##0_);(#,##0)", -1234, "(1,234)"},
    {"_(* #,##0_)", 1234, " 1,234 "},
    {"**0", 5, "5"},
    {"0*-", 5, "5"},
    {"\"\xE2\x82\xAC\"0.00", 2,
     "\xE2\x82\xAC"
     "2.00"},
    {"\"unterminated", 5, "unterminated"},
    {"General\" kg\"", 5, "5 kg"},
    {"\"Total: \"General", 1234567890123, "Total: 1.23457E+12"},
    {"[Red]0.00", 1, "1.00"},
    {"[Color10]0", 5, "5"},
    {"[DBNum1]0", 5, "5"},
};
// clang-format on

// A blank ? keeps the width of its digit and, where a thousands separator
// would follow it, of the separator too (cached results of the application
// in the number-format test workbook of a public spreadsheet library).
// clang-format off
constexpr FormatCase kQuestionMarksWithSeparators[] = {
    {"?,?????????", 1234567, "    1,234,567"},
    {"??,???????", 1234567, "  1,234,567"},
    {"?,???????", 1234567, " 1,234,567"},
    {"?,???????", -1234567, "- 1,234,567"},
    {"#,##.#", 1234567, "1,234,567."},
    {"|??.?|", 1.1, "| 1.1|"},
    {"|?.??|", 1.1, "|1.1 |"},
};
// clang-format on

// A section that shows no digit of the value shows no minus sign either
// (results of the application recorded in the issue that reported the
// differences; published test tables that give -r for \\r disagree).
// clang-format off
constexpr FormatCase kCodesWithoutDigits[] = {
    {"\\r", -1, "r"},
    {"\\r", 1, "r"},
    {"\\r", 0, "r"},
    {"\"abc\"", -5, "abc"},
    {"A\"TODO\"", -1, "ATODO"},
    {"\"abc\"_)", -5, "abc "},
    {"[Red]\"neg\"", -0.5, "neg"},
    {"\"n=\"General", -5, "-n=5"},
    {"\"n=\"0", -5, "-n=5"},
};
// clang-format on

// _x pads with one blank in whichever section it stands, the last one
// included, and only there: a section without _) has no trailing blank
// while its neighbour has one (published test tables conformed to the
// application for the accounting code; the application's own built-in
// codes 37 to 40 for the others).
// clang-format off
constexpr FormatCase kPadding[] = {
    {"#,##0.00;(#,##0.00)", 123, "123.00"},
    {"#,##0.00;(#,##0.00)", -123, "(123.00)"},
    {"#,##0.00;(#,##0.00)", 0, "0.00"},
    {"#,##0.00_);(#,##0.00)", 123, "123.00 "},
    {"#,##0.00_);(#,##0.00)", -123, "(123.00)"},
    {"#,##0.00_);(#,##0.00)", 0, "0.00 "},
    {"#,##0.00;(#,##0.00)_)", -123, "(123.00) "},
    {"#,##0.00_);(#,##0.00);0.00", 0, "0.00"},
    {"#,##0.00;(#,##0.00);0.00_)", 0, "0.00 "},
    {"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)", 1, " $1 "},
    {"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)", -1, " $(1)"},
    {"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)", 0, " $- "},
    {"[$$-409]#,##0.00_);([$$-409]#,##0.00)", 5, "$5.00 "},
    {"[$$-409]#,##0.00_);([$$-409]#,##0.00)", -5, "($5.00)"},
    {"#,##0.00_\xE2\x82\xAC", 5, "5.00 "},
};
// clang-format on

TEST(NumberSection, DigitPlaceholdersAndRounding)
{
    expectShown(kDigits);
}
TEST(NumberSection, ThousandsSeparatorsAndScaling)
{
    expectShown(kThousands);
}
TEST(NumberSection, QuestionMarksKeepTheirSeparatorsWidth)
{
    expectShown(kQuestionMarksWithSeparators);
}
TEST(NumberSection, Percent)
{
    expectShown(kPercent);
}
TEST(NumberSection, ScientificNotation)
{
    expectShown(kScientific);
}
TEST(NumberSection, ScientificWithTextAroundTheExponent)
{
    expectShown(kScientificWithText);
}
TEST(NumberSection, CodesWithoutDigitsShowNoSign)
{
    expectShown(kCodesWithoutDigits);
}
TEST(NumberSection, PaddingStandsOnlyWhereWritten)
{
    expectShown(kPadding);
    const NumberFormat accounting("_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)");
    EXPECT_EQ(accounting.formatText("text"), " text ");
}
TEST(NumberSection, LiteralText)
{
    expectShown(kLiterals);
}

} // namespace
} // namespace phonalyx::spreadsheet::test

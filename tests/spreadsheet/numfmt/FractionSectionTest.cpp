#include "FormatCases.h"

namespace phonalyx::spreadsheet::test {
namespace {

// Below 1 the closest fraction whose denominator the placeholders allow
// (0.3 under one digit is 2/7, 0.21 under two is 17/81, -0.9 is - 8/9:
// results of the application recorded in the issue that reported the
// differences); from 1 up the last convergent of the continued fraction that
// fits, even where a closer fraction exists (123.456 is 123 1/2, 123 26/57
// and 123 57/125 under one, two and three digits in the application's help
// on fraction formats; 123456.789 is 123456 15/19 in results published from
// the application in a public issue thread, not the closer 71/90).
// 0.123251512342345 under ????????? is 480894/3901729 and sits as the
// application places it (results reported in public issue threads). A fixed
// denominator is used as written and not reduced; a whole number shows
// blanks where the fraction would stand, text between the placeholders
// included.
// clang-format off
constexpr FormatCase kFractions[] = {
    {"# ?/?", 1.25, "1 1/4"},
    {"# ?/?", 0.5, " 1/2"},
    {"# ?/?", 1.3, "1 1/3"},
    {"# ?/?", 0.3, " 2/7"},
    {"# ?/?", -0.9, "- 8/9"},
    {"?\?/??", 0.21, "17/81"},
    {"# ?/?", 123.456, "123 1/2"},
    {"# ?\?/??", 123.456, "123 26/57"},
    {"# ??\?/???", 123.456, "123  57/125"},
    {"?/?", 4.0 / 11, "3/8"},
    {"?/?", 1.3, "4/3"},
    {"# ?\?/??", 123456.789, "123456 15/19"},
    {"# ?\?/??", 0.01, "  1/99"},
    {"# ?\?/?????????", 0.123251512342345, " 480894/3901729  "},
    {"\"s\"?\?/?????????\"e\"", 0.123251512342345, "s480894/3901729  e"},
    {"# \"h\" ? \"a\" / \"b\" ?", 1.2, "1 h 1 a / b 5"},
    {"# \"h\" ? \"a\" / \"b\" ?", 1, "1            "},
    {"#\"aabded\"\\ ?\?/??", 12.3456789, "12aabded 28/81"},
    {"#,### ?/10", 1000.1, "1,000 1/10"},
    {"# ?/2", 3.1, "3    "},
    {"# ?/?", -1.25, "-1 1/4"},
    {"# ?/?", 2, "2    "},
    {"# ?/?", 0.99, "1    "},
    {"# ?/?", 0, "0    "},
    {"0 ?/?", 0.5, "0 1/2"},
    {"# ?\?/??", 3.14159, "3  1/7 "},
    {"# ?\?/??", 0.25, "  1/4 "},
    {"# ??\?/???", 3.14159265358979, "3  16/113"},
    {"?/?", 1.5, "3/2"},
    {"?/?", 0, "0/1"},
    {"?/8", 2.5, "20/8"},
    {"# ?/8", 1.5, "1 4/8"},
    {"# ?/8", 1.99, "2    "},
    {"# ?\?/16", 0.3125, "  5/16"},
    {"# ?/4\" in\"", 2.75, "2 3/4 in"},
};
// clang-format on

// Text between the whole part and the numerator shows beside digits, turns
// to blanks beside blank ? placeholders and disappears beside a whole part
// that shows nothing; a 0 in the numerator shows a whole number's zero
// fraction; a # denominator leaves a whole number without blanks (cached
// results of the application in the number-format test workbook of a
// public spreadsheet library, and cases recorded in the issue).
// clang-format off
constexpr FormatCase kTextBetweenTheParts[] = {
    {"|#\\:#=/=?|", 23.75, "|23:3=/=4|"},
    {"|#\\:#/#|", 0.75, "|3/4|"},
    {"|#\\:? ?=/=#|", 23.75, "|2:3 3=/=4|"},
    {"|#_#=/=?|", 3.75, "|15 =/=4|"},
    {"|#\\:#=/=?|", 0, "|0      |"},
    {"|#\\:0=/=?|", 0, "|0=/=1|"},
    {"|?\\:#=/=#|", 0.75, "|  3=/=4|"},
    {"|0\\:#=/=#|", 0.75, "|0:3=/=4|"},
    {"|#_#/#|", 0, "|0 /1|"},
    {"|#-#-#\\:#/#|", 23.75, "|-2-3:3/4|"},
    {"0\\:0=/=0", 0, "0:0=/=1"},
    {"#\\:#=/=#", 1, "1"},
    {"# ?? / ?????????", 0.123251512342345, " 480894 / 3901729  "},
    {"# ?? / ?????????", 1.2345, "1 469 / 2000     "},
    {"# ?? / ?????????", 0.5, "  1 / 2        "},
    {"# ?? / ?????????", 2, "2               "},
};
// clang-format on

TEST(FractionSection, ClosestFractionWithinThePlaceholders)
{
    expectShown(kFractions);
}
TEST(FractionSection, TextBetweenTheWholePartAndTheFraction)
{
    expectShown(kTextBetweenTheParts);
}

} // namespace
} // namespace phonalyx::spreadsheet::test

#include "FormatCases.h"

namespace phonalyx::spreadsheet::test {
namespace {

// The last convergent of the value's continued fraction whose denominator
// the placeholders allow: the application's own choice, which is not always
// the closest fraction (123.456 shows 123 1/2 and 123 26/57, 4/11 shows 1/3
// under one digit: examples in public help pages on fraction formats; 0.01
// under ##/## shows no fraction and 0.123251512342345 under ?????????
// 480894/3901729: results reported from the application in public issue
// threads). A fixed denominator is used as written and not reduced; a whole
// number shows blanks where the fraction would stand, text between the
// placeholders included.
// clang-format off
constexpr FormatCase kFractions[] = {
    {"# ?/?", 1.25, "1 1/4"},
    {"# ?/?", 0.5, " 1/2"},
    {"# ?/?", 1.3, "1 1/3"},
    {"# ?/?", 123.456, "123 1/2"},
    {"# ?\?/??", 123.456, "123 26/57"},
    {"?/?", 4.0 / 11, "1/3"},
    {"# ?\?/??", 0.01, "0      "},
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

TEST(FractionSection, ClosestFractionWithinThePlaceholders)
{
    expectShown(kFractions);
}

} // namespace
} // namespace phonalyx::spreadsheet::test

#include "FormatCases.h"

namespace phonalyx::spreadsheet::test {
namespace {

// The closest fraction whose denominator the placeholders allow (smallest
// denominator on a tie); a fixed denominator is used as written and not
// reduced; a whole number shows blanks where the fraction would stand.
constexpr FormatCase kFractions[] = {
    {"# ?/?", 1.25, "1 1/4"},
    {"# ?/?", 0.5, " 1/2"},
    {"# ?/?", 1.3, "1 2/7"},
    {"# ?/?", -1.25, "-1 1/4"},
    {"# ?/?", 2, "2    "},
    {"# ?/?", 0.99, "1    "},
    {"# ?/?", 0, "0    "},
    {"0 ?/?", 0.5, "0 1/2"},
    {"# ?\?/??", 3.14159, "3 14/99"},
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

TEST(FractionSection, ClosestFractionWithinThePlaceholders)
{
    expectShown(kFractions);
}

} // namespace
} // namespace phonalyx::spreadsheet::test

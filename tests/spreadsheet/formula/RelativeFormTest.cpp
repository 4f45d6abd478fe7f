// Which formulas are of one relative form, and so share one parsed program
// on a sheet: the same tokens, with relative references at the same offsets
// from the cells they are written for.

#include "spreadsheet/formula/RelativeForm.h"

#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet;
using namespace phonalyx::spreadsheet::formula;

TEST(FormulaRelativeForm, SameOnlyWhereEveryPartReadsAlike)
{
    struct Case {
        const char* first;
        const char* firstAt;
        const char* second;
        const char* secondAt;
        bool same;
    } cases[] = {
        {"A1&\"x\"", "I1", "A2&\"x\"", "I2", true},
        {"A1&\"x\"", "I1", "A1&\"x\"", "I2", false}, // the same text reads another cell
        {"A1&\"x\"", "I1", "A2&\"y\"", "I2", false},
        {"$A$1*2", "B1", "$A$1*2", "B7", true},
        {"$A$1*2", "B1", "$A$2*2", "B2", false},
        {"A$1+B1", "C1", "A$1+B2", "C2", true},
        {"A$1+B1", "C1", "A$2+B2", "C2", false},
        {"$A1", "B1", "$A1", "C1", true},
        {"$A1", "B1", "$B1", "C1", false},
        {"SUM(A:A)", "B1", "SUM(A:A)", "B9", true},
        {"SUM(A:A)", "B1", "SUM(B:B)", "C1", true},
        {"SUM(A:A)", "B1", "SUM(A:A)", "C1", false},
        {"SUM(1:2)", "B1", "SUM(1:2)", "C1", true},
        {"A1:B2", "C3", "A2:B3", "C4", true},
        {"A1:B2", "C3", "A2:B4", "C4", false},
        {"Two!A1", "B1", "Two!A2", "B2", true},
        {"Two!A1", "B1", "One!A2", "B2", false},
        {"Two!A1", "B1", "A2", "B2", false},
        {"\"A1\"&B1", "C1", "\"A2\"&B2", "C2", false}, // text, not a reference
        {"Price*A1", "B1", "Price*A2", "B2", true},
        {"Price*A1", "B1", "Cost*A2", "B2", false},
        {"ROW()", "B1", "ROW()", "B5", true},
        {"A1+1", "B1", "A2+10", "B2", false},
        {"Two!#REF!+A1", "B1", "Two!#REF!+A2", "B2", true},
        {"A1", "B2", "A1", "B1", false}, // one row above, or the row itself
    };
    for (const auto& c : cases) {
        RelativeForm first, second;
        ASSERT_TRUE(first.read(c.first, *parseA1(c.firstAt))) << c.first;
        ASSERT_TRUE(second.read(c.second, *parseA1(c.secondAt))) << c.second;
        EXPECT_EQ(first.text() == second.text(), c.same)
            << c.first << " at " << c.firstAt << ", " << c.second << " at " << c.secondAt;
    }
}

TEST(FormulaRelativeForm, LeavesWhatItCannotReadToTheParser)
{
    RelativeForm form;
    for (const char* formula : {"A1 @ 2", "'unclosed"})
        EXPECT_FALSE(form.read(formula, CellRef{1, 1})) << formula;
}

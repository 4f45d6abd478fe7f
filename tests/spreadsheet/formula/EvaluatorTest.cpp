// The evaluator's rules: operators, coercion, comparison order, errors,
// references of every kind, implicit intersection and arrays.

#include "MemoryContext.h"
#include "ShowValue.h"

#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet;
using namespace phonalyx::spreadsheet::formula;
using phonalyx::test::MemoryContext;
using phonalyx::test::show;

namespace {

// Every evaluator test builds its own copy of this book, so the formulas set in C2 and C3 never
// carry over between tests. Sheet 0 mixes kinds on purpose: A1 is text, A5 is text that reads as
// 7, A6 is TRUE, and A2:A4 and B2:B4 hold the numbers the range and array cases add up.
MemoryContext workbook()
{
    MemoryContext book;
    book.set(0, "A1", Value::text("abc"));
    book.set(0, "A2", Value::number(10));
    book.set(0, "A3", Value::number(20));
    book.set(0, "A4", Value::number(30));
    book.set(0, "A5", Value::text("7"));
    book.set(0, "A6", Value::boolean(true));
    book.set(0, "B2", Value::number(1));
    book.set(0, "B3", Value::number(2));
    book.set(0, "B4", Value::number(3));
    book.set(1, "A1", Value::number(100));
    book.set(1, "A2", Value::number(200));
    book.set(0, "G1", Value::text("Qty"));
    book.set(0, "H1", Value::text("Price"));
    // G2:H4 hold Qty 1 to 3 and Price 10 to 30 under the headers in row 1. So SUM(Sales[Price]) is
    // 10+20+30 = 60, Qty through Price adds 6+60 = 66, and at row 3 [@Qty]*[@Price] is 2*20 = 40.
    for (int r = 2; r <= 4; ++r) {
        book.set(0, "G" + std::to_string(r), Value::number(r - 1));
        book.set(0, "H" + std::to_string(r), Value::number((r - 1) * 10));
    }
    book.tables.push_back({"Sales", 0, CellRect{1, 7, 4, 8}, 1, 0, {"Qty", "Price"}});
    // The cases write these names as Rate and Prices, so name lookup is expected to ignore case:
    // Rate*4 is 0.5*4 = 2.
    book.names["RATE"] = "0.5";
    book.names["PRICES"] = "Sheet1!$H$2:$H$4";
    // C3 reads C2, which reads A2, so C3 gives 10*2+1 = 21 only if the whole chain is worked
    // through.
    book.setFormula(0, "C2", "A2*2");
    book.setFormula(0, "C3", "C2+1");
    return book;
}

} // namespace

TEST(FormulaEvaluator, AppliesOperatorsAndCoercion)
{
    MemoryContext book = workbook();
    // Unary minus binds before ^, so -2^2 is 4, and ^ groups from the left, so 2^3^2 is 8^2 = 64.
    // The comparison rows expect numbers to sort below text and text below logicals, text to
    // compare without case, and an empty cell to equal both 0 and "".
    struct Case {
        const char* formula;
        const char* shown;
    } cases[] = {
        {"1+2*3", "7"},
        {"-2^2", "4"},
        {"2^3^2", "64"},
        {"\"1\"+1", "2"},
        {"TRUE+1", "2"},
        {"\"abc\"+1", "#VALUE!"},
        {"A1&1.5", "\"abc1.5\""},
        {"1/0", "#DIV/0!"},
        {"50%", "0.5"},
        {"0.1+0.2", "0.3"},
        {"0.1+0.2=0.3", "TRUE"},
        {"1/3&\"\"", "\"0.333333333333333\""},
        {"10^20&\"\"", "\"1E+20\""},
        {"\"abc\"=\"ABC\"", "TRUE"},
        {"\"a\"<\"B\"", "TRUE"},
        {"1<\"0\"", "TRUE"},
        {"\"z\"<FALSE", "TRUE"},
        {"A9=0", "TRUE"},
        {"A9=\"\"", "TRUE"},
        {"A9", "0"},
        {"#N/A+1", "#N/A"},
        {"1+#DIV/0!&#N/A", "#DIV/0!"},
        {"\"2024-01-31\"+0", "45322"},
        {"\"1,000\"*2", "2000"},
        {"A5*2", "14"},
        {"A6*2", "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(book.evaluate(c.formula)), c.shown) << c.formula;
}

// SUM(A:A) keeps only A2:A4's 60, skipping the text, the "7" and the TRUE in that column. SUM(2:2)
// adds row 2: A2 10, B2 1, C2's 20, G2 1 and H2 10, giving 42. A space intersects two ranges (A3's
// 20), a comma inside parentheses joins them (10+1), and ranges that do not meet give #NULL!.
TEST(FormulaEvaluator, FollowsReferencesOfEveryKind)
{
    MemoryContext book = workbook();
    struct Case {
        const char* formula;
        CellRef at;
        const char* shown;
    } cases[] = {
        {"SUM(A2:A4)", {20, 10}, "60"},
        {"SUM(A:A)", {20, 10}, "60"},
        {"SUM(2:2)", {20, 10}, "42"},
        {"Sheet2!A1+'Sheet2'!A2", {20, 10}, "300"},
        {"SUM(Sheet1:Sheet2!A2)", {20, 10}, "210"},
        {"Missing!A1", {20, 10}, "#REF!"},
        {"Rate*4", {20, 10}, "2"},
        {"SUM(Prices)", {20, 10}, "60"},
        {"Undefined+1", {20, 10}, "#NAME?"},
        {"SUM(Sales[Price])", {20, 10}, "60"},
        {"Sales[[#Headers],[Qty]]", {20, 10}, "\"Qty\""},
        {"[@Qty]*[@Price]", {3, 8}, "40"},
        {"SUM(Sales[[Qty]:[Price]])", {20, 10}, "66"},
        {"C3", {20, 10}, "21"},
        {"A2:A4", {3, 10}, "20"}, // implicit intersection with the row
        {"B2:D2", {20, 2}, "1"},  // and with the column
        {"A2:A4", {9, 10}, "#VALUE!"},
        {"SUM(A2:A4 A3:B3)", {20, 10}, "20"},
        {"SUM((A2,B2))", {20, 10}, "11"},
        {"A2:A3 B4", {20, 10}, "#NULL!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(book.evaluate(c.formula, c.at)), c.shown) << c.formula;
}

// SUM(A2:A4*B2:B4) multiplies item by item: 10*1+20*2+30*3 = 140. In the masked SUMPRODUCT only 20
// and 30 exceed 15, which leaves 2+3 = 5.
TEST(FormulaEvaluator, ComputesArraysElementWise)
{
    MemoryContext book = workbook();
    EXPECT_EQ(show(book.evaluate("SUM(A2:A4*B2:B4)", {20, 10}, 0, true)), "140");
    EXPECT_EQ(show(book.evaluate("SUMPRODUCT(A2:A4,B2:B4)")), "140");
    EXPECT_EQ(show(book.evaluate("SUMPRODUCT((A2:A4>15)*B2:B4)")), "5");
    EXPECT_EQ(show(book.evaluate("{1,2;3,4}*10", {20, 10}, 0, true)), "{10,20;30,40}");
    EXPECT_EQ(show(book.evaluate("A2:A3+1", {20, 10}, 0, true)), "{11;21}");
    EXPECT_EQ(show(book.evaluate("SUM({1,2,3})")), "6");
}

// Each formula must throw CalculationFailure instead of returning an error value: an unknown
// function, a reference into another workbook, unfinished syntax, 5000 levels of parentheses or of
// unary minus, and CELL queries that need a window or formatting. The message keeps only the first
// 40 characters, so the 10000-character cases stay readable.
TEST(FormulaEvaluator, RefusesWhatItCannotCalculate)
{
    MemoryContext book = workbook();
    const std::string nested = std::string(5000, '(') + "1" + std::string(5000, ')');
    for (const std::string& formula :
         {std::string("NOSUCHFUNCTION(1)"), std::string("[1]Other!A1+1"), std::string("SUM(1"),
          std::string("1+"), nested, std::string(5000, '-') + "1",
          // What only the window or the cell's formatting knows.
          std::string("CELL(\"row\")"), std::string("CELL(\"format\",A1)")})
        EXPECT_THROW(book.evaluate(formula), CalculationFailure) << formula.substr(0, 40);
}

#include "FormulaWorkbook.h"

#include "spreadsheet/formula/Evaluator.h"

namespace phonalyx::fuzz {

using spreadsheet::CellRef;
using spreadsheet::formula::ErrorCode;
using spreadsheet::formula::Value;

namespace {

test::MemoryContext makeWorkbook()
{
    test::MemoryContext book;
    const char* words[] = {"apple", "Banana", "", "1-800-FLOWERS", "42"};
    for (int r = 1; r <= 5; ++r) {
        const std::string row = std::to_string(r);
        book.set(0, "A" + row, Value::text(words[r - 1]));
        book.set(0, "B" + row, Value::number(r * 1.5 - 3));
        book.set(1, "A" + row, Value::number(45292 + r * 31));
    }
    book.set(0, "C1", Value::boolean(true));
    book.set(0, "C2", Value::error(ErrorCode::NA));
    book.set(0, "C3", Value::number(1e308));
    book.set(0, "D1", Value::text("Qty"));
    book.set(0, "D2", Value::number(7));
    book.set(0, "D3", Value::number(-2));
    book.names["TOTAL"] = "Sheet1!$B$1:$B$5";
    book.names["RATE"] = "0.05";
    book.tables.push_back({"Sales", 0, {1, 4, 3, 4}, 1, 0, {"Qty"}});
    return book;
}

} // namespace

test::MemoryContext& formulaWorkbook()
{
    static test::MemoryContext book = makeWorkbook();
    return book;
}

void calculateBothWays(const std::string& formula)
{
    for (const bool array : {false, true}) {
        try {
            (void)formulaWorkbook().evaluate(formula, CellRef{6, 2}, 0, array);
        } catch (const spreadsheet::formula::CalculationFailure&) {
        }
    }
}

} // namespace phonalyx::fuzz

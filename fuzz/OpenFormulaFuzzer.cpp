// Fuzz target: a formula of an OpenDocument cell (with its namespace
// prefix) turned into the engine's syntax, then parsed and calculated as
// the formula target does, over the same small workbook.

#include "spreadsheet/formula/Evaluator.h"
#include "spreadsheet/formula/OpenFormula.h"
#include "tests/spreadsheet/formula/MemoryContext.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using phonalyx::spreadsheet::CellRef;
using phonalyx::spreadsheet::formula::Value;

phonalyx::test::MemoryContext makeWorkbook()
{
    phonalyx::test::MemoryContext book;
    const char* words[] = {"apple", "Banana", "", "1-800-FLOWERS", "42"};
    for (int r = 1; r <= 5; ++r) {
        const std::string row = std::to_string(r);
        book.set(0, "A" + row, Value::text(words[r - 1]));
        book.set(0, "B" + row, Value::number(r * 1.5 - 3));
        book.set(1, "A" + row, Value::number(45292 + r * 31));
    }
    book.names["TOTAL"] = "Sheet1!$B$1:$B$5";
    return book;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192)
        return 0;
    static phonalyx::test::MemoryContext book = makeWorkbook();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Half the inputs as a cell's formula, half as a named range's address.
    const auto translated = size % 2 == 0
                                ? phonalyx::spreadsheet::formula::translateOpenFormula(text)
                                : phonalyx::spreadsheet::formula::translateRangeAddress(text);
    if (!translated.unreadable.empty())
        return 0;
    for (const bool array : {false, true}) {
        try {
            (void)book.evaluate(translated.text, CellRef{6, 2}, 0, array);
        } catch (const phonalyx::spreadsheet::formula::CalculationFailure&) {
        }
    }
    return 0;
}

// Fuzz target: a formula of an OpenDocument cell (with its namespace
// prefix) turned into the engine's syntax, then parsed and calculated as
// the formula target does, over the same small workbook.

#include "FormulaWorkbook.h"
#include "spreadsheet/formula/OpenFormula.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Half the inputs as a cell's formula, half as a named range's address.
    const auto translated = size % 2 == 0
                                ? phonalyx::spreadsheet::formula::translateOpenFormula(text)
                                : phonalyx::spreadsheet::formula::translateRangeAddress(text);
    if (translated.unreadable.empty())
        phonalyx::fuzz::calculateBothWays(translated.text);
    return 0;
}

// Fuzz target: a formula's text, parsed for a cell and calculated there, once
// as an ordinary formula and once as an array formula, over a small workbook.

#include "FormulaWorkbook.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Formulas longer than the application allows (8,192 characters) are not
    // worth the time.
    if (size > 8192)
        return 0;
    phonalyx::fuzz::calculateBothWays(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

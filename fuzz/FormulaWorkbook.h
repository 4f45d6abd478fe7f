#pragma once
// The small workbook that the formula fuzz targets calculate over: numbers,
// texts, booleans, errors, dates on a second sheet, defined names and a table.

#include "tests/spreadsheet/formula/MemoryContext.h"

#include <string>

namespace phonalyx::fuzz {

test::MemoryContext& formulaWorkbook();

// Calculates `formula` (in the engine's syntax) at B6 of the first sheet,
// once as an ordinary formula and once as an array formula. Formulas the
// engine declines (an unknown function, another workbook) are expected: the
// caller of the engine falls back to a cached result.
void calculateBothWays(const std::string& formula);

} // namespace phonalyx::fuzz

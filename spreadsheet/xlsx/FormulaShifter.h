#pragma once
// Moves the relative references of an A1 formula by a number of rows and
// columns, as copying the formula to another cell does: "$" parts stay, cell
// and range references, whole rows and columns, sheet-qualified references
// move; string literals, names, functions and structured references do not.
// A part moved past an edge of the sheet comes round from the other edge,
// as the calculation reads a shared formula's members.

#include <string>
#include <string_view>

namespace phonalyx::spreadsheet::xlsx {

std::string shiftFormula(std::string_view formula, int rows, int columns);

} // namespace phonalyx::spreadsheet::xlsx

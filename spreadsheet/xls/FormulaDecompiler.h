#pragma once
// Turns a BIFF8 parsed formula (the token array of a FORMULA, SHRFMLA, ARRAY
// or NAME record and its trailing data) back into formula text in A1 syntax,
// as the formula engine reads it: "SUM(A1:B2)*2", "'My Sheet'!C3".

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace phonalyx::spreadsheet::xls {

class LinkTable;

// Where a parsed formula lies, which decides how its references read.
struct FormulaSite {
    enum class Kind : std::uint8_t {
        Cell,   // a cell's own formula or an array formula: references hold coordinates
        Shared, // a shared formula: relative parts are offsets from `row`, `column`
        Name,   // a defined name: relative parts are offsets from A1
    };
    Kind kind = Kind::Cell;
    int sheet = -1; // the tab index the formula is on, -1 for a workbook name
    int row = 0;    // 0-based
    int column = 0;
};

// Thrown for a token array that cannot be read back. `damaged` tells a
// broken one (cut off, operators without operands) from one this reader
// leaves alone (data tables, shared-formula markers, macro-only tokens).
struct FormulaDecodeError : std::runtime_error {
    FormulaDecodeError(const std::string& what, bool isDamaged, std::size_t at)
        : std::runtime_error(what)
        , damaged(isDamaged)
        , offset(at)
    {}
    bool damaged;
    std::size_t offset; // within the token array
};

// The formula's text, without the leading "=".
std::string decompileFormula(std::string_view rgce, std::string_view rgcb, const LinkTable& links,
                             const FormulaSite& site);

} // namespace phonalyx::spreadsheet::xls

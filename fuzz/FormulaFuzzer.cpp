// Fuzz target: a formula's text, read into its relative form (as the
// calculation reads every formula of a sheet before parsing it), parsed for
// a cell and calculated there, once as an ordinary formula and once as an
// array formula, over a small workbook.

#include "FormulaWorkbook.h"
#include "spreadsheet/formula/RelativeForm.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Formulas longer than the application allows (8,192 characters) are not
    // worth the time.
    if (size > 8192)
        return 0;
    const std::string formula(reinterpret_cast<const char*>(data), size);
    phonalyx::spreadsheet::formula::RelativeForm form;
    (void)form.read(formula, phonalyx::spreadsheet::CellRef{6, 2});
    phonalyx::fuzz::calculateBothWays(formula);
    return 0;
}

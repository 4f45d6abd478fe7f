#pragma once
// Formulas of OpenDocument spreadsheets (OpenFormula: "of:=SUM([.A1:.B2];1)",
// and the older "oooc:=" dialect) in the engine's own syntax
// ("SUM(A1:B2,1)"), read with the engine's one tokenizer: references in
// brackets, ";" between arguments, "~" and "!" as union and intersection,
// "|" between the rows of an inline array, and the function names that
// differ.

#include <string>
#include <string_view>

namespace phonalyx::spreadsheet::formula {

struct TranslatedFormula {
    std::string text;       // the engine's syntax, without "="
    std::string unreadable; // why the engine cannot calculate it; empty when it can
};

// A cell's table:formula attribute (unescaped), with its namespace prefix.
TranslatedFormula translateOpenFormula(std::string_view formula);

// A named range's cell range address ("$Sheet1.$A$1:.$B$3", several
// separated by spaces) in the engine's syntax ("Sheet1!$A$1:$B$3").
TranslatedFormula translateRangeAddress(std::string_view address);

} // namespace phonalyx::spreadsheet::formula

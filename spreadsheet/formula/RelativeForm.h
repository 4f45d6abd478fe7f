#pragma once
// The form of a formula that stays the same wherever it is written: its
// tokens with each relative part of a reference turned into an offset from
// the cell the formula is written for. Formulas of one form on a sheet parse
// alike but for their origin, so one parsed program serves them all (a
// column of `A2&"x"`, `A3&"x"`, ... written out one by one).

#include "Tokenizer.h"
#include "spreadsheet/core/CellRef.h"

#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::formula {

// Reads formula after formula, keeping its buffers between them.
class RelativeForm {
public:
    // Reads the form of `formula` written for `origin` and returns true;
    // false when the formula has a part that does not read as a reference
    // where one is expected, which the parser alone judges.
    bool read(std::string_view formula, CellRef origin);
    // The form last read: equal for two formulas exactly when they are of one form.
    const std::string& text() const noexcept { return m_text; }

private:
    std::string m_text;
    std::vector<Token> m_tokens;
};

} // namespace phonalyx::spreadsheet::formula

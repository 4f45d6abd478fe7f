#pragma once
// Fills the digit placeholders 0 # ? of a run of tokens with a number's
// rounded digits: digits beyond the integer placeholders go to the first of
// them, missing ones show as 0, a space or nothing; literals stay in place.

#include "DecimalDigits.h"
#include "FormatSection.h"

#include <string>

namespace phonalyx::spreadsheet::detail {

struct PlaceholderLayout {
    int integerPlaceholders = 0;
    bool grouping = false;
    double magnitude = 0;  // for a General token inside the run
    bool zeroFill = false; // every integer placeholder shows 0 (a zero mantissa)
};

void appendPlaceholders(const Token* begin, const Token* end, const DecimalDigits& digits,
                        const PlaceholderLayout& layout, std::string& out);

} // namespace phonalyx::spreadsheet::detail

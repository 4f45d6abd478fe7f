#pragma once
// Settles what the tokens of one section mean: a date and time section
// (m as month or minute, fractional seconds), or a number section (thousands
// separators against scaling commas, fraction parts, exponent, text).

#include "FormatSection.h"

namespace phonalyx::spreadsheet::detail {

void analyseSection(Section& section);

} // namespace phonalyx::spreadsheet::detail

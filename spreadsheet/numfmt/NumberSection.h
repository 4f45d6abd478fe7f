#pragma once
// Renders the magnitude of a number through a number section: plain digits
// with thousands separators, scaling commas and percent; scientific
// notation; and fractions. The caller has already written any minus sign.

#include "FormatSection.h"

#include <string>

namespace phonalyx::spreadsheet::detail {

// True when the section shows digits and all of them are zero.
bool appendDecimalSection(const Section& section, double magnitude, std::string& out);
void appendScientificSection(const Section& section, double magnitude, std::string& out);
void appendFractionSection(const Section& section, double magnitude, std::string& out);

} // namespace phonalyx::spreadsheet::detail

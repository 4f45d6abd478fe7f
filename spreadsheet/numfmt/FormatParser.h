#pragma once
// Reads a format code into its sections. Never fails: whatever it does not
// recognise it keeps as literal text, as the application shows it, and what
// the application refuses it marks as unusable.

#include "FormatSection.h"

#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::detail {

std::vector<Section> parseFormatCode(std::string_view code);

// The number of sections written, beyond the four that are used.
std::size_t sectionCount(std::string_view code);

// True for "General" in any letter case (the whole code).
bool isGeneralCode(std::string_view code) noexcept;

} // namespace phonalyx::spreadsheet::detail

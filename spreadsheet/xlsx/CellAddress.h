#pragma once
// Fast parsing of the cell references stored in sheet XML ("B7", "A1:C3").

#include "spreadsheet/core/CellRef.h"

#include <optional>
#include <string_view>

namespace phonalyx::spreadsheet::xlsx {

// "B7" -> {7, 2}; nullopt for anything else or a cell beyond XFD1048576.
std::optional<CellRef> parseCellAddress(std::string_view text) noexcept;

// "A1:C3" or "B7"; nullopt when malformed.
std::optional<CellRect> parseRectAddress(std::string_view text) noexcept;

// Appends "AB" for column 28.
void appendColumnLetters(std::string& out, std::int32_t column);

// Appends "B7".
void appendCellAddress(std::string& out, CellRef cell);
std::string rectAddress(const CellRect& rect);

} // namespace phonalyx::spreadsheet::xlsx

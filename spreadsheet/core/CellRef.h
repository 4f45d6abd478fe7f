#pragma once
// Cell and block addresses: 1-based rows and columns as spreadsheets count
// them, and the A1 notation with optional sheet names ('My Sheet'!A1:B2).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace phonalyx::spreadsheet {

inline constexpr std::int32_t kMaxRows = 1048576;
inline constexpr std::int32_t kMaxColumns = 16384;

// A row or column moved past an edge of the sheet by a relative offset (a
// shared formula's member, a name used away from where it was written)
// comes round from the other edge, as the application counts such offsets.
inline constexpr std::int32_t wrappedRow(std::int64_t row)
{
    return static_cast<std::int32_t>(((row - 1) % kMaxRows + kMaxRows) % kMaxRows + 1);
}
inline constexpr std::int32_t wrappedColumn(std::int64_t column)
{
    return static_cast<std::int32_t>(((column - 1) % kMaxColumns + kMaxColumns) % kMaxColumns + 1);
}

struct CellRef {
    std::int32_t row = 1;
    std::int32_t column = 1;
    friend bool operator==(const CellRef&, const CellRef&) = default;
};

// An inclusive rectangle of cells.
struct CellRect {
    std::int32_t firstRow = 1;
    std::int32_t firstColumn = 1;
    std::int32_t lastRow = 1;
    std::int32_t lastColumn = 1;
    friend bool operator==(const CellRect&, const CellRect&) = default;

    bool contains(CellRef cell) const noexcept
    {
        return cell.row >= firstRow && cell.row <= lastRow && cell.column >= firstColumn &&
               cell.column <= lastColumn;
    }
};

// A block as a user or a command line names it; no sheet means the active one.
struct BlockRef {
    std::optional<std::string> sheet;
    CellRect rect;
};

// The one A1 codec of the engine, for what users type and for the references
// stored in workbook files alike.
std::string columnLetters(std::int32_t column); // 1 -> "A", 28 -> "AB"
void appendColumnLetters(std::string& out, std::int32_t column);
std::string toA1(CellRef cell); // "B7"
void appendA1(std::string& out, CellRef cell);
std::string toA1(const CellRect& rect);                         // "B7" or "B7:D9"
std::optional<CellRef> parseA1(std::string_view text) noexcept; // "B7", "$B$7"
// "A1:C3" or "B7", reversed corners put in order; nullopt when malformed.
std::optional<CellRect> parseA1Rect(std::string_view text) noexcept;

// "B2:D9", "B2", "A:A", "2:5", "Sheet2!A1:C3", "'My Sheet'!A:A"; reversed
// corners are put in order. nullopt for anything that names no cells.
std::optional<BlockRef> parseBlockRef(std::string_view text);

// The sheet name as it appears in a reference: quoted when it holds anything
// but letters, digits, "_" and "." or could be read as a cell ('My Sheet',
// 'It''s').
std::string quoteSheetName(std::string_view name);

} // namespace phonalyx::spreadsheet

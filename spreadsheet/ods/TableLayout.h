#pragma once
// Where the rows and cells of one table of content.xml lie: runs of rows and
// of cells as the document repeats them, with byte spans into the part. Only
// cells that show something are listed; a save rescans the rows it changes.

#include <cstdint>
#include <string>
#include <vector>

namespace phonalyx::spreadsheet::ods {

inline constexpr std::uint32_t kNoStyle = 0xffffffffu;

struct CellRun {
    std::int32_t column; // first column, 1-based
    std::int32_t repeat; // columns
    std::uint64_t begin; // the element's bytes in content.xml
    std::uint32_t length;
    std::uint32_t style; // resolved cell style
};

struct RowRun {
    std::int32_t row; // first row, 1-based
    std::int32_t repeat;
    std::uint64_t begin; // the element's bytes in content.xml
    std::uint64_t end;
    std::uint32_t firstCell; // into TableLayout::cells
    std::uint32_t cellCount;
    std::uint32_t defaultStyle; // the row's default cell style, or kNoStyle
};

struct ColumnRun {
    std::int32_t column;
    std::int32_t repeat;
    std::uint32_t defaultStyle; // or kNoStyle
};

struct TableLayout {
    std::string name;
    bool protectedSheet = false;
    std::vector<ColumnRun> columns;
    std::vector<RowRun> rows;
    std::vector<CellRun> cells;
    std::vector<std::uint64_t> formulaCells; // start offsets of every formula cell
    std::uint64_t rowsEnd = 0;  // where new rows go: after the last row
    std::int32_t rowCount = 0;  // rows the table holds, repeats counted
    // The cells that show something, if any.
    std::int32_t firstUsedRow = 0, firstUsedColumn = 0, lastUsedRow = 0, lastUsedColumn = 0;
};

// The default cell style of a column, or kNoStyle.
std::uint32_t columnDefaultStyle(const TableLayout& table, std::int32_t column);

} // namespace phonalyx::spreadsheet::ods

#pragma once
// What the load keeps of one table of content.xml: runs of rows as the
// document repeats them, with their byte spans in the part (a save rebuilds
// only the rows it changes), and the cells that show something with the text
// they show. The part itself is not kept.

#include "spreadsheet/core/CellRef.h"
#include "spreadsheet/core/PrefixedTexts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::ods {

inline constexpr std::uint32_t kNoStyle = 0xffffffffu;

// A sheet lists up to a million of these: 16 bytes each.
struct CellRun {
    std::uint16_t column;     // first column, 1-based
    std::uint16_t repeat;     // columns
    std::uint32_t style;      // resolved cell style
    std::uint64_t textOffset; // into TableLayout::texts, length first
};
static_assert(kMaxColumns <= 0xffff);

// The style of a run of cells, empty or not (kept for protected tables,
// whose locked cells refuse writes).
struct StyleRun {
    std::int32_t column;
    std::int32_t repeat;
    std::uint32_t style;
};

// Whether a row shows: hidden by hand (collapsed) or by a filter.
enum class RowVisibility : std::uint8_t { Visible, Collapsed, Filtered };

struct RowRun {
    std::int32_t row; // first row, 1-based
    std::int32_t repeat;
    std::uint64_t begin; // the element's bytes in content.xml
    std::uint64_t end;
    std::uint32_t firstCell; // into TableLayout::cells
    std::uint32_t cellCount;
    std::uint32_t firstStyle; // into TableLayout::styles
    std::uint32_t styleCount;
    std::uint32_t defaultStyle; // the row's default cell style, or kNoStyle
    RowVisibility visibility = RowVisibility::Visible;
};

struct ColumnRun {
    std::int32_t column;
    std::int32_t repeat;
    std::uint32_t defaultStyle; // or kNoStyle
};

// A cell's value as formulas read it.
struct StoredValue {
    enum class Kind : std::uint8_t {
        None,
        Number,  // floats, percentages, currencies, dates and times as serial numbers
        Boolean, // `number` 0 or 1
        Error,   // the error its text shows
        Shown,   // text: what the cell shows
        Text,    // text: valueTexts at [textOffset, +textLength)
    };
    Kind kind = Kind::None;
    std::uint32_t textLength = 0;
    // A listed cell keeps one of these (16 bytes in all): a text kind its
    // offset, the others their number.
    union {
        double number = 0;
        std::uint64_t textOffset;
    };
};
static_assert(sizeof(StoredValue) == 16);

// The office:value-type of a formula's cached result.
enum class ResultType : std::uint8_t {
    None, // no cached result
    Float,
    Percentage,
    Currency,
    Date,
    Time,
    Boolean,
    String,
    Other, // a type the format does not define
};

ResultType resultTypeOf(std::string_view valueType);

// A cell with a formula, repeated over `rows` x `columns` cells. A sheet
// may hold hundreds of thousands: their texts share one buffer.
struct FormulaCell {
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::int32_t rows = 1;
    std::int32_t columns = 1;
    // The block an array formula fills, or 0 x 0.
    std::int32_t matrixRows = 0;
    std::int32_t matrixColumns = 0;
    std::uint32_t cell = 0;          // into TableLayout::cells
    std::uint32_t formulaLength = 0; // the table:formula attribute, unescaped,
    std::uint64_t formulaOffset = 0; // in TableLayout::formulaTexts
    std::uint64_t begin = 0;         // the cell element's start in content.xml
    ResultType resultType = ResultType::None;
};

struct TableLayout {
    std::string name;
    bool protectedSheet = false;
    std::vector<ColumnRun> columns;
    std::vector<RowRun> rows;
    std::vector<CellRun> cells;
    std::vector<StyleRun> styles; // protected tables only
    std::string texts;
    std::vector<StoredValue> values; // per cell run, for formulas to read
    std::string valueTexts;
    std::vector<FormulaCell> formulas; // in document order
    std::string formulaTexts;
    std::uint64_t rowsEnd = 0; // where new rows go: after the last row
    std::int32_t rowCount = 0; // rows the table holds, repeats counted
    // The cells that show something, if any.
    std::int32_t firstUsedRow = 0, firstUsedColumn = 0, lastUsedRow = 0, lastUsedColumn = 0;

    std::string_view text(const CellRun& cell) const
    {
        return prefixedText(texts, cell.textOffset);
    }
    std::string_view formula(const FormulaCell& cell) const
    {
        return std::string_view(formulaTexts).substr(cell.formulaOffset, cell.formulaLength);
    }
};

// The default cell style of a column, or kNoStyle.
std::uint32_t columnDefaultStyle(const TableLayout& table, std::int32_t column);

} // namespace phonalyx::spreadsheet::ods

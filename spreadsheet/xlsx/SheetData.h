#pragma once
// The cells of a worksheet part, read in one streaming pass over its XML:
// where each row and cell element lies, its type, style and value, and the
// formulas that the writing rules care about. Values are kept decoded
// (numbers, shared-string indexes) or as their raw text, and formulas as
// their raw text, so that nothing but the save needs the part's XML again:
// the save reads the part once more, in document order, by the offsets kept.

#include "spreadsheet/core/CellRef.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace phonalyx::spreadsheet::xlsx {

enum class CellType : std::uint8_t {
    Number,
    SharedString,
    Boolean,
    Error,
    FormulaString,
    InlineString,
    Date,
};

enum class FormulaKind : std::uint8_t { Normal, SharedMaster, SharedMember, Array, DataTable };

// Bytes of SheetData::texts.
struct TextSpan {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// One per stored cell, so kept to 24 bytes: row, column, type, flags and
// style share 8 of them, the element's place 8, and the value 8, as the
// number, shared-string index or raw text that the cell's type and flags
// say. A cell's formula is found by its index (SheetData::formulaOf).
struct CellRecord {
    enum Flag : std::uint8_t {
        kHasValue = 1,     // a <v> with content or an <is>
        kValueElement = 2, // a <v>, even an empty one
        kNumber = 4,       // a finite number held as a double
        kStringIndex = 8,  // a shared-string index held as a number
        kFormula = 16,     // an <f>
    };
    // Style indexes from this one on all read as this one: far past any
    // style table (the application writes at most 64,000 cell formats), so
    // each of them reads as the default format, as before.
    static constexpr std::uint32_t kLastStyle = (1u << 20) - 1;

    std::uint64_t row : 21 = 0;
    std::uint64_t column : 15 = 0;
    std::uint64_t typeCode : 3 = 0;
    std::uint64_t flags : 5 = 0;
    std::uint64_t style : 20 = 0;
    std::uint32_t begin = 0; // the <c> element
    std::uint32_t end = 0;
    union {
        double number;
        std::uint32_t stringIndex;
        TextSpan raw; // content of <v>, or the whole <is> element
    } value{.raw = {}};

    CellType type() const noexcept { return static_cast<CellType>(typeCode); }
    CellRef ref() const noexcept { return {position().first, position().second}; }
    bool hasFormula() const noexcept { return (flags & kFormula) != 0; }
    bool hasValue() const noexcept { return (flags & kHasValue) != 0; }
    bool hasValueElement() const noexcept { return (flags & kValueElement) != 0; }
    bool holdsNumber() const noexcept { return (flags & kNumber) != 0; }
    bool holdsStringIndex() const noexcept { return (flags & kStringIndex) != 0; }
    // Row, then column: the order of cells in a sheet.
    std::pair<std::int32_t, std::int32_t> position() const noexcept
    {
        return {static_cast<std::int32_t>(row), static_cast<std::int32_t>(column)};
    }
};
static_assert(kMaxRows < (1 << 21) && kMaxColumns < (1 << 15));
static_assert(sizeof(CellRecord) == 24);

struct FormulaRecord {
    std::uint32_t cell = 0; // into SheetData::cells
    FormulaKind kind = FormulaKind::Normal;
    std::uint32_t begin = 0; // the <f> element
    std::uint32_t end = 0;
    std::uint32_t sharedIndex = 0; // si of shared formulas
    TextSpan text;                 // the raw content of <f>
    CellRect ref;                  // of masters, arrays and data tables
};

struct RowRecord {
    std::int32_t row = 0;
    std::uint32_t begin = 0;
    std::uint32_t startTagEnd = 0;
    std::uint32_t endTagBegin = 0; // == end for a self-closing row
    std::uint32_t end = 0;
    std::uint32_t firstCell = 0;
    std::uint32_t cellCount = 0;
    bool hidden = false;
};

struct SheetData {
    std::vector<CellRecord> cells; // document order
    std::vector<FormulaRecord> formulas;
    std::vector<RowRecord> rows;
    std::uint32_t sheetDataBegin = 0;
    std::uint32_t sheetDataStartTagEnd = 0;
    std::uint32_t sheetDataEndTagBegin = 0; // == sheetDataEnd when self-closing
    std::uint32_t sheetDataEnd = 0;
    std::uint32_t dimensionBegin = 0; // span of <dimension ref="...">'s value, if any
    std::uint32_t dimensionEnd = 0;
    std::uint32_t size = 0;             // of the whole part
    std::string dimension;              // that value
    std::optional<CellRect> autoFilter; // the range of the sheet's filter
    std::string prefix;                 // namespace prefix of the sheet's elements ("" or "x:")
    // Raw values that are neither finite numbers nor shared-string indexes,
    // and formulas. An inline string's span follows the four bytes of its
    // offset in the part, which errors in it name.
    std::string texts;
    bool protectedSheet = false;
    bool sorted = true; // cells strictly ascending by row, then column

    std::string_view text(TextSpan span) const noexcept
    {
        return std::string_view(texts).substr(span.offset, span.length);
    }
    // The raw value of a cell that holds neither a number nor an index.
    std::string_view rawValue(const CellRecord& cell) const noexcept
    {
        return text(cell.value.raw);
    }
    // Where an inline string's <is> element begins in the part.
    std::uint32_t inlineStringOffset(const CellRecord& cell) const noexcept;
    // The formula of cells[index] (the last <f> of the cell), or -1.
    std::int32_t formulaOf(std::uint32_t index) const noexcept;
};

class PartStream;

// Parses a worksheet part of `size` bytes as `part` reads it, never holding
// more than a slice of it. Throws XmlError for malformed XML and for cell or
// row references outside the sheet, and what `part` throws.
SheetData parseSheetData(PartStream& part, std::uint64_t size);

} // namespace phonalyx::spreadsheet::xlsx

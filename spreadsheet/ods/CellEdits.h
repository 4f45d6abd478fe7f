#pragma once
// The values written into one sheet, in row and column order, in one text
// buffer: a conversion writes most cells of a sheet, so a node per cell would
// cost more than the sheet itself. The last write to a cell wins.

#include "spreadsheet/core/CellRef.h"
#include "spreadsheet/core/PrefixedTexts.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::ods {

class CellEdits {
public:
    struct Edit {
        std::int32_t row;
        std::int32_t column;
        std::uint64_t offset; // of the value, after its length, in one buffer
    };

    void set(CellRef cell, std::string_view value);
    std::optional<std::string_view> find(CellRef cell) const;
    bool empty() const noexcept { return m_edits.empty(); }

    // Every edit in order, or those of rows [firstRow, lastRow].
    std::span<const Edit> all() const;
    std::span<const Edit> rows(std::int32_t firstRow, std::int32_t lastRow) const;
    std::string_view value(const Edit& edit) const { return prefixedText(m_text, edit.offset); }

    // The rectangle of the cells written with a non-empty value, if any.
    std::optional<CellRect> bounds() const { return m_bounds; }

private:
    void sort() const;

    mutable std::vector<Edit> m_edits;
    mutable bool m_sorted = true;
    std::string m_text;
    std::optional<CellRect> m_bounds;
};

} // namespace phonalyx::spreadsheet::ods

#pragma once
// The values written over the stored cells of a sheet, by cell index (into
// SheetData::cells). A conversion writes nearly every cell, so while the
// sheet is read a written cell takes 4 bytes: where its text lies in one
// buffer, each text after its length (most are a few digits, or none). A
// sheet let go keeps its edits as a list, which is shorter where few cells
// were written.

#include "spreadsheet/core/PrefixedTexts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::xlsx {

class CellEdits {
public:
    bool empty() const noexcept { return m_count == 0; }
    // Whether `cell` was written; the sheet's cells must be in hand.
    bool written(std::uint32_t cell) const noexcept
    {
        return cell < m_offsets.size() && m_offsets[cell] != kNone;
    }
    std::string_view text(std::uint32_t cell) const noexcept
    {
        return prefixedText(m_text, m_offsets[cell]);
    }
    // Writes `text` over `cell` of `cellCount` cells. Returns false, writing
    // nothing, when the sheet's written texts would pass 4 GiB.
    bool write(std::uint32_t cell, std::uint32_t cellCount, std::string_view text);
    // Calls fn(cell) for each written cell.
    template <typename Fn> void forEachCell(Fn&& fn) const
    {
        for (std::uint32_t cell = 0; cell < m_offsets.size(); ++cell)
            if (m_offsets[cell] != kNone)
                fn(cell);
    }

    // The sheet lets go of its cells / reads them again (`cellCount` of them).
    void keepAsList();
    void restore(std::uint32_t cellCount);

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    // Every empty text is the one at offset 0.
    static constexpr std::uint32_t kEmpty = 0;
    struct Listed {
        std::uint32_t cell;
        std::uint32_t offset;
    };
    std::vector<std::uint32_t> m_offsets; // per cell, from the first write on
    std::vector<Listed> m_list;           // while the cells are let go
    std::string m_text;
    std::size_t m_count = 0;
};

} // namespace phonalyx::spreadsheet::xlsx

#pragma once
// What a workbook's formulas depend on, so that writing a cell marks exactly
// the formulas that must be calculated again: directly through the cells
// and ranges they refer to, and through other formulas in between.

#include "Evaluator.h"
#include "Expression.h"

#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace phonalyx::spreadsheet::formula {

// A formula of a workbook: its sheet and its index among that sheet's formulas.
struct FormulaId {
    std::uint32_t sheet = 0;
    std::uint32_t index = 0;
    friend bool operator==(const FormulaId&, const FormulaId&) = default;
};

class DependencyIndex {
public:
    // Records that formula `id` reads the cells of `area`.
    void add(FormulaId id, const Area& area);

    // Calls `visit(FormulaId)` for every formula that reads cell `cell` of
    // `sheet`. Cheapest when the cells asked about come in row order, as a
    // conversion writes them.
    template <typename Visit> void forEachDependent(int sheet, CellRef cell, Visit&& visit) const
    {
        const std::uint64_t wanted = key(sheet, cell);
        for (std::size_t i = firstReaderOf(wanted); i < m_cells.size() && m_cells[i].key == wanted;
             ++i)
            visit(m_cells[i].formula);
        for (const auto& range : m_ranges)
            if (sheet >= range.area.firstSheet && sheet <= range.area.lastSheet &&
                range.area.rect.contains(cell))
                for (const auto id : range.formulas)
                    visit(id);
    }

private:
    static std::uint64_t key(int sheet, CellRef cell)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(sheet)) << 40) |
               (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell.row)) << 14) |
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell.column - 1));
    }
    // The position of the first reader of `wanted`'s cell, or where it would be.
    std::size_t firstReaderOf(std::uint64_t wanted) const;

    // A formula reading a single cell, kept in one array sorted by cell (in
    // row order) when first asked after an add: most cells have one reader or
    // none, and a map of lists cost a lookup and an allocation each.
    struct CellReader {
        std::uint64_t key;
        FormulaId formula;
    };
    mutable std::vector<CellReader> m_cells;
    mutable bool m_sorted = true;
    // Where the last question ended: the next cell in row order lies a few
    // steps on.
    mutable std::size_t m_cursor = 0;
    // Ranges are few and shared by many formulas (a lookup table, a column
    // to total), so each distinct one is kept once with its readers.
    struct RangeReaders {
        Area area;
        std::vector<FormulaId> formulas;
    };
    std::vector<RangeReaders> m_ranges;
    std::map<std::tuple<int, int, std::int32_t, std::int32_t, std::int32_t, std::int32_t>,
             std::size_t>
        m_rangeSlots;
};

// The blocks a formula refers to when calculated for `cell` of `sheet`, into
// `out` (what it held replaced): references, names and structured
// references, without evaluating it. Sets `dynamic` when it can refer to
// cells it does not name (OFFSET, INDIRECT, references built by operators).
void precedentsOf(CalcContext& context, const Program& program, int sheet, CellRef cell,
                  bool& dynamic, std::vector<Area>& out);

} // namespace phonalyx::spreadsheet::formula

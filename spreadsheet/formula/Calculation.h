#pragma once
// What a workbook's formulas depend on, so that writing a cell marks exactly
// the formulas that must be calculated again: directly through the cells
// and ranges they refer to, and through other formulas in between.

#include "Evaluator.h"
#include "Expression.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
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

    // Calls `visit` for every formula that reads cell `cell` of `sheet`.
    void forEachDependent(int sheet, CellRef cell,
                          const std::function<void(FormulaId)>& visit) const;

private:
    static std::uint64_t key(int sheet, CellRef cell)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(sheet)) << 40) |
               (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell.row)) << 14) |
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell.column - 1));
    }
    std::unordered_map<std::uint64_t, std::vector<FormulaId>> m_cells;
    // Ranges are few and shared by many formulas (a lookup table, a column
    // to total), so each distinct one is kept once with its readers.
    struct RangeReaders {
        Area area;
        std::vector<FormulaId> formulas;
    };
    std::vector<RangeReaders> m_ranges;
    std::unordered_map<std::string, std::size_t> m_rangeSlots;
};

// The blocks a formula refers to when calculated for `cell` of `sheet`:
// references, names and structured references, without evaluating it.
// Sets `dynamic` when it can refer to cells it does not name (OFFSET,
// INDIRECT, references built by operators).
std::vector<Area> precedentsOf(CalcContext& context, const Program& program, int sheet,
                               CellRef cell, bool& dynamic);

} // namespace phonalyx::spreadsheet::formula

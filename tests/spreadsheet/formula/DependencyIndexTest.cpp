// The dependency index finds every formula reading a cell whatever order
// the cells are asked about in: row order as a conversion writes, back a
// few cells, or anywhere.

#include "spreadsheet/formula/Calculation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <vector>

using namespace phonalyx::spreadsheet;
using namespace phonalyx::spreadsheet::formula;

TEST(FormulaDependencyIndex, FindsTheReadersOfACellInAnyOrder)
{
    // Formula f of sheet 0 reads cell (f % 50 + 1, f % 7 + 1), and formula
    // 1000 reads a block.
    DependencyIndex index;
    std::multiset<std::tuple<int, int, std::uint32_t>> expected;
    for (std::uint32_t f = 0; f < 300; f += 3) {
        const int row = static_cast<int>(f % 50) + 1, column = static_cast<int>(f % 7) + 1;
        index.add({0, f}, Area{0, 0, CellRect{row, column, row, column}});
        expected.insert({row, column, f});
    }
    index.add({0, 1000}, Area{0, 0, CellRect{10, 2, 20, 4}});
    std::vector<CellRef> cells;
    for (int row = 1; row <= 52; ++row)
        for (int column = 1; column <= 8; ++column)
            cells.push_back({row, column});
    std::mt19937 random(7);
    std::vector<CellRef> asked = cells; // in row order, then shuffled, then each twice
    std::shuffle(cells.begin(), cells.end(), random);
    asked.insert(asked.end(), cells.begin(), cells.end());
    for (const auto cell : cells) {
        asked.push_back(cell);
        asked.push_back({std::max(1, cell.row - 1), cell.column});
    }
    for (const auto cell : asked) {
        std::multiset<std::uint32_t> found, wanted;
        index.forEachDependent(0, cell, [&](FormulaId id) { found.insert(id.index); });
        for (const auto& [row, column, f] : expected)
            if (row == cell.row && column == cell.column)
                wanted.insert(f);
        if (CellRect{10, 2, 20, 4}.contains(cell))
            wanted.insert(1000);
        EXPECT_EQ(found, wanted) << cell.row << "," << cell.column;
        index.forEachDependent(1, cell, [&](FormulaId id) { ADD_FAILURE() << id.index; });
    }
}

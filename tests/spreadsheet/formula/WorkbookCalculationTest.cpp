// The calculation over a workbook source: formulas written out one by one
// (not as a shared formula) share a parsed program where their relative
// form is the same, and each still reads its own cells and its own sheet.

#include "spreadsheet/formula/WorkbookCalculation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace phonalyx::spreadsheet;
using namespace phonalyx::spreadsheet::formula;

namespace {

// Sheets of constants and formulas without cached results, so that every
// formula is calculated.
class MemorySource final : public WorkbookSource {
public:
    struct Cell {
        CellRef at;
        Value value;
        std::string formula;
    };
    std::vector<std::string> names;
    std::vector<std::vector<Cell>> cells;                         // per sheet, in reading order
    std::vector<std::vector<std::uint32_t>> formulaCells;         // per sheet: cell of each formula
    std::vector<std::map<std::pair<int, int>, std::uint32_t>> at; // per sheet: cell by place

    void add(int sheet, const char* a1, Value value, std::string formula = {})
    {
        const CellRef ref = *parseA1(a1);
        auto& list = cells[static_cast<std::size_t>(sheet)];
        const auto index = static_cast<std::uint32_t>(list.size());
        if (!formula.empty())
            formulaCells[static_cast<std::size_t>(sheet)].push_back(index);
        list.push_back({ref, std::move(value), std::move(formula)});
        at[static_cast<std::size_t>(sheet)][{ref.row, ref.column}] = index;
    }

    std::string filePath() override { return "memory.xlsx"; }
    std::string sheetPart(int sheet) override { return "sheet" + std::to_string(sheet + 1); }
    int sheetCount() override { return static_cast<int>(names.size()); }
    std::string_view sheetName(int sheet) override
    {
        return names[static_cast<std::size_t>(sheet)];
    }
    bool date1904() override { return false; }
    bool fullCalculationOnLoad() override { return false; }
    std::vector<SourceName> definedNames() override { return {}; }
    std::optional<TableInfo> table(std::string_view) override { return std::nullopt; }
    std::optional<TableInfo> tableAt(int, CellRef) override { return std::nullopt; }
    HiddenRows hiddenRows(int) override { return {}; }
    std::uint32_t formulaCount(int sheet) override
    {
        return static_cast<std::uint32_t>(formulaCells[static_cast<std::size_t>(sheet)].size());
    }
    SourceFormula formula(int sheet, std::uint32_t index) override
    {
        const auto cell = formulaCells[static_cast<std::size_t>(sheet)][index];
        const CellRef ref = cells[static_cast<std::size_t>(sheet)][cell].at;
        return {ref, cell, CellRect{ref.row, ref.column, ref.row, ref.column}, false};
    }
    FormulaDefinition definition(int sheet, std::uint32_t index) override
    {
        return {formulaAsWritten(sheet, index), std::nullopt, {}};
    }
    std::string formulaAsWritten(int sheet, std::uint32_t index) override
    {
        const auto cell = formulaCells[static_cast<std::size_t>(sheet)][index];
        return cells[static_cast<std::size_t>(sheet)][cell].formula;
    }
    bool formulaKept(int, std::uint32_t) override { return true; }
    CellRect usedRect(int) override { return {1, 1, 20, 10}; }
    std::optional<SourceCell> cellAt(int sheet, CellRef ref) override
    {
        const auto& places = at[static_cast<std::size_t>(sheet)];
        const auto it = places.find({ref.row, ref.column});
        if (it == places.end())
            return std::nullopt;
        return sourceCell(sheet, it->second);
    }
    void forEachCell(int sheet, const CellRect& rect,
                     const std::function<bool(const SourceCell&)>& visit) override
    {
        for (const auto& [place, index] : at[static_cast<std::size_t>(sheet)])
            if (rect.contains(CellRef{place.first, place.second}) &&
                !visit(sourceCell(sheet, index)))
                return;
    }
    std::optional<Value> storedValue(int sheet, std::uint32_t index) override
    {
        const auto& cell = cells[static_cast<std::size_t>(sheet)][index];
        if (!cell.formula.empty())
            return std::nullopt;
        return cell.value;
    }

private:
    SourceCell sourceCell(int sheet, std::uint32_t index)
    {
        const auto& list = formulaCells[static_cast<std::size_t>(sheet)];
        const auto it = std::find(list.begin(), list.end(), index);
        return {cells[static_cast<std::size_t>(sheet)][index].at,
                index,
                it == list.end() ? -1 : static_cast<std::int32_t>(it - list.begin()),
                false,
                {}};
    }
};

} // namespace

TEST(FormulaWorkbookCalculation, FormulasOfOneFormReadTheirOwnCells)
{
    MemorySource source;
    source.names = {"One", "Two"};
    source.cells.resize(2);
    source.formulaCells.resize(2);
    source.at.resize(2);
    for (int row = 1; row <= 4; ++row) {
        const std::string a = "A" + std::to_string(row);
        source.add(0, a.c_str(), Value::number(row));
        source.add(1, a.c_str(), Value::number(row * 10));
    }
    struct Case {
        int sheet;
        const char* cell;
        const char* formula;
        Value expected;
    } cases[] = {
        {0, "B1", "A1*2", Value::number(2)},
        {0, "B2", "A2*2", Value::number(4)},
        {0, "B3", "A3*2", Value::number(6)},
        {1, "B1", "A1*2", Value::number(20)}, // the same form on another sheet reads that sheet
        {1, "B2", "A2*2", Value::number(40)},
        {0, "C1", "$A$1+A1", Value::number(2)},
        {0, "C2", "$A$1+A2", Value::number(3)},
        {0, "C3", "$A$2+A3", Value::number(5)}, // another absolute part
        {0, "D2", "Two!A1", Value::number(10)},
        {0, "D3", "Two!A2", Value::number(20)},
        {0, "D4", "One!A3", Value::number(3)}, // another sheet named
        {0, "E1", "SUM(A:A)", Value::number(10)},
        {0, "E2", "SUM(A:A)", Value::number(10)},
        {0, "F1", "SUM(B:B)", Value::number(12)}, // whole columns at the same offset
        {0, "G1", "A1&\"x\"", Value::text("1x")},
        {0, "G2", "A2&\"y\"", Value::text("2y")},
        {0, "H1", "ROW()", Value::number(1)},
        {0, "H5", "ROW()", Value::number(5)},
        {1, "C4", "B1+B2", Value::number(60)},
        {1, "C5", "B2+B3", Value::number(40)}, // B3 of Two is empty
    };
    for (const auto& c : cases)
        source.add(c.sheet, c.cell, Value(), c.formula);
    WorkbookCalculation calculation(source);
    for (const auto& c : cases) {
        const auto value = calculation.displayedValue(c.sheet, *parseA1(c.cell));
        ASSERT_TRUE(value) << c.cell;
        EXPECT_TRUE(*value == c.expected)
            << source.names[static_cast<std::size_t>(c.sheet)] << "!" << c.cell << " " << c.formula
            << " gave " << value->asNumber() << " / " << value->asText();
    }
}

#pragma once
// A workbook held in maps, for evaluating formulas without a file: two
// sheets of values and formulas, a defined name or two, and a table.

#include "spreadsheet/formula/Evaluator.h"
#include "spreadsheet/formula/Expression.h"

#include <map>
#include <memory>
#include <string>

namespace phonalyx::test {

class MemoryContext final : public spreadsheet::formula::CalcContext {
public:
    using Value = spreadsheet::formula::Value;
    using CellRef = spreadsheet::CellRef;

    std::vector<std::string> sheets{"Sheet1", "Sheet2"};
    std::map<std::pair<int, std::pair<int, int>>, Value> values;
    std::map<std::pair<int, std::pair<int, int>>, std::string> formulas;
    std::map<std::string, std::string> names;
    std::vector<spreadsheet::formula::TableInfo> tables;
    bool dates1904 = false;

    void set(int sheet, const std::string& a1, Value v)
    {
        const auto ref = spreadsheet::parseA1(a1);
        values[{sheet, {ref->row, ref->column}}] = std::move(v);
    }
    void setFormula(int sheet, const std::string& a1, std::string text)
    {
        const auto ref = spreadsheet::parseA1(a1);
        formulas[{sheet, {ref->row, ref->column}}] = std::move(text);
    }

    Value evaluate(const std::string& formula, CellRef at = {20, 10}, int sheet = 0,
                   bool array = false)
    {
        const auto program = spreadsheet::formula::parseFormula(
            formula, at, [&](std::string_view n) { return sheetIndex(n); });
        return spreadsheet::formula::Evaluator(*this, *program, sheet, at, array).run();
    }

    int sheetIndex(std::string_view name) override
    {
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (spreadsheet::formula::compareText(sheets[i], name) == 0)
                return static_cast<int>(i);
        return -1;
    }
    int sheetCount() override { return static_cast<int>(sheets.size()); }
    Value cellValue(int sheet, CellRef cell) override
    {
        const auto f = formulas.find({sheet, {cell.row, cell.column}});
        if (f != formulas.end())
            return evaluate(f->second, cell, sheet);
        const auto it = values.find({sheet, {cell.row, cell.column}});
        return it == values.end() ? Value() : it->second;
    }
    void forEachCell(int sheet, const spreadsheet::CellRect& rect,
                     const std::function<bool(CellRef, const Value&)>& visit) override
    {
        std::map<std::pair<int, int>, bool> cells;
        for (const auto& [key, v] : values)
            if (key.first == sheet)
                cells[key.second] = true;
        for (const auto& [key, v] : formulas)
            if (key.first == sheet)
                cells[key.second] = true;
        for (const auto& [at, unused] : cells) {
            const CellRef ref{at.first, at.second};
            if (!rect.contains(ref))
                continue;
            const Value v = cellValue(sheet, ref);
            if (!v.isBlank() && !visit(ref, v))
                return;
        }
    }
    spreadsheet::CellRect usedRect(int) override { return {1, 1, 100, 30}; }
    std::shared_ptr<const spreadsheet::formula::Program> definedName(std::string_view name,
                                                                     int) override
    {
        const auto it = names.find(spreadsheet::formula::upperText(name));
        if (it == names.end())
            return nullptr;
        return spreadsheet::formula::parseFormula(
            it->second, {1, 1}, [&](std::string_view n) { return sheetIndex(n); });
    }
    std::optional<spreadsheet::formula::TableInfo> table(std::string_view name) override
    {
        for (const auto& t : tables)
            if (spreadsheet::formula::compareText(t.name, name) == 0)
                return t;
        return std::nullopt;
    }
    std::optional<spreadsheet::formula::TableInfo> tableAt(int sheet, CellRef cell) override
    {
        for (const auto& t : tables)
            if (t.sheet == sheet && t.ref.contains(cell))
                return t;
        return std::nullopt;
    }
    bool date1904() override { return dates1904; }
    bool isFormula(int sheet, CellRef cell) override
    {
        return formulas.count({sheet, {cell.row, cell.column}}) > 0;
    }
    double now() override { return 45292.5; } // 2024-01-01 12:00
};

} // namespace phonalyx::test

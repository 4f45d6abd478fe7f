#pragma once
// An OpenDocument spreadsheet as the calculation reads it: each table's
// cells with their stored values, the formula cells (a repeated formula
// cell is one formula per cell it covers) translated to the engine's
// syntax, the values written so far and the document's named ranges and
// expressions.

#include "ContentReader.h"
#include "spreadsheet/formula/OpenFormula.h"
#include "spreadsheet/formula/WorkbookSource.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace phonalyx::spreadsheet::ods {

class OdsWorkbook;
class OdsWorksheet;

class OdsCalculationSource final : public formula::WorkbookSource {
public:
    OdsCalculationSource(OdsWorkbook& book, std::vector<NamedExpression> names);

    int indexOf(const OdsWorksheet& sheet) const;
    // The formula anchored at a cell of a sheet, or -1.
    std::int32_t formulaAt(int sheet, CellRef cell);
    // The formula cell a formula comes from.
    const FormulaCell& record(int sheet, std::uint32_t formula);
    // Its text as the document stores it.
    std::string_view formulaText(int sheet, std::uint32_t formula);

    std::string filePath() override;
    std::string sheetPart(int sheet) override;
    int sheetCount() override;
    std::string_view sheetName(int sheet) override;
    bool date1904() override;
    bool fullCalculationOnLoad() override { return false; }
    std::vector<formula::SourceName> definedNames() override;
    std::optional<formula::TableInfo> table(std::string_view) override { return std::nullopt; }
    std::optional<formula::TableInfo> tableAt(int, CellRef) override { return std::nullopt; }
    formula::HiddenRows hiddenRows(int sheet) override;
    std::uint32_t formulaCount(int sheet) override;
    formula::SourceFormula formula(int sheet, std::uint32_t index) override;
    formula::FormulaDefinition definition(int sheet, std::uint32_t index) override;
    std::string formulaAsWritten(int sheet, std::uint32_t index) override;
    bool formulaKept(int sheet, std::uint32_t index) override;
    CellRect usedRect(int sheet) override;
    std::optional<formula::SourceCell> cellAt(int sheet, CellRef cell) override;
    void forEachCell(int sheet, const CellRect& rect,
                     const std::function<bool(const formula::SourceCell&)>& visit) override;
    std::optional<formula::Value> storedValue(int sheet, std::uint32_t index) override;

private:
    struct Formula {
        CellRef anchor;
        std::uint32_t record; // into TableLayout::formulas
    };
    struct SheetFormulas {
        bool ready = false;
        std::vector<Formula> formulas; // by anchor, row by row
        std::size_t lastAsked = 0;     // the formula formulaAt found last
        // Texts as the document stores them (views of the sheet's formula
        // texts) that recur, in the engine's syntax.
        std::unordered_map<std::string_view, formula::FormulaDefinition> translations;
    };
    SheetFormulas& formulasOf(int sheet);
    void listFormulas(int sheet, SheetFormulas& state);
    std::optional<std::string_view> written(int sheet, CellRef cell);

    OdsWorkbook& m_book;
    std::vector<NamedExpression> m_names;
    std::vector<SheetFormulas> m_sheets;
};

} // namespace phonalyx::spreadsheet::ods

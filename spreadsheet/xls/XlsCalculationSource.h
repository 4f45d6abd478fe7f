#pragma once
// A legacy workbook as the calculation reads it: every sheet in tab order
// (so that sheet numbers agree with the link tables), its cell records with
// their values and cached results, its formulas read back from their tokens
// (array formulas once for their block), the values written so far, hidden
// rows and the defined names.

#include "BiffWorksheet.h"
#include "spreadsheet/formula/WorkbookSource.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace phonalyx::spreadsheet::xls {

class BiffWorkbook;

class XlsCalculationSource final : public formula::WorkbookSource {
public:
    explicit XlsCalculationSource(BiffWorkbook& book);

    // The cell of `sheet` stored at `cell` (a record of the sheet or one
    // written where none was), as the calculation sees it.
    formula::SourceCell sourceCell(const BiffWorksheet& sheet, const BiffWorksheet::Cell& cell);

    std::string filePath() override;
    std::string sheetPart(int sheet) override;
    int sheetCount() override;
    std::string_view sheetName(int sheet) override;
    bool date1904() override;
    // BIFF8 has no such flag: Excel recalculates on load what it must (by
    // the RECALCID record), and every formula record holds a result.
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
    struct Entry {
        std::uint32_t cell = 0; // the anchor's index among the sheet's stored cells
        CellRect area;
        bool array = false;
        std::int32_t block = -1; // the ARRAY record among the sheet's anchored ones
    };
    struct SheetFormulas {
        bool ready = false;
        std::vector<Entry> formulas;
        std::vector<std::int32_t> formulaOfCell; // per stored cell: its formula, or -1
    };

    BiffWorksheet& sheetAt(int index);
    SheetFormulas& formulasOf(int sheet);

    BiffWorkbook& m_book;
    std::vector<SheetFormulas> m_formulas;
};

} // namespace phonalyx::spreadsheet::xls

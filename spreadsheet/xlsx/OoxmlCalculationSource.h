#pragma once
// An Office Open XML workbook as the calculation reads it: the sheets' cell
// records, their formulas (shared, array, data tables), the values written
// so far, the defined names and tables of the workbook part.

#include "spreadsheet/formula/WorkbookSource.h"

#include <unordered_map>

namespace phonalyx::spreadsheet::xlsx {

class OoxmlWorkbook;
class OoxmlWorksheet;
struct CellRecord;

class OoxmlCalculationSource final : public formula::WorkbookSource {
public:
    // Throws SpreadsheetError (Damaged) when the workbook part is not well-formed.
    explicit OoxmlCalculationSource(OoxmlWorkbook& book);

    int indexOf(const OoxmlWorksheet& sheet) const;
    formula::SourceCell sourceCell(const OoxmlWorksheet& sheet, std::uint32_t index) const;

    std::string filePath() override;
    std::string sheetPart(int sheet) override;
    int sheetCount() override;
    std::string_view sheetName(int sheet) override;
    bool date1904() override;
    bool fullCalculationOnLoad() override { return m_fullCalcOnLoad; }
    std::vector<formula::SourceName> definedNames() override;
    std::optional<formula::TableInfo> table(std::string_view name) override;
    std::optional<formula::TableInfo> tableAt(int sheet, CellRef cell) override;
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
    OoxmlWorksheet& sheetAt(int index);
    std::optional<formula::Value> decodeStored(int sheet, std::uint32_t index);

    OoxmlWorkbook& m_book;
    bool m_fullCalcOnLoad = false;
    // Shared formulas of each sheet: si -> the master's formula index.
    std::vector<std::optional<std::unordered_map<std::uint32_t, std::uint32_t>>> m_masters;
    // Stored values decoded once, by sheet and cell: lookup tables are read
    // by many formulas.
    std::unordered_map<std::uint64_t, std::optional<formula::Value>> m_decoded;
};

} // namespace phonalyx::spreadsheet::xlsx

#pragma once
// The calculation of an Office Open XML workbook: the engine's, over the
// workbook's cells and formulas as OoxmlCalculationSource reads them, asked
// about cells by their records.

#include "OoxmlCalculationSource.h"
#include "spreadsheet/formula/WorkbookCalculation.h"

#include <cstdint>
#include <optional>

namespace phonalyx::spreadsheet::xlsx {

class WorkbookCalculation {
public:
    explicit WorkbookCalculation(OoxmlWorkbook& book);

    // See formula::WorkbookCalculation.
    void recalculateEverything() { m_engine.recalculateEverything(); }
    std::optional<formula::Value> displayedValue(const OoxmlWorksheet& sheet,
                                                 std::uint32_t cellIndex);
    void cellWritten(const OoxmlWorksheet& sheet, CellRef cell);
    std::optional<formula::Value> resultToStore(const OoxmlWorksheet& sheet,
                                                std::uint32_t cellIndex);

private:
    OoxmlCalculationSource m_source;
    formula::WorkbookCalculation m_engine;
};

} // namespace phonalyx::spreadsheet::xlsx

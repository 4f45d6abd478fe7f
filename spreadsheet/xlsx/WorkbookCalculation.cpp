#include "WorkbookCalculation.h"

namespace phonalyx::spreadsheet::xlsx {

WorkbookCalculation::WorkbookCalculation(OoxmlWorkbook& book)
    : m_source(book)
    , m_engine(m_source)
{}

std::optional<formula::Value> WorkbookCalculation::displayedValue(const OoxmlWorksheet& sheet,
                                                                  std::uint32_t cellIndex)
{
    return m_engine.displayedValue(m_source.indexOf(sheet), m_source.sourceCell(sheet, cellIndex));
}

void WorkbookCalculation::cellWritten(const OoxmlWorksheet& sheet, CellRef cell)
{
    m_engine.cellWritten(m_source.indexOf(sheet), cell);
}

std::optional<formula::Value> WorkbookCalculation::resultToStore(const OoxmlWorksheet& sheet,
                                                                 std::uint32_t cellIndex)
{
    return m_engine.resultToStore(m_source.indexOf(sheet), m_source.sourceCell(sheet, cellIndex));
}

} // namespace phonalyx::spreadsheet::xlsx

#include "spreadsheet/core/Range.h"

#include "spreadsheet/core/Worksheet.h"

namespace phonalyx::spreadsheet {

std::string Range::text() const
{
    return m_sheet->text(CellRef{m_rect.firstRow, m_rect.firstColumn});
}

void Range::setValue(std::string_view value) const
{
    for (std::int32_t row = m_rect.firstRow; row <= m_rect.lastRow; ++row) {
        for (std::int32_t column = m_rect.firstColumn; column <= m_rect.lastColumn; ++column)
            m_sheet->setValue(CellRef{row, column}, value);
    }
}

} // namespace phonalyx::spreadsheet

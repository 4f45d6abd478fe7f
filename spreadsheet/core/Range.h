#pragma once
// A rectangle of cells on one worksheet: a small value that refers to its
// sheet, as a range object of the spreadsheet application does.

#include "spreadsheet/core/CellRef.h"

namespace phonalyx::spreadsheet {

class Worksheet;

class Range {
public:
    Range(Worksheet& sheet, CellRect rect)
        : m_sheet(&sheet)
        , m_rect(rect)
    {}

    std::int32_t row() const noexcept { return m_rect.firstRow; }
    std::int32_t column() const noexcept { return m_rect.firstColumn; }
    std::int32_t rowsCount() const noexcept { return m_rect.lastRow - m_rect.firstRow + 1; }
    std::int32_t columnsCount() const noexcept
    {
        return m_rect.lastColumn - m_rect.firstColumn + 1;
    }
    std::int32_t lastRow() const noexcept { return m_rect.lastRow; }
    std::int32_t lastColumn() const noexcept { return m_rect.lastColumn; }
    const CellRect& rect() const noexcept { return m_rect; }
    Worksheet& worksheet() const noexcept { return *m_sheet; }

private:
    Worksheet* m_sheet;
    CellRect m_rect;
};

} // namespace phonalyx::spreadsheet

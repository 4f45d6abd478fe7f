#include "OdsWorksheet.h"

#include "CellContent.h"
#include "OdsWorkbook.h"

#include <algorithm>

namespace phonalyx::spreadsheet::ods {

OdsWorksheet::OdsWorksheet(OdsWorkbook& book, TableLayout layout)
    : m_book(book)
    , m_layout(std::move(layout))
    , m_formulaRuns(m_layout.formulas.empty() ? 0 : m_layout.cells.size())
{
    for (const auto& formula : m_layout.formulas)
        m_formulaRuns[formula.cell] = true;
}

std::string OdsWorksheet::shownText(CellRef cell, const CellRun& run)
{
    if (!m_formulaRuns.empty() &&
        m_formulaRuns[static_cast<std::size_t>(&run - m_layout.cells.data())])
        if (auto* calculation = m_book.calculation())
            if (const auto value = calculation->displayedValue(m_book.sheetIndex(*this), cell))
                return shownValue(*value, m_book.styles().cellStyle(run.style), m_book.nullDate());
    return std::string(m_layout.text(run));
}

void OdsWorksheet::written(CellRef cell)
{
    if (auto* calculation = m_book.calculation())
        calculation->cellWritten(m_book.sheetIndex(*this), cell);
}

Workbook& OdsWorksheet::workbook()
{
    return m_book;
}

CellRect OdsWorksheet::usedRect()
{
    std::optional<CellRect> used;
    if (m_layout.firstUsedRow > 0)
        used = CellRect{m_layout.firstUsedRow, m_layout.firstUsedColumn, m_layout.lastUsedRow,
                        m_layout.lastUsedColumn};
    if (const auto written = m_edits.bounds()) {
        if (!used) {
            used = written;
        } else {
            used->firstRow = std::min(used->firstRow, written->firstRow);
            used->firstColumn = std::min(used->firstColumn, written->firstColumn);
            used->lastRow = std::max(used->lastRow, written->lastRow);
            used->lastColumn = std::max(used->lastColumn, written->lastColumn);
        }
    }
    return used.value_or(CellRect{});
}

const CellRun* OdsWorksheet::findCell(CellRef cell, const RowRun** rowOut) const
{
    const auto& rows = m_layout.rows;
    const auto row =
        std::upper_bound(rows.begin(), rows.end(), cell.row,
                         [](std::int32_t r, const RowRun& run) { return r < run.row; });
    if (row == rows.begin())
        return nullptr;
    const RowRun& run = *(row - 1);
    if (cell.row >= run.row + run.repeat)
        return nullptr;
    if (rowOut)
        *rowOut = &run;
    const auto first = m_layout.cells.begin() + run.firstCell;
    const auto last = first + run.cellCount;
    const auto found = std::upper_bound(
        first, last, cell.column, [](std::int32_t c, const CellRun& r) { return c < r.column; });
    if (found == first)
        return nullptr;
    const CellRun& candidate = *(found - 1);
    return cell.column < candidate.column + candidate.repeat ? &candidate : nullptr;
}

std::string OdsWorksheet::text(CellRef cell)
{
    if (m_walkWrites)
        if (const auto written = m_walkWrites->find(cell))
            return std::string(*written);
    if (const auto written = m_edits.find(cell))
        return std::string(*written);
    if (const CellRun* run = findCell(cell))
        return shownText(cell, *run);
    // A cell of an array formula that the file lists without a result.
    if (!m_formulaRuns.empty())
        if (auto* calculation = m_book.calculation())
            if (const auto value = calculation->displayedValue(m_book.sheetIndex(*this), cell))
                return shownValue(*value, m_book.styles().cellStyle(styleAt(cell)),
                                  m_book.nullDate());
    return {};
}

std::uint32_t OdsWorksheet::styleAt(CellRef cell) const
{
    const RowRun* row = nullptr;
    if (const CellRun* run = findCell(cell, &row))
        return run->style;
    std::uint32_t style = kNoStyle;
    if (row) {
        // Protected tables list the style of every cell, empty or not.
        const auto first = m_layout.styles.begin() + row->firstStyle;
        const auto last = first + row->styleCount;
        const auto found =
            std::upper_bound(first, last, cell.column,
                             [](std::int32_t c, const StyleRun& r) { return c < r.column; });
        if (found != first && cell.column < (found - 1)->column + (found - 1)->repeat)
            style = (found - 1)->style;
        else
            style = row->defaultStyle;
    }
    if (style == kNoStyle)
        style = columnDefaultStyle(m_layout, cell.column);
    return style == kNoStyle ? m_book.styles().cellStyleIndex("Default") : style;
}

void OdsWorksheet::checkWritable(CellRef cell) const
{
    if (cell.row < 1 || cell.row > kMaxRows || cell.column < 1 || cell.column > kMaxColumns)
        throw SpreadsheetError(SpreadsheetError::Kind::BadReference, m_book.path().string(),
                               "The cell lies outside the sheet.", m_layout.name);
    if (!m_layout.protectedSheet)
        return;
    if (m_book.styles().cellStyle(styleAt(cell)).locked)
        throw SpreadsheetError(SpreadsheetError::Kind::ProtectedCell, m_book.path().string(),
                               "Cell " + toA1(cell) + " is locked and its sheet is protected.",
                               m_layout.name);
}

void OdsWorksheet::setValue(CellRef cell, std::string_view value)
{
    checkWritable(cell);
    m_edits.set(cell, value);
    written(cell);
}

void OdsWorksheet::forEachNonEmptyCell(const CellRect& rect, const CellVisitor& visit)
{
    // Writes wait until the walk ends, so that the cells it reads stay put.
    CellEdits written;
    struct Apply {
        CellEdits& edits;
        CellEdits& written;
        const CellEdits*& walkWrites;
        ~Apply()
        {
            walkWrites = nullptr;
            if (edits.empty()) {
                edits = std::move(written);
                return;
            }
            for (const auto& edit : written.all())
                edits.set({edit.row, edit.column}, written.value(edit));
        }
    } apply{m_edits, written, m_walkWrites};
    m_walkWrites = &written;

    const auto edits = m_edits.rows(rect.firstRow, rect.lastRow);
    std::size_t e = 0;
    const auto offer = [&](CellRef cell, std::string_view text) {
        if (text.empty())
            return;
        if (auto result = visit(cell, text)) {
            checkWritable(cell);
            written.set(cell, *result);
            this->written(cell);
        }
    };
    // One row: its listed cells and its written cells, left to right.
    const auto visitRow = [&](std::int32_t r, const RowRun* run) {
        std::size_t i = run ? run->firstCell : 0;
        const std::size_t cellsEnd = run ? run->firstCell + run->cellCount : 0;
        std::int32_t column = rect.firstColumn;
        for (;;) {
            while (e < edits.size() && edits[e].row == r && edits[e].column < column)
                ++e;
            while (i < cellsEnd && m_layout.cells[i].column + m_layout.cells[i].repeat <= column)
                ++i;
            const bool editHere = e < edits.size() && edits[e].row == r;
            const std::int32_t editColumn = editHere ? edits[e].column : kMaxColumns + 1;
            const std::int32_t cellColumn =
                i < cellsEnd ? std::max<std::int32_t>(m_layout.cells[i].column, column)
                             : kMaxColumns + 1;
            column = std::min(editColumn, cellColumn);
            if (column > rect.lastColumn)
                break;
            if (column == editColumn)
                offer({r, column}, m_edits.value(edits[e]));
            else if (!m_formulaRuns.empty() && m_formulaRuns[i])
                offer({r, column}, shownText({r, column}, m_layout.cells[i]));
            else
                offer({r, column}, m_layout.text(m_layout.cells[i]));
            ++column;
        }
        while (e < edits.size() && edits[e].row == r)
            ++e;
    };
    const auto editRowsBefore = [&](std::int32_t row) {
        while (e < edits.size() && edits[e].row < row)
            visitRow(edits[e].row, nullptr);
    };

    const auto& rows = m_layout.rows;
    auto run = std::upper_bound(rows.begin(), rows.end(), rect.firstRow,
                                [](std::int32_t r, const RowRun& x) { return r < x.row; });
    if (run != rows.begin())
        --run;
    for (; run != rows.end() && run->row <= rect.lastRow; ++run) {
        if (run->cellCount == 0)
            continue;
        const std::int32_t first = std::max(run->row, rect.firstRow);
        const std::int32_t last = std::min(run->row + run->repeat - 1, rect.lastRow);
        for (std::int32_t r = first; r <= last; ++r) {
            editRowsBefore(r);
            visitRow(r, &*run);
        }
    }
    editRowsBefore(rect.lastRow + 1);
}

} // namespace phonalyx::spreadsheet::ods

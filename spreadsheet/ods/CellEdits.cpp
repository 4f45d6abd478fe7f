#include "CellEdits.h"

#include <algorithm>

namespace phonalyx::spreadsheet::ods {

namespace {

bool before(const CellEdits::Edit& a, const CellEdits::Edit& b)
{
    return a.row != b.row ? a.row < b.row : a.column < b.column;
}

} // namespace

void CellEdits::set(CellRef cell, std::string_view value)
{
    const Edit edit{cell.row, cell.column, appendPrefixed(m_text, value)};
    if (!m_edits.empty() && m_sorted) {
        const Edit& last = m_edits.back();
        if (last.row == edit.row && last.column == edit.column)
            m_edits.pop_back();
        else if (before(edit, last))
            m_sorted = false;
    }
    m_edits.push_back(edit);
    if (!value.empty()) {
        if (!m_bounds) {
            m_bounds = CellRect{cell.row, cell.column, cell.row, cell.column};
        } else {
            m_bounds->firstRow = std::min(m_bounds->firstRow, cell.row);
            m_bounds->firstColumn = std::min(m_bounds->firstColumn, cell.column);
            m_bounds->lastRow = std::max(m_bounds->lastRow, cell.row);
            m_bounds->lastColumn = std::max(m_bounds->lastColumn, cell.column);
        }
    }
}

void CellEdits::sort() const
{
    if (m_sorted)
        return;
    std::stable_sort(m_edits.begin(), m_edits.end(), before);
    // Of several writes to one cell the last one counts.
    std::vector<Edit> unique;
    unique.reserve(m_edits.size());
    for (const Edit& edit : m_edits) {
        if (!unique.empty() && unique.back().row == edit.row && unique.back().column == edit.column)
            unique.back() = edit;
        else
            unique.push_back(edit);
    }
    m_edits = std::move(unique);
    m_sorted = true;
}

std::optional<std::string_view> CellEdits::find(CellRef cell) const
{
    sort();
    const Edit key{cell.row, cell.column, 0};
    // A walk asks most often about cells at or just before its last write.
    if (m_edits.empty() || before(m_edits.back(), key))
        return std::nullopt;
    auto from = m_edits.begin();
    if (m_edits.size() > 16 && before(m_edits[m_edits.size() - 16], key))
        from = m_edits.end() - 15;
    const auto it = std::lower_bound(from, m_edits.end(), key, before);
    if (it == m_edits.end() || it->row != cell.row || it->column != cell.column)
        return std::nullopt;
    return value(*it);
}

std::span<const CellEdits::Edit> CellEdits::all() const
{
    sort();
    return m_edits;
}

std::span<const CellEdits::Edit> CellEdits::rows(std::int32_t firstRow, std::int32_t lastRow) const
{
    sort();
    const auto from = std::lower_bound(m_edits.begin(), m_edits.end(), firstRow,
                                       [](const Edit& e, std::int32_t row) { return e.row < row; });
    const auto to = std::upper_bound(from, m_edits.end(), lastRow,
                                     [](std::int32_t row, const Edit& e) { return row < e.row; });
    return {from, to};
}

} // namespace phonalyx::spreadsheet::ods

#include "CellEdits.h"

#include <limits>

namespace phonalyx::spreadsheet::xlsx {

bool CellEdits::write(std::uint32_t cell, std::uint32_t cellCount, std::string_view text)
{
    if (m_text.size() + text.size() >= std::numeric_limits<std::uint32_t>::max())
        return false;
    // Room for every cell at the first write: a conversion writes nearly all.
    if (m_spans.empty())
        m_spans.resize(cellCount);
    Span& span = m_spans[cell];
    if (span.length == kNone)
        ++m_count;
    span = {static_cast<std::uint32_t>(m_text.size()), static_cast<std::uint32_t>(text.size())};
    m_text += text;
    return true;
}

void CellEdits::keepAsList()
{
    std::vector<Listed> list;
    list.reserve(m_count);
    forEachCell([&](std::uint32_t cell) { list.push_back({cell, m_spans[cell]}); });
    m_list = std::move(list);
    m_spans = std::vector<Span>();
    m_text.shrink_to_fit();
}

void CellEdits::restore(std::uint32_t cellCount)
{
    if (m_list.empty())
        return;
    m_spans.assign(cellCount, Span{});
    for (const Listed& edit : m_list)
        if (edit.cell < cellCount)
            m_spans[edit.cell] = edit.span;
    m_list = std::vector<Listed>();
}

} // namespace phonalyx::spreadsheet::xlsx

#include "CellEdits.h"

#include <limits>

namespace phonalyx::spreadsheet::xlsx {

bool CellEdits::write(std::uint32_t cell, std::uint32_t cellCount, std::string_view text)
{
    // The text, its length (up to 5 bytes) and the empty text at offset 0.
    if (m_text.size() + text.size() + 6 >= kNone)
        return false;
    // Room for every cell at the first write: a conversion writes nearly all.
    if (m_offsets.empty())
        m_offsets.resize(cellCount, kNone);
    if (m_text.empty())
        appendPrefixed(m_text, {});
    std::uint32_t& offset = m_offsets[cell];
    if (offset == kNone)
        ++m_count;
    offset = text.empty() ? kEmpty : static_cast<std::uint32_t>(appendPrefixed(m_text, text));
    return true;
}

void CellEdits::keepAsList()
{
    std::vector<Listed> list;
    list.reserve(m_count);
    forEachCell([&](std::uint32_t cell) { list.push_back({cell, m_offsets[cell]}); });
    m_list = std::move(list);
    m_offsets = std::vector<std::uint32_t>();
    m_text.shrink_to_fit();
}

void CellEdits::restore(std::uint32_t cellCount)
{
    if (m_list.empty())
        return;
    m_offsets.assign(cellCount, kNone);
    for (const Listed& edit : m_list)
        if (edit.cell < cellCount)
            m_offsets[edit.cell] = edit.offset;
    m_list = std::vector<Listed>();
}

} // namespace phonalyx::spreadsheet::xlsx

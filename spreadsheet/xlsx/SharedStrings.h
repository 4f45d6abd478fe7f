#pragma once
// The shared-string table: every <si> item's displayed text, kept in one
// buffer. Read once per workbook; new values are written as inline strings,
// so the table is never rewritten.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::xlsx {

class SharedStrings {
public:
    SharedStrings() = default;
    // Parses sharedStrings.xml; throws XmlError for a malformed part.
    explicit SharedStrings(std::string_view xml);

    std::size_t size() const noexcept { return m_offsets.empty() ? 0 : m_offsets.size() - 1; }
    std::string_view at(std::size_t index) const
    {
        return std::string_view(m_text).substr(m_offsets[index],
                                               m_offsets[index + 1] - m_offsets[index]);
    }

private:
    std::string m_text;
    std::vector<std::size_t> m_offsets;
};

} // namespace phonalyx::spreadsheet::xlsx

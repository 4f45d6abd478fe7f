#pragma once
// The workbook's shared string table (SST): read from the SST record and its
// CONTINUE records, grown by written cells, and written back split over
// CONTINUE records the way the format requires, with the EXTSST index that
// points into it.

#include "BiffRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace phonalyx::spreadsheet::xls {

class SharedStringTable {
public:
    SharedStringTable() = default;
    // `pieces` are the SST record and the CONTINUE records after it.
    SharedStringTable(std::vector<Record> pieces, const RecordCursor::Damaged& damaged);

    std::size_t size() const noexcept { return m_strings.size(); }
    const std::string& text(std::uint32_t index) const { return m_strings[index].text; }

    // The index of `text`, appending it when the table does not hold it.
    std::uint32_t add(std::string_view text);
    // Empties a string no cell refers to any more, so that text replaced by
    // a conversion does not stay readable in the saved file.
    void forget(std::uint32_t index);

    // Appends the SST and its CONTINUE records to `out`, which the stream
    // holds from `streamOffset` on, and returns the body of the EXTSST
    // record that indexes them. `references` is the number of cells that
    // refer to the table.
    std::string write(std::string& out, std::uint32_t streamOffset, std::uint32_t references) const;

private:
    struct Entry {
        std::string text;
        std::uint16_t runs = 0;     // rich-text formatting runs, 4 bytes each
        std::uint32_t phonetic = 0; // bytes of phonetic data after the runs
        std::string extra;          // the runs then the phonetic block, as read
    };
    std::vector<Entry> m_strings;
    std::unordered_map<std::string, std::uint32_t> m_lookup; // built on first add()
};

} // namespace phonalyx::spreadsheet::xls

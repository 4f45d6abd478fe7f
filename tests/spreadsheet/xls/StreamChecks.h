#pragma once
// An independent check of a written Workbook stream: what a strict reader
// relies on without looking at cells. Sheet positions point at BOF records,
// INDEX entries at DBCELL records, DBCELL offsets at ROW and cell records,
// EXTSST buckets at string starts inside the SST, every shared, array and
// table formula cell at the cell that carries its formula, and no record is
// longer than the format allows.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace phonalyx::test::biff {

// The problems found, each a sentence; empty when the stream is consistent.
std::vector<std::string> checkWorkbookStream(std::string_view stream);

// The records of the first sheet's substream, as (type, body).
std::vector<std::pair<std::uint16_t, std::string>> sheetRecords(std::string_view stream);

} // namespace phonalyx::test::biff

#pragma once
// Shared strings that no cell refers to any more. A conversion writes its
// new texts as inline strings, so every replaced text would otherwise stay in
// the shared-string table of the saved file, readable by anyone (and taking
// room). Such entries are emptied in place: the indices of the others stay
// valid, so sheets that were not written need no rewrite.

#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::xlsx {

// Marks in `used` the shared-string indices that the cells of a sheet part
// refer to. A scan for t="s" cells and their values, not a parse: it builds
// nothing and skips everything else. Indices beyond `used` are ignored.
void markSharedStringsIn(std::string_view sheetXml, std::vector<bool>& used);

// The shared-string part with every <si> item not marked in `used` emptied;
// the rest of the part as it was. Throws XmlError for a malformed part.
std::string withUnusedStringsEmptied(std::string_view sharedStringsXml,
                                     const std::vector<bool>& used);

} // namespace phonalyx::spreadsheet::xlsx

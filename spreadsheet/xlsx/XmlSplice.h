#pragma once
// Cut-and-replace over the text of a part: the byte ranges an edit changes
// get their new text, everything else stays byte for byte as it was read.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::xlsx {

// The bytes [begin, end) of a part replaced by `text` ("" cuts them out;
// begin == end inserts).
struct XmlSplice {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
};

// `xml` with every splice applied. Splices may come in any order; one that
// starts inside an earlier one is left out.
std::string spliced(std::string_view xml, std::vector<XmlSplice> splices);

} // namespace phonalyx::spreadsheet::xlsx

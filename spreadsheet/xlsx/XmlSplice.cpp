#include "XmlSplice.h"

#include <algorithm>

namespace phonalyx::spreadsheet::xlsx {

std::string spliced(std::string_view xml, std::vector<XmlSplice> splices)
{
    // Stable, so that an insertion stays before a replacement at its position.
    std::stable_sort(splices.begin(), splices.end(),
                     [](const XmlSplice& a, const XmlSplice& b) { return a.begin < b.begin; });
    std::string out;
    out.reserve(xml.size());
    std::size_t at = 0;
    for (const XmlSplice& splice : splices) {
        if (splice.begin < at || splice.end < splice.begin || splice.end > xml.size())
            continue;
        out.append(xml.substr(at, splice.begin - at));
        out += splice.text;
        at = splice.end;
    }
    out.append(xml.substr(at));
    return out;
}

} // namespace phonalyx::spreadsheet::xlsx

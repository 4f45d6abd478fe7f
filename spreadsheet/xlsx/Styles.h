#pragma once
// What the engine needs of styles.xml: each cell format's number format and
// whether it locks its cells on a protected sheet.

#include "spreadsheet/numfmt/NumberFormat.h"

#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace phonalyx::spreadsheet::xlsx {

class Styles {
public:
    // Well-formed content that the application refuses (a format code longer
    // than it allows); the reader reports it as a damaged styles part.
    class Refused : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    Styles() = default;
    // Parses styles.xml; throws XmlError for a malformed part and Refused
    // for content the application does not accept.
    explicit Styles(std::string_view xml);

    // The number format of cell format `index` (General for an unknown one).
    const NumberFormat& numberFormat(std::size_t index) const;
    // True when cell format `index` shows values with General (also an
    // unknown index), so that text needs no format to pass through.
    bool isGeneral(std::size_t index) const;
    bool locksCells(std::size_t index) const;

private:
    struct CellFormat {
        int numFmtId = 0;
        bool locked = true;
        std::size_t formatIndex = 0; // into m_formats
    };
    std::vector<CellFormat> m_cellFormats;
    std::vector<NumberFormat> m_formats; // [0] is General
};

} // namespace phonalyx::spreadsheet::xlsx

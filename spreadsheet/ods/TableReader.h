#pragma once
// Reads the layout of one <table:table> element of content.xml: its column
// defaults, its runs of rows and the cells that show something.

#include "DataStyles.h"
#include "TableLayout.h"
#include "spreadsheet/xlsx/XmlScanner.h"

namespace phonalyx::spreadsheet::ods {

// The scanner stands on the table's start tag; it is left past its end tag.
// Throws xlsx::XmlError for malformed XML.
TableLayout readTable(xlsx::XmlScanner& scan, DataStyles& styles);

// The value of a repeat attribute (number-rows-repeated, ...): 1 when absent
// or not a positive number, at most `limit`.
std::int32_t repeatCount(const xlsx::XmlScanner& scan, std::string_view name, std::int32_t limit);

} // namespace phonalyx::spreadsheet::ods

#pragma once
// One cell element of an OpenDocument table (<table:table-cell> or
// <table:covered-table-cell>, start tag to end tag): its value, its stored
// paragraphs and the text it displays through its cell style.

#include "DataStyles.h"
#include "TableLayout.h"
#include "spreadsheet/formula/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace phonalyx::spreadsheet::ods {

// The standard attribute of a start tag by local name, never one of
// LibreOffice's calcext:/loext: twins (calcext:value-type="error").
std::optional<std::string_view> standardAttribute(std::string_view rawAttributes,
                                                  std::string_view name);

// Days from 1899-12-30 to an ISO 8601 date or date-time ("2021-01-01",
// "2021-01-01T10:10:10.5"), with the time as a fraction of a day.
std::optional<double> daysSince1899(std::string_view isoDate);

// An ISO 8601 duration ("PT10H10M10S", "-P1DT2H") in days.
std::optional<double> durationDays(std::string_view duration);

// The value attributes of a cell's start tag.
struct ValueAttributes {
    std::string_view type, value, dateValue, timeValue, booleanValue;
    std::optional<std::string_view> stringValue;
    bool error = false; // a formula's error result
};

// Takes one attribute into `v` when it is a value attribute; false otherwise.
bool takeValueAttribute(ValueAttributes& v, std::string_view qualified, std::string_view value);

// The value a cell stores, as formulas read it; a text that is not what
// the cell shows is appended to `valueTexts`.
StoredValue storedValue(const ValueAttributes& attributes, double nullDate,
                        std::string& valueTexts);

// A calculated value as a cell with `style` shows it.
std::string shownValue(const formula::Value& value, const CellStyle& style, double nullDate);

// The end of a cell element whose only child is one plain paragraph
// (<text:p>text</text:p>), as most are; npos for any other. `tagEnd` is where
// the cell's start tag ends in `xml`.
std::size_t plainCellEnd(std::string_view xml, std::size_t tagEnd, std::string_view cellName);

// The cell's paragraphs as shown: spans and links by their text, <text:s> as
// spaces, tabs, line breaks, and paragraphs joined by line breaks. Notes and
// drawings are not part of it. Throws xlsx::XmlError for malformed XML.
std::string storedText(std::string_view cellElement);
// The same, with the end of the start tag known.
std::string storedText(std::string_view cellElement, std::size_t tagEnd);

// The text the cell displays: a value through the cell's data style, the
// stored paragraphs where no style says how to show the value. `nullDate` is
// the document's day zero in days since 1899-12-30.
std::string displayText(std::string_view cellElement, const CellStyle& style, double nullDate);
// The same, with the start tag already read.
std::string displayText(std::string_view cellElement, std::size_t tagEnd,
                        const ValueAttributes& attributes, const CellStyle& style, double nullDate);

} // namespace phonalyx::spreadsheet::ods

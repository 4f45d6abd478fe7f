#pragma once
// Reads content.xml as it inflates: the namespace prefixes, the automatic
// styles, the null date and the layout of every table, with each shown
// cell's text worked out on the way, so that the part never has to be held
// whole.

#include "DataStyles.h"
#include "PartWindow.h"
#include "TableLayout.h"
#include "spreadsheet/xlsx/XmlScanner.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace phonalyx::spreadsheet::ods {

// The namespace prefixes content.xml uses (written cells use the same).
struct Prefixes {
    std::string office = "office";
    std::string table = "table";
    std::string text = "text";
};

// A named range or expression of the document.
struct NamedExpression {
    std::string name;
    int table = -1;           // the table it belongs to, or -1 for the document
    std::string expression;   // a formula with its namespace prefix (named expressions)
    std::string rangeAddress; // "$Sheet1.$A$1:.$B$3" (named ranges)
};

struct Content {
    Prefixes prefixes;
    std::vector<NamedExpression> names;
    double nullDate = 0; // the document's day zero, in days since 1899-12-30
    std::unique_ptr<DataStyles> styles;
    std::vector<TableLayout> tables;
};

// A part that is well-formed but not a spreadsheet's content.
class ContentError : public std::runtime_error {
public:
    ContentError(std::string what, bool notASpreadsheet, std::uint64_t at)
        : std::runtime_error(std::move(what))
        , otherDocument(notASpreadsheet)
        , offset(at)
    {}
    bool otherDocument; // a text document or a drawing, say
    std::uint64_t offset;
};

// Called with each shown cell's element, style and displayed text as it is read.
using CellObserver =
    std::function<void(std::string_view element, const CellStyle& style, std::string_view shown)>;

// Throws xlsx::XmlError (with `errorOffset` set) for malformed XML,
// DataStylesError for malformed styles and ContentError for content that is
// not a spreadsheet's.
Content readContent(PartWindow& part, std::string_view stylesXml, std::uint64_t& errorOffset,
                    const CellObserver& observe = {});

// The value of a repeat attribute (number-rows-repeated, ...): 1 when absent
// or not a positive number, at most `limit`.
std::int32_t repeatCount(const xlsx::XmlScanner& scan, std::string_view name, std::int32_t limit);
std::int32_t repeatValue(std::optional<std::string_view> value, std::int32_t limit);

} // namespace phonalyx::spreadsheet::ods

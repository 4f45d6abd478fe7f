#pragma once
// Writes content.xml with the values written into its tables. Only the rows
// that hold a written cell are rebuilt: a repeated run of rows or cells is
// split around the written cell, and everything else streams out as read.

#include "CellEdits.h"
#include "TableLayout.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::ods {

struct Prefixes;
class PartWindow;

struct TableEdits {
    const TableLayout* layout;
    const CellEdits* edits;
};

// What the save does with the cached result of a formula cell it keeps.
struct FormulaResult {
    std::uint64_t begin; // the cell element's start in content.xml
    // No result: applications calculate the formula when they load the
    // document. Otherwise the new result's value attributes
    // (` office:value-type="float" office:value="3"`) and its paragraph.
    bool drop = true;
    std::string attributes;
    std::string shown;
};

// Streams the new content part to `sink` in slices, reading the old one as
// it inflates. The formula cells of `results` (in order of `begin`) get their
// new results or lose their cached ones; a repeated cell only loses them.
// Throws xlsx::XmlError for a row that is not well-formed.
void writeContent(PartWindow& content, const Prefixes& prefixes,
                  const std::vector<TableEdits>& tables, std::span<const FormulaResult> results,
                  const std::function<void(std::string_view)>& sink);

// A written value as the paragraphs of a cell: line breaks start a new
// paragraph, runs of spaces and tabs become their elements.
void appendParagraphs(std::string& out, std::string_view value, const std::string& textPrefix);

} // namespace phonalyx::spreadsheet::ods

#pragma once
// A table (list object) of a worksheet: its range, header row and column
// names. A header cell that is written renames its column so that the table
// stays valid: names equal the header texts, are unique (ignoring case) and
// never empty, as the spreadsheet application makes them when a header is
// typed over.

#include "spreadsheet/core/CellRef.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::xlsx {

class TablePart {
public:
    // Parses a table part; throws XmlError.
    TablePart(std::string partName, std::string xml);

    const std::string& partName() const noexcept { return m_partName; }
    const std::string& name() const noexcept { return m_name; }
    const CellRect& ref() const noexcept { return m_ref; }
    bool changed() const noexcept { return m_changed; }
    int headerRows() const noexcept { return m_headerRows; }
    int totalsRows() const noexcept { return m_totalsRows; }
    std::vector<std::string> columnNames() const;

    // True when `cell` is one of the header cells.
    bool isHeader(CellRef cell) const noexcept;

    // Renames the column of header cell `cell` after the text typed into it
    // and returns the name the header cell must show; `oldName` gets the old
    // name when the name changed and is emptied otherwise.
    std::string renameColumn(CellRef cell, std::string_view typed, std::string& oldName);

    // True when `cell` lies in the totals row.
    bool isTotals(CellRef cell) const noexcept;
    // Text typed into a totals-row cell replaces its function by that label,
    // as the spreadsheet application does.
    void labelTotals(CellRef cell, std::string_view label);

    // Follows a column renamed in `table` (this one or another) in the
    // formulas of this table's columns.
    void renameReferences(const TablePart& table, std::string_view oldName,
                          std::string_view newName);

    // The part with the new column names and formulas.
    std::string rewritten() const;

private:
    bool nameTaken(std::string_view name, std::size_t except) const;

    std::string m_partName;
    std::string m_xml;
    std::string m_name;
    CellRect m_ref;
    int m_headerRows = 1;
    int m_totalsRows = 0;
    struct Column {
        std::string name;
        std::size_t valueBegin = 0; // span of the name attribute's value
        std::size_t valueEnd = 0;
        std::size_t tagBegin = 0; // span of the start tag
        std::size_t tagEnd = 0;
        std::optional<std::string> totalsLabel; // set when a totals cell was written
    };
    std::vector<Column> m_columns;
    struct Formula {
        std::string text;
        std::size_t begin = 0; // span of the element's content
        std::size_t end = 0;
        bool changed = false;
        std::size_t column = 0;
        bool totals = false;
        std::size_t elementBegin = 0; // span of the whole element
        std::size_t elementEnd = 0;
    };
    std::string rebuiltColumnTag(const Column& column) const;
    std::vector<Formula> m_formulas; // calculated-column and totals-row formulas
    bool m_changed = false;
};

// `formula` with structured references to column `oldName` of table `table`
// renamed to `newName`; `insideTable` lets the table-less form [@Column] count.
std::string renameStructuredReferences(std::string_view formula, std::string_view table,
                                       std::string_view oldName, std::string_view newName,
                                       bool insideTable);

} // namespace phonalyx::spreadsheet::xlsx

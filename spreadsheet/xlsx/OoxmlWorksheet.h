#pragma once
// A worksheet of an Office Open XML workbook. Its part is read on first use
// of its cells, which keep their values and where they lie in the part;
// written values are kept beside them and spliced into the part, read once
// more, when the workbook is saved, so everything the edit does not touch is
// written back as it was read.

#include "CellEdits.h"
#include "SheetData.h"
#include "TablePart.h"
#include "UnusedSharedStrings.h"
#include "spreadsheet/core/Worksheet.h"
#include "spreadsheet/formula/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace phonalyx::spreadsheet::xlsx {

class OoxmlWorkbook;
class PartStream;
class ZipWriter;

struct SheetInfo {
    std::string name;
    std::string partName; // e.g. "xl/worksheets/sheet1.xml"
};

class OoxmlWorksheet final : public Worksheet {
public:
    OoxmlWorksheet(OoxmlWorkbook& book, SheetInfo info);
    ~OoxmlWorksheet() override;

    const std::string& name() const override { return m_info.name; }
    Workbook& workbook() override;
    CellRect usedRect() override;
    std::string text(CellRef cell) override;
    void setValue(CellRef cell, std::string_view value) override;
    void forEachNonEmptyCell(const CellRect& rect, const CellVisitor& visit) override;

    const SheetInfo& info() const noexcept { return m_info; }
    bool loaded() const noexcept { return m_loaded; }
    // Whether the sheet holds its part and cells in memory (read and not released).
    bool parsed() const noexcept { return m_loaded && !m_released; }
    // Lets go of the part and its cells, which are read again when next
    // needed; written values, dropped formulas and renamed tables stay.
    void release() override;
    bool changed() const noexcept { return !m_edits.empty() || !m_added.empty(); }
    // Whether the save drops a formula / keeps formulas on this sheet.
    bool removesFormulas() const;
    bool keepsFormulas() const;
    bool hasFormulas() const noexcept;
    // Marks the shared strings that the cells keep after the writes, and
    // those of the cells written over.
    void markSharedStrings(SharedStringUse& use) const;
    // Whether formulas change without a written cell (renamed table columns).
    bool formulasChanged() const noexcept { return !m_changedFormulas.empty(); }
    std::vector<std::unique_ptr<TablePart>>& tables() { return m_tables; }
    bool ownsTable(const TablePart& table) const;
    // The formula of a cell as the file stores it (a shared formula moved to
    // the cell), or "" for a cell without one.
    std::string formulaAt(CellRef cell);

    // Renames structured references in this sheet's formulas (loading it).
    void renameStructuredReferences(const TablePart& table, const std::string& oldName,
                                    const std::string& newName);

    // Streams the sheet part with the written values into the package;
    // `original` reads the part as it was, from its start.
    void write(ZipWriter& zip, PartStream& original);

private:
    friend class OoxmlCalculationSource; // reads cells and formulas as values
    // Reads the sheet's part on first use; any failure leaves as a
    // SpreadsheetError naming the part.
    void load();
    // Calls fn(index, writtenOver) for each cell that refers to a shared string.
    template <typename Fn> void forEachSharedString(Fn&& fn) const;
    void readSheetPart();
    std::string displayedText(CellRef cell);
    // `offset` is a byte offset in the sheet's part.
    [[noreturn]] void corrupt(const std::string& what,
                              std::optional<std::size_t> offset = std::nullopt) const;
    std::int64_t find(CellRef cell) const;
    // The text of a raw cell value with its references expanded.
    std::string valueText(std::string_view raw) const;
    // A cell's stored value, decoded once for display and calculation alike;
    // a value no writer could have stored makes the sheet damaged.
    std::string_view rawValue(const CellRecord& cell) const;
    // The number of a t="n" cell, or nothing when its text is not a number.
    std::optional<double> storedNumber(const CellRecord& cell) const;
    std::string_view sharedStringOf(const CellRecord& cell) const;
    std::string inlineStringOf(const CellRecord& cell) const;
    void appendDisplayText(const CellRecord& cell, std::string& out) const;
    void appendValueText(const formula::Value& value, std::uint32_t style, std::string& out) const;
    // A text value as the cell's format shows it (through its text section).
    void appendText(std::string_view text, std::uint32_t style, std::string& out) const;
    void store(CellRef cell, std::int64_t index, std::string_view value);
    std::string adjustTableHeader(CellRef cell, std::string_view value);
    void dropFormulasOver(CellRef cell);

    class Splice;
    using NewCells = std::vector<std::pair<std::int32_t, const std::string*>>;
    using NewCellsByRow = std::map<std::int32_t, NewCells>;
    void widenDimension(Splice& splice) const;
    // `nextFormula` walks the formulas along with the rows, in document order.
    void writeRow(Splice& splice, const RowRecord& row, const NewCells* newCells,
                  std::size_t& nextFormula) const;
    void writeNewRow(std::string& out, std::int32_t row, const NewCells& cells) const;
    // `formula` is the cell's formula index, or -1.
    void writeCell(std::string& out, const CellRecord& cell, std::string_view xml,
                   std::int32_t formula, const std::string_view* value, std::uint32_t index,
                   const formula::Value* result) const;
    void writeNewCell(std::string& out, CellRef at, std::string_view value) const;
    bool becomesPlainValue(const CellRecord& cell) const;
    void writePlainValue(std::string& out, const CellRecord& cell, std::string_view xml) const;
    bool insideDroppedFormula(const CellRecord& cell) const;
    void computePromotions();
    std::string formulaText(const FormulaRecord& formula) const;

    OoxmlWorkbook& m_book;
    SheetInfo m_info;
    bool m_loaded = false;
    struct Released {
        bool hasFormulas = false;
        bool removesFormulas = false;
        bool keepsFormulas = false;
        std::vector<std::uint32_t> keptStrings, writtenOverStrings;
    };
    std::optional<Released> m_released; // while the part and its cells are let go
    SheetData m_data;
    std::vector<std::uint32_t> m_order; // cells in row/column order
    CellEdits m_edits;                  // values written over stored cells
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> m_added; // new cells
    std::vector<std::uint32_t> m_multiCellFormulas;         // array and data-table formulas
    std::int32_t m_tallestFormula = 0;                      // rows of the tallest of them
    std::vector<bool> m_droppedFormula;                     // per formula: its <f> goes
    bool m_dropsMultiCellFormula = false;                   // some array's <f> goes
    std::map<std::uint32_t, std::string> m_changedFormulas; // per cell: new formula text
    std::map<std::uint32_t, std::string> m_promotions;      // per cell: new shared master <f>
    std::vector<std::unique_ptr<TablePart>> m_tables;
};

} // namespace phonalyx::spreadsheet::xlsx

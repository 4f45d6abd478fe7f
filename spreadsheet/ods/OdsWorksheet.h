#pragma once
// A table of an OpenDocument spreadsheet. Cells show their text from the
// content part held by the workbook; written values are kept beside it and
// spliced into the part when the workbook is saved.

#include "CellEdits.h"
#include "TableLayout.h"
#include "spreadsheet/core/Worksheet.h"

#include <string>
#include <vector>

namespace phonalyx::spreadsheet::ods {

class OdsWorkbook;
class ContentWriter;

class OdsWorksheet final : public Worksheet {
public:
    OdsWorksheet(OdsWorkbook& book, TableLayout layout);

    const std::string& name() const override { return m_layout.name; }
    Workbook& workbook() override;
    CellRect usedRect() override;
    std::string text(CellRef cell) override;
    void setValue(CellRef cell, std::string_view value) override;
    void forEachNonEmptyCell(const CellRect& rect, const CellVisitor& visit) override;

    const TableLayout& layout() const noexcept { return m_layout; }
    const CellEdits& edits() const noexcept { return m_edits; }

private:
    friend class OdsCalculationSource; // reads cells, values and writes
    const CellRun* findCell(CellRef cell, const RowRun** row = nullptr) const;
    // The text a listed cell shows: a formula's calculated result where its
    // cached one does not stand.
    std::string shownText(CellRef cell, const CellRun& run);
    void written(CellRef cell);
    std::uint32_t styleAt(CellRef cell) const;
    void checkWritable(CellRef cell) const;

    OdsWorkbook& m_book;
    TableLayout m_layout;
    CellEdits m_edits;
    // The writes of a walk in progress, which take effect when it ends but
    // already show in text().
    const CellEdits* m_walkWrites = nullptr;
    std::vector<bool> m_formulaRuns; // per listed cell: it holds a formula
};

} // namespace phonalyx::spreadsheet::ods

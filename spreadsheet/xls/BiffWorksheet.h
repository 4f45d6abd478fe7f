#pragma once
// A worksheet of a BIFF8 workbook: its cell table read from the sheet's
// substream, the written values beside it, and the rebuilt substream for the
// save. Records the edit does not concern are copied byte for byte.

#include "BiffRecords.h"
#include "spreadsheet/core/Worksheet.h"
#include "spreadsheet/formula/Value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace phonalyx::spreadsheet::xls {

class BiffWorkbook;

class BiffWorksheet final : public Worksheet {
public:
    enum class Kind { Worksheet, Chart, MacroSheet, DialogSheet, Module };

    BiffWorksheet(BiffWorkbook& book, std::string name, std::uint32_t bofOffset);

    const std::string& name() const override { return m_name; }
    Workbook& workbook() override;
    CellRect usedRect() override;
    std::string text(CellRef cell) override;
    void setValue(CellRef cell, std::string_view value) override;
    void forEachNonEmptyCell(const CellRect& rect, const CellVisitor& visit) override;

    // Reads the substream (its kind, cells and layout).
    void load(Kind declared);
    Kind kind() const noexcept { return m_kind; }
    std::uint32_t bofOffset() const noexcept { return m_bof; }
    std::uint32_t endOffset() const noexcept { return m_end; }
    bool changed() const noexcept { return m_changed; }
    bool hasFormulas() const;
    // Each shared string a cell of this sheet refers to, counted once per cell.
    void countStringReferences(std::vector<std::uint32_t>& counts) const;

    // A formula cell's formula as the engine reads it.
    struct StoredFormula {
        std::string text;       // without "="; empty when it cannot be read back
        std::string unreadable; // why it cannot (a data table, a macro token)
        bool array = false;     // a cell of the array formula over `arrayBlock`
        CellRect arrayBlock;
        bool alwaysCalc = false; // the file asks for it to be calculated on every load
    };
    // nullopt for a cell that holds no formula. Throws SpreadsheetError
    // (Damaged) naming the cell when its tokens are broken.
    std::optional<StoredFormula> storedFormula(CellRef cell);

    // Appends the sheet's substream to `out` (at stream offset `at`): copied
    // whole with its INDEX moved when nothing changed, rebuilt otherwise.
    void write(std::string& out, std::uint32_t at);

private:
    friend class XlsCalculationSource;

    enum class CellKind : std::uint8_t {
        Blank,
        Number,
        SharedString,
        InlineString,
        BoolErr,
        Formula
    };
    // None: a text result whose STRING record is missing, so no result is stored.
    enum class Result : std::uint8_t { Number, String, Boolean, Error, Empty, None };
    enum class Source : std::uint8_t { Single, MulRk, MulBlank };
    enum class Edit : std::uint8_t { None, Written, WrittenBlank, Frozen };

    // One per stored cell, kept small: a sheet may hold a million.
    struct Cell {
        union {
            double number = 0;    // numbers and cached numeric results
            std::uint32_t string; // shared string, inline text or written string
        };
        std::uint32_t record = 0; // offset of the record in the stream
        std::uint16_t row = 0;    // 0-based, as stored
        std::uint16_t column = 0;
        std::uint16_t xf = 0;
        CellKind kind = CellKind::Blank;
        Result result = Result::Number; // formulas: the cached result
        Source source = Source::Single;
        Edit edit = Edit::None;
        std::uint8_t boolErr = 0; // the value byte of a boolean or error
        bool isError = false;
    };
    // SHRFMLA, ARRAY and TABLE records, anchored after their first cell.
    struct Anchored {
        std::uint16_t type = 0;
        std::uint32_t record = 0;
        std::uint32_t length = 0;
        std::int32_t firstRow = 0, lastRow = 0;
        std::uint16_t firstColumn = 0, lastColumn = 0;
        std::int32_t ownerRow = 0; // the formula cell it follows
        std::uint16_t ownerColumn = 0;
        bool dropped = false;
    };
    // Any other record inside the cell table, kept after the cell before it.
    struct Stray {
        std::int64_t after; // key of the preceding cell, or -1
        std::uint32_t record;
        std::uint32_t length;
    };

    static std::int64_t key(std::int32_t row, std::uint16_t column)
    {
        return (static_cast<std::int64_t>(row) << 16) | column;
    }
    [[noreturn]] void damaged(const std::string& what, std::uint64_t offset) const;
    // The sheet's place among all sheets, as formulas and the calculation number it.
    int tab() const;
    // The formula a formula cell holds, whether or not it was written over since.
    StoredFormula readFormula(const Cell& cell) const;
    // The ARRAY record a cell's PtgExp points to, or null.
    const Anchored* arrayOf(const Cell& cell) const;
    // The text of a calculated value in the cell's format.
    void appendValue(const formula::Value& value, std::uint16_t xf, std::string& out) const;
    void readCells(RecordCursor& cursor);
    // The bytes of a cell's record with the CONTINUE and STRING records that
    // belong to it.
    std::string_view recordBytes(const Cell& cell) const;
    void addCell(Cell cell);
    Cell* find(std::int32_t row, std::uint16_t column);
    // The stored cells of rows first..last.
    std::span<Cell> rowsOf(std::int32_t first, std::int32_t last);
    void appendText(const Cell& cell, std::string& out) const;
    void appendResult(const Cell& cell, std::string& out) const;
    bool formulaAnchor(const Cell& cell, std::uint8_t& ptg, std::int32_t& row,
                       std::uint16_t& column) const;
    void freezeBlockAround(const Cell& cell);
    void storeString(Cell& cell, std::string_view value);
    // Writes `value` to the cell at `at` (`cell` is its record or null).
    void store(Cell* cell, CellRef at, std::string_view value);
    std::uint16_t implicitXf(std::int32_t row, std::uint16_t column) const;

    // The save.
    void prepareFormulasForSave();
    void writeRebuilt(std::string& out, std::uint32_t at);
    // Returns whether a kept formula's cached result was replaced by a fresh one.
    bool writeCell(std::string& out, const Cell& cell,
                   const std::vector<std::uint32_t>& brokenMulti);
    void writeFormulaBlocks(std::string& out, const Cell& cell) const;
    void writeAttached(std::string& out, const Cell& cell, bool freshResult) const;

    BiffWorkbook& m_book;
    mutable int m_tab = -1;
    std::string m_name;
    Kind m_kind = Kind::Worksheet;
    std::uint32_t m_bof = 0;
    std::uint32_t m_end = 0;
    bool m_protected = false;
    bool m_changed = false;
    std::uint32_t m_index = 0;       // INDEX record offset, 0 when absent
    std::uint32_t m_defColWidth = 0; // DEFCOLWIDTH record offset, 0 when absent
    std::uint32_t m_dimensions = 0;  // DIMENSIONS record offset, 0 when absent
    std::uint32_t m_tableBegin = 0;  // the cell table: [begin, end)
    std::uint32_t m_tableEnd = 0;
    bool m_hadDbCells = false;
    std::vector<Cell> m_cells; // in row, column order
    std::map<std::int64_t, Cell> m_added;
    std::vector<std::string> m_texts; // LABEL, RSTRING and cached formula strings
    std::vector<Anchored> m_anchored;
    std::vector<Stray> m_strays;
    std::multimap<std::int64_t, std::size_t> m_anchoredAt; // by the key of the cell they follow
    std::multimap<std::int64_t, std::size_t> m_straysAt;
    std::map<std::int32_t, std::uint32_t> m_rows;      // row -> ROW record offset
    std::map<std::uint16_t, std::uint16_t> m_columnXf; // from COLINFO
    // A shared formula whose first cell was written, taken over by another.
    struct MovedShared {
        std::size_t anchored;
        std::int32_t firstRow, lastRow;
        std::uint16_t firstColumn, lastColumn;
        std::uint32_t uses;
    };
    std::map<std::int64_t, std::int64_t> m_newAnchor; // dependent -> its new shared master
    std::multimap<std::int64_t, MovedShared> m_moved; // by new master
};

} // namespace phonalyx::spreadsheet::xls

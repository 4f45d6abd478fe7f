#pragma once
// What the calculation reads of a workbook, whatever its file format: the
// sheets, each sheet's stored cells with their values, the formulas with
// their text and cached results, defined names, tables and hidden rows. Each
// format implements it over what it keeps of its file.

#include "Evaluator.h"
#include "Value.h"
#include "spreadsheet/core/CellRef.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace phonalyx::spreadsheet::formula {

// A stored or written cell of a sheet.
struct SourceCell {
    CellRef at;
    // The source's own number for the cell, which storedValue takes.
    std::uint32_t index = 0;
    // The kept formula anchored at this cell, or -1.
    std::int32_t formula = -1;
    // Written during this session: `writtenText` is what it holds now.
    bool written = false;
    std::string_view writtenText;
};

// A formula of a sheet: the cell it is anchored at and the cells it fills.
struct SourceFormula {
    CellRef anchor;
    std::uint32_t cell = 0; // the anchor's SourceCell::index, for its cached result
    CellRect area;          // the anchor alone, or an array formula's block
    bool array = false;     // calculated as an array formula
};

// The formula as the engine parses it.
struct FormulaDefinition {
    std::string text; // in the engine's syntax, without "="
    // Another formula of the same sheet whose parsed form this one shares,
    // calculated at this one's anchor (a shared formula's member).
    std::optional<std::uint32_t> sameAs;
    // Why the formula cannot be calculated at all; empty when it can.
    std::string unreadable;
};

// A name defined in the workbook, its formula in the engine's syntax.
struct SourceName {
    std::string name;
    int sheet = -1; // the sheet it is scoped to, or -1 for the workbook
    std::string formula;
    std::string unreadable; // why the engine cannot read it; empty when it can
};

// The rows of a sheet that do not show, in ascending order, and the blocks
// of rows under a filter (a hidden row inside one was filtered out).
struct HiddenRows {
    std::vector<std::int32_t> hidden;
    std::vector<std::pair<std::int32_t, std::int32_t>> filtered;
};

class WorkbookSource {
public:
    virtual ~WorkbookSource() = default;

    // The file and the sheets' parts, as errors name them.
    virtual std::string filePath() = 0;
    virtual std::string sheetPart(int sheet) = 0;

    virtual int sheetCount() = 0;
    virtual std::string_view sheetName(int sheet) = 0;
    virtual bool date1904() = 0;
    // Whether the file asks for every formula to be calculated when it is
    // loaded (its cached results may be placeholders).
    virtual bool fullCalculationOnLoad() = 0;
    virtual std::vector<SourceName> definedNames() = 0;
    virtual std::optional<TableInfo> table(std::string_view name) = 0;
    virtual std::optional<TableInfo> tableAt(int sheet, CellRef cell) = 0;
    virtual HiddenRows hiddenRows(int sheet) = 0;

    // The formulas of a sheet, numbered from 0.
    virtual std::uint32_t formulaCount(int sheet) = 0;
    virtual SourceFormula formula(int sheet, std::uint32_t index) = 0;
    virtual FormulaDefinition definition(int sheet, std::uint32_t index) = 0;
    // The formula as the file shows it to a user (without "="), for FORMULATEXT.
    virtual std::string formulaAsWritten(int sheet, std::uint32_t index) = 0;
    // False once the formula is gone: written over, or dropped with the
    // array it belonged to.
    virtual bool formulaKept(int sheet, std::uint32_t index) = 0;

    // The block that holds every cell of the sheet.
    virtual CellRect usedRect(int sheet) = 0;
    virtual std::optional<SourceCell> cellAt(int sheet, CellRef cell) = 0;
    // Visits the stored and written cells of `rect` row by row, left to
    // right; `visit` returns false to stop.
    virtual void forEachCell(int sheet, const CellRect& rect,
                             const std::function<bool(const SourceCell&)>& visit) = 0;
    // The value a cell holds in the file (a constant, or a formula's cached
    // result); nullopt when it holds none. Asked often for the same cells
    // (lookup tables): a source that decodes values had better keep them.
    virtual std::optional<Value> storedValue(int sheet, std::uint32_t index) = 0;
};

} // namespace phonalyx::spreadsheet::formula

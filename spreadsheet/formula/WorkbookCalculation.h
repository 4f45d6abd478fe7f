#pragma once
// The formulas of a workbook as the calculation sees them, whatever its file
// format: which cached results stand and which formulas are calculated
// afresh (no result stored, a full calculation asked for on load, a
// precedent written, a volatile function), their values, and what writing a
// cell changes.

#include "Calculation.h"
#include "Evaluator.h"
#include "KeptValue.h"
#include "RelativeForm.h"
#include "WorkbookSource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace phonalyx::spreadsheet::formula {

class WorkbookCalculation final : public CalcContext {
public:
    explicit WorkbookCalculation(WorkbookSource& source);
    ~WorkbookCalculation() override;

    // From now on every formula is calculated afresh, and one that cannot be
    // fails its cell instead of falling back to its cached result.
    void recalculateEverything();

    // The value a cell shows when it comes from a calculation rather than
    // from the file; nullopt when the stored value stands. Throws
    // SpreadsheetError (CannotCalculate) naming the cell and the reason.
    std::optional<Value> displayedValue(int sheet, const SourceCell& cell);
    std::optional<Value> displayedValue(int sheet, CellRef cell);

    // A cell of `sheet` was written: the formulas that read it, directly or
    // through others, are calculated again when next read.
    void cellWritten(int sheet, CellRef cell);

    // For the save: the result to store for a kept formula cell (or a cell
    // of an array formula) when it differs from the stored one.
    std::optional<Value> resultToStore(int sheet, const SourceCell& cell);

    // Whether a formula cell's value is its cached result standing in for a
    // calculation that failed, or no value at all: a save had better leave
    // such a result for applications to calculate.
    bool standsOnCache(int sheet, const SourceCell& cell);

    // CalcContext
    int sheetIndex(std::string_view name) override;
    int sheetCount() override;
    Value cellValue(int sheet, CellRef cell) override;
    void forEachCell(int sheet, const CellRect& rect,
                     const std::function<bool(CellRef, const Value&)>& visit) override;
    CellRect usedRect(int sheet) override;
    std::shared_ptr<const Program> definedName(std::string_view name, int sheet) override;
    std::optional<TableInfo> table(std::string_view name) override;
    std::optional<TableInfo> tableAt(int sheet, CellRef cell) override;
    bool date1904() override;
    bool isFormula(int sheet, CellRef cell) override;
    std::optional<std::int32_t> findExact(int sheet, const CellRect& line,
                                          const Value& wanted) override;
    RowVisibility rowVisibility(int sheet, std::int32_t row) override;
    std::string formulaText(int sheet, CellRef cell) override;
    std::shared_ptr<const Program> formulaProgram(int sheet, CellRef cell) override;

private:
    enum class State : std::uint8_t { Unknown, Computing, Fresh, Failed };
    static constexpr std::uint32_t kNoProgram = ~std::uint32_t{0};
    // One for every formula of a sheet: kept small, as a sheet may hold a
    // formula in every row.
    struct FormulaState {
        KeptValue value;
        std::uint32_t program = kNoProgram; // into SheetState::programs, once parsed
        State state = State::Unknown;
        bool dirty = false;
        bool volatileChain = false;
        bool fromCache = false; // the calculation failed; `value` is the cached result
    };
    struct SheetState {
        bool ready = false;
        std::vector<FormulaState> formulas;
        // Array formulas filling more than one cell, by first row.
        std::vector<std::uint32_t> multiCell;
        std::vector<CellRect> multiCellAreas; // parallel to multiCell
        std::int32_t tallest = 0;             // rows of the tallest of them
        bool rowsRead = false;
        HiddenRows rows;
        // The programs parsed on the sheet, and which of them is of which
        // relative form.
        std::vector<std::shared_ptr<const Program>> programs;
        std::unordered_map<std::string, std::uint32_t> programsByForm;
        // Why the formulas whose state is Failed cannot be calculated.
        std::unordered_map<std::uint32_t, std::string> failures;
        // The write (m_generation) after which each formula of a volatile
        // chain was last calculated.
        std::unordered_map<std::uint32_t, std::uint64_t> generations;
    };

    SheetState& prepare(int sheet);
    void readDefinedNames();
    void buildIndex();
    std::uint32_t programIndex(int sheet, std::uint32_t formula);
    const Program& programOf(int sheet, std::uint32_t formula);
    const std::string& failureOf(int sheet, std::uint32_t formula) const;
    bool mustCalculate(int sheet, std::uint32_t formula);
    // The formula's result, calculated first where it is stale; throws
    // CalculationFailure where it cannot be calculated.
    const KeptValue& settledValue(int sheet, std::uint32_t formula);
    // For a formula of a volatile chain: whether a cell was written since it was calculated.
    bool calculatedBeforeLastWrite(int sheet, std::uint32_t formula) const;
    void calculate(int sheet, std::uint32_t formula);
    std::optional<Value> cachedValue(int sheet, std::uint32_t cellIndex);
    bool usableCache(int sheet, std::uint32_t formula);
    Value valueOf(int sheet, const SourceCell& cell);
    // The multi-cell array formula covering a cell, or -1.
    std::int64_t arrayFormulaAt(int sheet, CellRef cell);
    // The kept formula a cell shows: anchored there or an array over it; -1 for none.
    std::int64_t formulaOf(int sheet, const SourceCell& cell);
    void markDependents(int sheet, CellRef cell);
    [[noreturn]] void cannotCalculate(int sheet, std::uint32_t formula);
    void calculateInReadingOrder();

    // Formulas calculate their precedents first, recursively; past this
    // depth the chain is unwound and calculated in reading order instead.
    static constexpr int kMaxDepth = 400;
    struct ChainTooDeep {};
    int m_depth = 0;

    WorkbookSource& m_source;
    std::vector<SheetState> m_sheets;
    RelativeForm m_form; // of the formula being parsed
    bool m_recalculateAll = false;
    bool m_fullCalcOnLoad = false;
    bool m_namesRead = false;
    struct DefinedName {
        std::string text;
        std::shared_ptr<const Program> program;
    };
    std::map<std::pair<std::string, int>, DefinedName> m_names; // (upper-case name, sheet or -1)
    bool m_indexBuilt = false;
    DependencyIndex m_index;
    std::vector<std::pair<int, CellRect>> m_markWork; // areas markDependents has still to visit
    std::vector<FormulaId> m_volatile;
    std::uint64_t m_generation = 0;
    // Exact-match indexes of lookup columns and rows, valid while nothing
    // they hold can have changed: no write to their sheet, and no write at
    // all when a formula lies among them.
    struct LookupIndex {
        std::uint64_t stamp = 0;
        bool holdsFormulas = false;
        std::unordered_map<std::string, std::int32_t> first;
    };
    std::map<std::tuple<int, std::int32_t, std::int32_t, std::int32_t, std::int32_t>, LookupIndex>
        m_lookups;
    std::vector<std::uint64_t> m_sheetWrites;
};

} // namespace phonalyx::spreadsheet::formula

#pragma once
// Evaluates a parsed formula for one cell with the spreadsheet application's
// rules: coercion of text and booleans, errors that propagate, implicit
// intersection of ranges outside array formulas, element-wise operators on
// arrays. What the formula refers to comes from a CalcContext.

#include "Expression.h"
#include "Value.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace phonalyx::spreadsheet::formula {

// A table (list object) as structured references see it.
struct TableInfo {
    std::string name;
    int sheet = 0;
    CellRect ref;
    int headerRows = 1;
    int totalsRows = 0;
    std::vector<std::string> columns;
};

// Whether a row shows: hidden by hand, or hidden by a filter (which SUBTOTAL
// and AGGREGATE always leave out).
enum class RowVisibility : std::uint8_t { Shown, Hidden, Filtered };

// The workbook as the evaluator sees it.
class CalcContext {
public:
    virtual ~CalcContext() = default;
    virtual int sheetIndex(std::string_view name) = 0; // case-insensitive, -1 when none
    virtual int sheetCount() = 0;
    // The value of a cell, calculating a formula cell first when it must be.
    virtual Value cellValue(int sheet, CellRef cell) = 0;
    // Visits the non-blank cells of `rect` row by row; `visit` returns false to stop.
    virtual void forEachCell(int sheet, const CellRect& rect,
                             const std::function<bool(CellRef, const Value&)>& visit) = 0;
    // The block that holds every stored cell of the sheet (bounds whole rows and columns).
    virtual CellRect usedRect(int sheet) = 0;
    // A defined name visible from `sheet`, parsed, or null.
    virtual std::shared_ptr<const Program> definedName(std::string_view name, int sheet) = 0;
    virtual std::optional<TableInfo> table(std::string_view name) = 0;
    virtual std::optional<TableInfo> tableAt(int sheet, CellRef cell) = 0;
    virtual bool date1904() = 0;
    virtual bool isFormula(int sheet, CellRef cell) = 0;
    // The current date and time as a serial number of the workbook's date system.
    virtual double now();
    // The position of the first cell of a one-column or one-row block that
    // equals `wanted` exactly (a number, a text ignoring case, a boolean), -1
    // for none; nullopt when the context keeps no index and the caller searches.
    virtual std::optional<std::int32_t> findExact(int sheet, const CellRect& line,
                                                  const Value& wanted);
    // Whether a row of a sheet shows; every row does unless the context knows better.
    virtual RowVisibility rowVisibility(int sheet, std::int32_t row);
    // The formula of a cell as written (without "="), empty for a cell without one.
    virtual std::string formulaText(int sheet, CellRef cell);
    // The formula of a cell parsed, or null for a cell without one.
    virtual std::shared_ptr<const Program> formulaProgram(int sheet, CellRef cell);
};

// Thrown when a formula cannot be calculated at all (an unknown function, a
// reference to another workbook, a circular reference): the caller decides
// whether a cached result stands in.
struct CalculationFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown by argument helpers: the function's result is this error.
struct ErrorResult {
    ErrorCode code;
};

class Evaluator {
public:
    Evaluator(CalcContext& context, const Program& program, int sheet, CellRef cell,
              bool arrayFormula);

    // The formula's result: a single value, or an array for an array formula.
    Value run();

    Value evaluate(std::uint32_t node);
    // A value with references replaced by what they hold: one value by
    // implicit intersection (or an array inside array evaluation).
    Value dereference(const Value& value);
    // A single value: implicit intersection for references, the first item of arrays.
    Value scalar(const Value& value);
    // References and arrays as an array; a single value as a 1x1 array.
    ArrayData toArray(const Value& value);
    // Every value a reference, array or single value holds; `fromReference`
    // tells cell contents from direct arguments. `visit` returns false to stop.
    void forEach(const Value& value,
                 const std::function<bool(const Value&, bool fromReference)>& visit);

    CalcContext& context() noexcept { return m_context; }
    int sheet() const noexcept { return m_sheet; }
    CellRef cell() const noexcept { return m_cell; }
    bool arrayMode() const noexcept { return m_arrayMode; }
    void setArrayMode(bool on) noexcept { m_arrayMode = on; }
    const Program& program() const noexcept { return m_program; }

    // The block a reference names from this cell; nullopt where it names
    // none (#REF!). Not for references to another workbook.
    std::optional<Area> referenceArea(const ReferenceSpec& spec) const;
    // The area of a reference value's single area, or throws #VALUE!.
    Area singleArea(const Value& reference) const;
    // The reference a structured reference names.
    Value structuredReference(const StructuredSpec& spec);
    // A cell as text the way it reads in a formula (numbers as numberToText).
    static std::string asText(const Value& value);

    // Names LET binds and a LAMBDA's parameters: seen before the workbook's
    // names for as long as the LocalNames that binds them lives.
    class LocalNames {
    public:
        explicit LocalNames(Evaluator& evaluator)
            : m_evaluator(evaluator)
        {}
        ~LocalNames() { m_evaluator.m_locals.resize(m_evaluator.m_locals.size() - m_count); }
        LocalNames(const LocalNames&) = delete;
        LocalNames& operator=(const LocalNames&) = delete;
        void bind(std::string upperName, Value value)
        {
            m_evaluator.m_locals.emplace_back(std::move(upperName), std::move(value));
            ++m_count;
        }

    private:
        Evaluator& m_evaluator;
        std::size_t m_count = 0;
    };

private:
    Value reference(const ReferenceSpec& spec) const;
    // The cell a reference node names when it names a single one.
    std::optional<std::pair<int, CellRef>> singleCell(std::uint32_t node) const;
    Value unary(Operator op, const Value& operand);
    Value binary(Operator op, const Value& left, const Value& right);
    Value callFunction(const Node& node);
    Value callItemByItem(const Node& node, const FunctionInfo& function, std::uint32_t lifted);
    Value invoke(const FunctionInfo& function, Arguments& args);
    Value name(const NameSpec& spec);

    CalcContext& m_context;
    const Program& m_program;
    int m_sheet;
    CellRef m_cell;
    bool m_arrayMode;
    int m_depth = 0;
    std::vector<std::pair<std::string, Value>> m_locals;
};

// Element-wise operators and comparisons, shared with the functions.
Value applyOperator(Operator op, const Value& left, const Value& right);
// The order of comparisons: numbers < text < booleans; blank as 0 or "".
int compareValues(const Value& left, const Value& right);

} // namespace phonalyx::spreadsheet::formula

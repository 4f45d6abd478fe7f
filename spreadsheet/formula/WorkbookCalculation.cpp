/*
 * Decides, formula by formula, whether a workbook's stored results stand or must be calculated
 * again, and serves cell values, lookups and formula programs to the Evaluator through
 * CalcContext. Per-sheet state in m_sheets is built lazily by prepare, and programs are parsed on
 * first use. A request for a value runs formulaOf, then buildIndex, mustCalculate, settledValue
 * and calculate. The Evaluator calls back into cellValue, forEachCell and findExact, which reach
 * settledValue again for precedents. cellWritten bumps m_generation and the per-sheet write
 * counters, which the volatile chains and the lookup indexes compare against, and marks dependents
 * dirty through the dependency index.
 */
#include "WorkbookCalculation.h"

#include "spreadsheet/core/AsciiCase.h"
#include "spreadsheet/core/CellRef.h"
#include "spreadsheet/core/SpreadsheetError.h"

#include <algorithm>
#include <tuple>

namespace phonalyx::spreadsheet::formula {

// Each SheetState starts not ready until prepare fills it. The write counters start at zero, one
// per sheet, and whether a full calculation was asked for on load is read once here.
WorkbookCalculation::WorkbookCalculation(WorkbookSource& source)
    : m_source(source)
    , m_sheets(static_cast<std::size_t>(source.sheetCount()))
    , m_fullCalcOnLoad(source.fullCalculationOnLoad())
    , m_sheetWrites(static_cast<std::size_t>(source.sheetCount()), 0)
{}

WorkbookCalculation::~WorkbookCalculation() = default;

// Only sets a flag. From then on mustCalculate answers true for every formula, calculate no longer
// falls back to a cached result, and cannotCalculate words its message differently.
void WorkbookCalculation::recalculateEverything()
{
    m_recalculateAll = true;
}

// Runs once per sheet. It sizes the formula states to the source's count and collects the array
// formulas spanning more than one cell, with their areas in a parallel vector and the tallest
// height. For example, an area over rows 5 to 7 gives a height of 3.
WorkbookCalculation::SheetState& WorkbookCalculation::prepare(int index)
{
    auto& state = m_sheets[static_cast<std::size_t>(index)];
    if (state.ready)
        return state;
    const std::uint32_t count = m_source.formulaCount(index);
    state.formulas.resize(count);
    for (std::uint32_t f = 0; f < count; ++f) {
        const SourceFormula formula = m_source.formula(index, f);
        if (!formula.array || (formula.area.firstRow == formula.area.lastRow &&
                               formula.area.firstColumn == formula.area.lastColumn))
            continue;
        state.multiCell.push_back(f);
        state.tallest = std::max(state.tallest, formula.area.lastRow - formula.area.firstRow + 1);
    }
    // Indexed by formula number so the sort reads each area once, not once per comparison. Only
    // the multi-cell entries are filled.
    std::vector<CellRect> areas(count);
    for (const auto f : state.multiCell)
        areas[f] = m_source.formula(index, f).area;
    // The sort is stable, so areas starting on the same row keep their formula order;
    // arrayFormulaAt then returns the earliest of them.
    std::stable_sort(
        state.multiCell.begin(), state.multiCell.end(),
        [&](std::uint32_t a, std::uint32_t b) { return areas[a].firstRow < areas[b].firstRow; });
    for (const auto f : state.multiCell)
        state.multiCellAreas.push_back(areas[f]);
    state.ready = true;
    return state;
}

// Runs once. Names are keyed by upper-cased name and sheet, so a later duplicate pair replaces an
// earlier one.
void WorkbookCalculation::readDefinedNames()
{
    if (m_namesRead)
        return;
    m_namesRead = true;
    for (auto& name : m_source.definedNames()) {
        std::shared_ptr<Program> unreadable;
        // An unreadable name gets a Program carrying only the reason, stored as its program, so
        // definedName never tries to parse its text.
        if (!name.unreadable.empty()) {
            unreadable = std::make_shared<Program>();
            unreadable->unreadable = std::move(name.unreadable);
        }
        m_names[{asciiUppered(name.name), name.sheet}] =
            DefinedName{std::move(name.formula), std::move(unreadable)};
    }
}

// A sheet-scoped name wins over the workbook-wide entry (sheet -1). The text is parsed on first
// use, anchored at CellRef{1, 1}, and kept in the entry. Returns nullptr when neither entry
// exists.
std::shared_ptr<const Program> WorkbookCalculation::definedName(std::string_view name, int sheet)
{
    readDefinedNames();
    const std::string key = asciiUppered(name);
    auto it = m_names.find({key, sheet});
    if (it == m_names.end())
        it = m_names.find({key, -1});
    if (it == m_names.end())
        return nullptr;
    if (!it->second.program)
        it->second.program = parseFormula(it->second.text, CellRef{1, 1},
                                          [&](std::string_view n) { return sheetIndex(n); });
    return it->second.program;
}

// A linear scan using compareText: the first matching sheet wins, and -1 means no match.
int WorkbookCalculation::sheetIndex(std::string_view name)
{
    const int count = m_source.sheetCount();
    for (int i = 0; i < count; ++i)
        if (compareText(m_source.sheetName(i), name) == 0)
            return i;
    return -1;
}

int WorkbookCalculation::sheetCount()
{
    return m_source.sheetCount();
}

bool WorkbookCalculation::date1904()
{
    return m_source.date1904();
}

CellRect WorkbookCalculation::usedRect(int sheet)
{
    return m_source.usedRect(sheet);
}

// Memoised in the formula's state. There are three routes. An unreadable definition becomes a
// program carrying the reason. A sameAs pointing at another formula shares that formula's index.
// Otherwise the text's relative form is looked up in programsByForm before parsing.
std::uint32_t WorkbookCalculation::programIndex(int sheet, std::uint32_t f)
{
    auto& state = prepare(sheet);
    if (state.formulas[f].program != kNoProgram)
        return state.formulas[f].program;
    // Programs are only appended, so an index handed out stays valid.
    const auto keep = [&](std::shared_ptr<const Program> program) {
        state.programs.push_back(std::move(program));
        return static_cast<std::uint32_t>(state.programs.size() - 1);
    };
    FormulaDefinition definition = m_source.definition(sheet, f);
    std::uint32_t index = kNoProgram;
    if (!definition.unreadable.empty()) {
        auto program = std::make_shared<Program>();
        program->unreadable = std::move(definition.unreadable);
        index = keep(std::move(program));
    } else if (definition.sameAs && *definition.sameAs != f) {
        index = programIndex(sheet, *definition.sameAs);
    } else {
        // A formula of a form already parsed on the sheet shares its program,
        // which is then calculated at this formula's anchor.
        const CellRef anchor = m_source.formula(sheet, f).anchor;
        // m_form is one shared member: its text() is read again after parseFormula, which relies
        // on parsing not going through programIndex in between.
        const bool formed = m_form.read(definition.text, anchor);
        if (formed)
            if (const auto it = state.programsByForm.find(m_form.text());
                it != state.programsByForm.end())
                index = it->second;
        if (index == kNoProgram) {
            index = keep(parseFormula(definition.text, anchor,
                                      [&](std::string_view n) { return sheetIndex(n); }));
            // An unreadable one says why in words of its own text: it keeps them.
            if (formed && state.programs[index]->unreadable.empty())
                state.programsByForm.emplace(m_form.text(), index);
        }
    }
    // Every route ends here, so each formula is resolved once.
    state.formulas[f].program = index;
    return index;
}

// The reference is to the Program behind the shared_ptr, so it survives the programs vector
// growing during an evaluation.
const Program& WorkbookCalculation::programOf(int sheet, std::uint32_t f)
{
    const std::uint32_t index = programIndex(sheet, f);
    return *m_sheets[static_cast<std::size_t>(sheet)].programs[index];
}

// Runs once and parses every formula of every sheet. Each precedent area is filed in m_index under
// the formula's id. Formulas flagged dynamic by precedentsOf seed m_volatile, and a worklist then
// spreads volatileChain to every formula reading any cell of a volatile one. The flag stops
// revisits, so cycles end.
void WorkbookCalculation::buildIndex()
{
    if (m_indexBuilt)
        return;
    m_indexBuilt = true;
    std::vector<Area> areas;
    for (int s = 0; s < sheetCount(); ++s) {
        const auto count = static_cast<std::uint32_t>(prepare(s).formulas.size());
        for (std::uint32_t f = 0; f < count; ++f) {
            const CellRef anchor = m_source.formula(s, f).anchor;
            const Program& program = programOf(s, f);
            // Reset for each formula, as precedentsOf only sets it.
            bool dynamic = false;
            const FormulaId id{static_cast<std::uint32_t>(s), f};
            precedentsOf(*this, program, s, anchor, dynamic, areas);
            for (const auto& area : areas)
                m_index.add(id, area);
            if (dynamic) {
                m_sheets[static_cast<std::size_t>(s)].formulas[f].volatileChain = true;
                m_volatile.push_back(id);
            }
        }
    }
    // Whatever reads a volatile formula is as volatile as it.
    std::vector<FormulaId> work = m_volatile;
    while (!work.empty()) {
        const auto id = work.back();
        work.pop_back();
        const CellRect area = m_source.formula(static_cast<int>(id.sheet), id.index).area;
        // Each cell of the formula's area is visited, so an array formula's dependents are found
        // through any of its cells.
        for (std::int32_t r = area.firstRow; r <= area.lastRow; ++r)
            for (std::int32_t c = area.firstColumn; c <= area.lastColumn; ++c)
                m_index.forEachDependent(static_cast<int>(id.sheet), {r, c}, [&](FormulaId d) {
                    auto& state = m_sheets[d.sheet].formulas[d.index];
                    if (!state.volatileChain) {
                        state.volatileChain = true;
                        work.push_back(d);
                    }
                });
    }
}

// Iterative, so a long chain of dependents cannot overflow the stack. Each dependent not yet dirty
// and still kept is marked dirty, moved from Fresh or Failed to Unknown, and its whole area is
// queued, so readers of its cells are reached in turn. The dirty check ends cycles and repeats. A
// Computing state is left as it is.
void WorkbookCalculation::markDependents(int sheet, CellRef cell)
{
    // Most written cells have no dependents: the list of areas still to
    // visit is made only when one has.
    std::pair<int, CellRect> next{sheet, CellRect{cell.row, cell.column, cell.row, cell.column}};
    auto& work = m_markWork; // kept for its buffer
    work.clear();
    // The loop body handles `next` first and checks for an empty list before the increment, so
    // back() is never called on an empty vector.
    for (;; next = work.back(), work.pop_back()) {
        const auto [s, area] = next;
        for (std::int32_t r = area.firstRow; r <= area.lastRow; ++r)
            for (std::int32_t c = area.firstColumn; c <= area.lastColumn; ++c)
                m_index.forEachDependent(s, {r, c}, [&](FormulaId d) {
                    auto& state = m_sheets[d.sheet].formulas[d.index];
                    if (state.dirty)
                        return;
                    const int owner = static_cast<int>(d.sheet);
                    if (!m_source.formulaKept(owner, d.index))
                        return; // written over: no formula left to calculate
                    state.dirty = true;
                    if (state.state == State::Fresh || state.state == State::Failed)
                        state.state = State::Unknown;
                    work.emplace_back(owner, m_source.formula(owner, d.index).area);
                });
        if (work.empty())
            return;
    }
}

// The index is built first so dependents are known. The generation bump makes every volatile-chain
// formula stale through calculatedBeforeLastWrite, and the per-sheet count invalidates lookup
// indexes on that sheet.
void WorkbookCalculation::cellWritten(int sheet, CellRef cell)
{
    buildIndex();
    ++m_generation;
    ++m_sheetWrites[static_cast<std::size_t>(sheet)];
    markDependents(sheet, cell);
}

// Takes a cell index, not a formula index: callers map a formula to its cell through the source's
// formula().cell.
std::optional<Value> WorkbookCalculation::cachedValue(int sheet, std::uint32_t cellIndex)
{
    return m_source.storedValue(sheet, cellIndex);
}

// Under a full calculation on load, a cached 0 or empty text counts as absent. A cached 5 stands,
// while a cached 0 is refused.
bool WorkbookCalculation::usableCache(int sheet, std::uint32_t f)
{
    const auto cached = cachedValue(sheet, m_source.formula(sheet, f).cell);
    if (!cached)
        return false;
    // A workbook that asks for a full calculation on load may hold placeholders.
    if (m_fullCalcOnLoad && ((cached->isNumber() && cached->asNumber() == 0) ||
                             (cached->isText() && cached->asText().empty())))
        return false;
    return true;
}

// The checks run in this order. Fresh is always true, so a calculated value keeps being shown.
// Then Failed, dirty, recalculate-all and full calculation on load, then no cached result. Before
// the index exists, only the formula's own volatility is known; afterwards volatileChain also
// covers formulas that read a volatile one indirectly.
bool WorkbookCalculation::mustCalculate(int sheet, std::uint32_t f)
{
    auto& state = prepare(sheet).formulas[f];
    if (state.state == State::Fresh)
        return true; // once calculated, the cell shows its calculated value
    if (state.state == State::Failed || state.dirty || m_recalculateAll || m_fullCalcOnLoad)
        return true;
    if (!cachedValue(sheet, m_source.formula(sheet, f).cell))
        return true;
    if (!m_indexBuilt && programOf(sheet, f).isVolatile)
        return true;
    return state.volatileChain;
}

void WorkbookCalculation::calculate(int sheet, std::uint32_t f)
{
    auto* state = &m_sheets[static_cast<std::size_t>(sheet)].formulas[f];
    // Re-entering a formula still being computed is a cycle. The failure unwinds to the evaluation
    // of that same formula, which records it.
    if (state->state == State::Computing)
        throw CalculationFailure("it refers to itself through a circular reference");
    const SourceFormula formula = m_source.formula(sheet, f);
    // Programs stay where they are while the calculation lasts.
    const Program& program = programOf(sheet, f);
    // Checked before the state is touched, so a formula refused for depth stays as it was and can
    // be retried later in reading order.
    if (m_depth >= kMaxDepth)
        throw ChainTooDeep{};
    state->state = State::Computing;
    Value result;
    std::string failure;
    ++m_depth;
    try {
        Evaluator evaluator(*this, program, sheet, formula.anchor, formula.array);
        result = evaluator.run();
    } catch (const CalculationFailure& e) {
        failure = e.what();
    } catch (...) {
        --m_depth;
        m_sheets[static_cast<std::size_t>(sheet)].formulas[f].state = State::Unknown;
        throw;
    }
    --m_depth;
    state = &m_sheets[static_cast<std::size_t>(sheet)].formulas[f];
    state->dirty = false;
    // Only volatile-chain formulas record the generation they were calculated at.
    if (state->volatileChain)
        m_sheets[static_cast<std::size_t>(sheet)].generations[f] = m_generation;
    state->fromCache = false;
    if (failure.empty()) {
        state->value = result;
        state->state = State::Fresh;
        return;
    }
    // On failure, a usable cached result stands in as a Fresh value marked fromCache, so
    // dependents can read it. Otherwise, or under recalculate-all, the reason is recorded and the
    // state becomes Failed.
    if (!m_recalculateAll && usableCache(sheet, f)) {
        state->value = *cachedValue(sheet, formula.cell);
        state->state = State::Fresh;
        state->fromCache = true;
        return;
    }
    m_sheets[static_cast<std::size_t>(sheet)].failures[f] = std::move(failure);
    state->state = State::Failed;
}

// True when no generation is recorded or the recorded one is not current. For example, a formula
// calculated at generation 3 is recalculated after a write makes it 4.
bool WorkbookCalculation::calculatedBeforeLastWrite(int sheet, std::uint32_t f) const
{
    const auto& generations = m_sheets[static_cast<std::size_t>(sheet)].generations;
    const auto it = generations.find(f);
    return it == generations.end() || it->second != m_generation;
}

// Counting Computing as stale sends a re-entered formula into calculate's cycle check. Failed is
// not stale: its recorded reason is rethrown, wrapped with the cell's address, so a chain of
// failures reads as nested reasons.
const KeptValue& WorkbookCalculation::settledValue(int sheet, std::uint32_t f)
{
    auto& state = prepare(sheet).formulas[f];
    const bool stale = state.state == State::Unknown || state.state == State::Computing ||
                       state.dirty || (state.volatileChain && calculatedBeforeLastWrite(sheet, f));
    if (stale)
        calculate(sheet, f);
    auto& now = m_sheets[static_cast<std::size_t>(sheet)].formulas[f];
    if (now.state == State::Failed) {
        const CellRef anchor = m_source.formula(sheet, f).anchor;
        throw CalculationFailure("it depends on cell " + quoteSheetName(m_source.sheetName(sheet)) +
                                 "!" + toA1(anchor) + ", which cannot be calculated (" +
                                 failureOf(sheet, f) + ")");
    }
    return now.value;
}

// Goes sheet by sheet in formula index order, skipping formulas no longer kept or whose cache
// stands. Each calculation then finds earlier precedents already settled, which keeps the depth
// low. Failures are swallowed here, since calculate has already recorded them in the state.
void WorkbookCalculation::calculateInReadingOrder()
{
    for (int s = 0; s < sheetCount(); ++s) {
        const auto count = static_cast<std::uint32_t>(prepare(s).formulas.size());
        for (std::uint32_t f = 0; f < count; ++f) {
            if (!m_source.formulaKept(s, f) || !mustCalculate(s, f))
                continue;
            try {
                settledValue(s, f);
            } catch (const CalculationFailure&) {
            } catch (const ChainTooDeep&) {
            }
        }
    }
}

// Returns the formula index, or -1 when no kept multi-cell array covers the cell.
std::int64_t WorkbookCalculation::arrayFormulaAt(int sheet, CellRef cell)
{
    const auto& state = prepare(sheet);
    const auto& areas = state.multiCellAreas;
    // Sorted by first row: only those starting less than the tallest height above can hold it.
    auto it =
        std::lower_bound(areas.begin(), areas.end(), cell.row - state.tallest + 1,
                         [](const CellRect& a, std::int32_t row) { return a.firstRow < row; });
    for (; it != areas.end(); ++it) {
        if (it->firstRow > cell.row)
            break;
        const auto fi = state.multiCell[static_cast<std::size_t>(it - areas.begin())];
        if (it->contains(cell) && m_source.formulaKept(sheet, fi))
            return fi;
    }
    return -1;
}

// A written cell shows no formula. An anchored formula comes first, and the array search runs only
// when the sheet has multi-cell arrays.
std::int64_t WorkbookCalculation::formulaOf(int sheet, const SourceCell& cell)
{
    if (cell.written)
        return -1;
    if (cell.formula >= 0)
        return cell.formula;
    if (prepare(sheet).multiCell.empty())
        return -1;
    return arrayFormulaAt(sheet, cell.at);
}

// Written text, or blank for empty text. An anchored formula whose cache stands shows the cache;
// otherwise it shows its settled value, an array showing its first item or #VALUE! when empty.
// This can throw CalculationFailure.
Value WorkbookCalculation::valueOf(int sheet, const SourceCell& cell)
{
    if (cell.written)
        return cell.writtenText.empty() ? Value() : Value::text(std::string(cell.writtenText));
    if (cell.formula >= 0) {
        const auto f = static_cast<std::uint32_t>(cell.formula);
        if (!mustCalculate(sheet, f))
            return cachedValue(sheet, cell.index).value_or(Value());
        Value v = settledValue(sheet, f).get();
        if (v.isArray()) {
            const auto& d = v.asArray();
            return d.items.empty() ? Value::error(ErrorCode::Value) : d.items.front();
        }
        return v;
    }
    // A cell inside a multi-cell array shows the item at its offset in the result, read row-major.
    // A scalar result fills only the top-left cell, and the rest show #N/A.
    if (!prepare(sheet).multiCell.empty()) {
        const auto f = arrayFormulaAt(sheet, cell.at);
        if (f >= 0 && mustCalculate(sheet, static_cast<std::uint32_t>(f))) {
            const Value v = settledValue(sheet, static_cast<std::uint32_t>(f)).get();
            const CellRect ref = m_source.formula(sheet, static_cast<std::uint32_t>(f)).area;
            const std::int32_t r = cell.at.row - ref.firstRow, c = cell.at.column - ref.firstColumn;
            if (!v.isArray())
                return (r == 0 && c == 0) ? v : Value::error(ErrorCode::NA);
            const auto& d = v.asArray();
            // A single row or column repeats across the block, as the application fills it.
            const std::int32_t rr = d.rows == 1 ? 0 : r, cc = d.columns == 1 ? 0 : c;
            if (rr >= d.rows || cc >= d.columns)
                return Value::error(ErrorCode::NA);
            return d.items[static_cast<std::size_t>(rr * d.columns + cc)];
        }
    }
    return cachedValue(sheet, cell.index).value_or(Value());
}

Value WorkbookCalculation::cellValue(int sheet, CellRef cell)
{
    // A cell the source does not list has no stored value. It is blank unless an array over it
    // must be calculated, in which case valueOf is given a SourceCell for the position with no
    // formula of its own, so it takes the array path.
    const auto found = m_source.cellAt(sheet, cell);
    if (!found) {
        // An array formula fills cells the file may not list.
        if (!prepare(sheet).multiCell.empty()) {
            const auto f = arrayFormulaAt(sheet, cell);
            if (f >= 0 && mustCalculate(sheet, static_cast<std::uint32_t>(f)))
                return valueOf(sheet, SourceCell{cell, 0, -1, false, {}});
        }
        return Value();
    }
    return valueOf(sheet, *found);
}

void WorkbookCalculation::forEachCell(int sheet, const CellRect& rect,
                                      const std::function<bool(CellRef, const Value&)>& visit)
{
    prepare(sheet);
    // Blank values are never passed to visit, and the visitor's result is handed back to the
    // source's walk.
    m_source.forEachCell(sheet, rect, [&](const SourceCell& cell) {
        const Value v = valueOf(sheet, cell);
        if (v.isBlank())
            return true;
        return visit(cell.at, v);
    });
}

namespace {

// The key under which a lookup index files a value: what exact matching
// compares (text without case, numbers at 15 digits).
std::optional<std::string> lookupKey(const Value& v)
{
    // Numbers rounded to 15 digits share a key with near-equal doubles. The n, t and b prefixes
    // keep the number 1 apart from the text "1". Errors, blanks and arrays get no key and are
    // never indexed.
    switch (v.type()) {
    case Value::Type::Number:
        return "n" + numberToText(roundTo15Digits(v.asNumber()));
    case Value::Type::Text:
        return "t" + upperText(v.asText());
    case Value::Type::Boolean:
        return v.asBoolean() ? "b1" : "b0";
    default:
        return std::nullopt;
    }
}

} // namespace

// nullopt tells the caller to search itself, -1 means indexed but absent, and any other value is
// the offset from the line's start.
std::optional<std::int32_t> WorkbookCalculation::findExact(int sheet, const CellRect& line,
                                                           const Value& wanted)
{
    const std::int64_t length =
        std::int64_t{line.lastRow - line.firstRow + 1} * (line.lastColumn - line.firstColumn + 1);
    const auto key = lookupKey(wanted);
    // A line of 40 cells is indexed, while one of 20 is searched directly.
    if (length < 32 || !key)
        return std::nullopt; // a short search costs less than an index
    const bool vertical = line.firstColumn == line.lastColumn;
    auto& index =
        m_lookups[{sheet, line.firstRow, line.firstColumn, line.lastRow, line.lastColumn}];
    const std::uint64_t sheetStamp = m_sheetWrites[static_cast<std::size_t>(sheet)];
    // The stamp is 1 plus a counter, so 0 means never built. Formula values can change on any
    // write, so a line holding formulas follows the global generation; otherwise only its own
    // sheet's writes count.
    const bool fresh =
        index.stamp != 0 && index.stamp == 1 + (index.holdsFormulas ? m_generation : sheetStamp);
    if (!fresh) {
        index.first.clear();
        // Any multi-cell array on the sheet marks the line as holding formulas, whether or not it
        // lies on the line.
        index.holdsFormulas = !prepare(sheet).multiCell.empty();
        m_source.forEachCell(sheet, line, [&](const SourceCell& cell) {
            if (cell.formula >= 0)
                index.holdsFormulas = true;
            const Value v = valueOf(sheet, cell);
            if (const auto k = lookupKey(v))
                index.first.emplace(*k, vertical ? cell.at.row - line.firstRow
                                                 : cell.at.column - line.firstColumn);
            return true;
        });
        index.stamp = 1 + (index.holdsFormulas ? m_generation : sheetStamp);
    }
    const auto hit = index.first.find(*key);
    return hit == index.first.end() ? -1 : hit->second;
}

RowVisibility WorkbookCalculation::rowVisibility(int sheet, std::int32_t row)
{
    auto& state = prepare(sheet);
    // The hidden rows are read from the source once per sheet.
    if (!state.rowsRead) {
        state.rows = m_source.hiddenRows(sheet);
        state.rowsRead = true;
    }
    const auto& hidden = state.rows.hidden;
    // binary_search needs the hidden rows in ascending order. A hidden row inside a filtered range
    // reports Filtered; otherwise it reports Hidden.
    if (!std::binary_search(hidden.begin(), hidden.end(), row))
        return RowVisibility::Shown;
    for (const auto& [first, last] : state.rows.filtered)
        if (row >= first && row <= last)
            return RowVisibility::Filtered;
    return RowVisibility::Hidden;
}

// The text as the source writes it, or an empty string when the cell shows no formula.
std::string WorkbookCalculation::formulaText(int sheet, CellRef cell)
{
    const auto found = m_source.cellAt(sheet, cell);
    const std::int64_t f =
        found ? formulaOf(sheet, *found)
              : (prepare(sheet).multiCell.empty() ? -1 : arrayFormulaAt(sheet, cell));
    return f >= 0 ? m_source.formulaAsWritten(sheet, static_cast<std::uint32_t>(f)) : std::string();
}

// Returns the shared pointer itself, so the caller can keep the program beyond this call.
std::shared_ptr<const Program> WorkbookCalculation::formulaProgram(int sheet, CellRef cell)
{
    const auto found = m_source.cellAt(sheet, cell);
    const std::int64_t f =
        found ? formulaOf(sheet, *found)
              : (prepare(sheet).multiCell.empty() ? -1 : arrayFormulaAt(sheet, cell));
    if (f < 0)
        return nullptr;
    const std::uint32_t index = programIndex(sheet, static_cast<std::uint32_t>(f));
    return m_sheets[static_cast<std::size_t>(sheet)].programs[index];
}

bool WorkbookCalculation::isFormula(int sheet, CellRef cell)
{
    const auto found = m_source.cellAt(sheet, cell);
    if (!found)
        return !prepare(sheet).multiCell.empty() && arrayFormulaAt(sheet, cell) >= 0;
    return formulaOf(sheet, *found) >= 0;
}

std::optional<TableInfo> WorkbookCalculation::table(std::string_view name)
{
    return m_source.table(name);
}

std::optional<TableInfo> WorkbookCalculation::tableAt(int sheet, CellRef cell)
{
    return m_source.tableAt(sheet, cell);
}

// Reasons are recorded where a formula is set to Failed, in calculate and displayedValue. `at`
// throws std::out_of_range for a formula with none.
const std::string& WorkbookCalculation::failureOf(int sheet, std::uint32_t f) const
{
    return m_sheets[static_cast<std::size_t>(sheet)].failures.at(f);
}

// Always throws: the message names the cell in A1 form and its sheet, and its ending depends on
// recalculateAll.
void WorkbookCalculation::cannotCalculate(int sheet, std::uint32_t f)
{
    const CellRef anchor = m_source.formula(sheet, f).anchor;
    std::string detail = "The formula in cell " + toA1(anchor) + " on sheet '" +
                         std::string(m_source.sheetName(sheet)) +
                         "' cannot be calculated: " + failureOf(sheet, f);
    detail += m_recalculateAll ? "." : "; the file holds no result for it.";
    throw SpreadsheetError(SpreadsheetError::Kind::CannotCalculate, m_source.filePath(), detail,
                           m_source.sheetPart(sheet));
}

std::optional<Value> WorkbookCalculation::displayedValue(int sheet, CellRef cell)
{
    const auto found = m_source.cellAt(sheet, cell);
    return displayedValue(sheet, found ? *found : SourceCell{cell, 0, -1, false, {}});
}

// nullopt means the stored value stands. The ChainTooDeep handler further out also catches a
// second overflow raised by the retry inside the inner handler. That case records a failure reason
// and reports the cell as impossible to calculate. Any CalculationFailure is turned into a
// SpreadsheetError.
std::optional<Value> WorkbookCalculation::displayedValue(int sheet, const SourceCell& cell)
{
    const std::int64_t f = formulaOf(sheet, cell);
    if (f < 0)
        return std::nullopt;
    const auto fi = static_cast<std::uint32_t>(f);
    // Which formulas read a volatile one, through any chain, is known from
    // the dependency index: without it, a formula over TODAY() read before
    // anything was written would show its stale cached result.
    buildIndex();
    if (!mustCalculate(sheet, fi))
        return std::nullopt;
    try {
        try {
            settledValue(sheet, fi);
        } catch (const ChainTooDeep&) {
            // A long chain (a running total down a column) read from its far
            // end: calculate the workbook's formulas in reading order, each
            // from precedents already done, and try again.
            calculateInReadingOrder();
            settledValue(sheet, fi);
        }
    } catch (const CalculationFailure&) {
        cannotCalculate(sheet, fi);
    } catch (const ChainTooDeep&) {
        auto& state = m_sheets[static_cast<std::size_t>(sheet)].formulas[fi];
        state.state = State::Failed;
        m_sheets[static_cast<std::size_t>(sheet)].failures[fi] =
            "its precedents form a chain too long to follow";
        cannotCalculate(sheet, fi);
    }
    // The formula is settled by now; valueOf picks the cell's item, which matters for a cell
    // inside an array.
    return valueOf(sheet, cell);
}

// A cell that cannot be calculated keeps what the file holds, and a result equal to the cached one
// is not stored again.
std::optional<Value> WorkbookCalculation::resultToStore(int sheet, const SourceCell& cell)
{
    std::optional<Value> value;
    try {
        value = displayedValue(sheet, cell);
    } catch (const SpreadsheetError&) {
        return std::nullopt; // nothing better than what the file holds
    }
    if (!value)
        return std::nullopt;
    const auto cached = cachedValue(sheet, cell.index);
    if (cached && *cached == *value)
        return std::nullopt;
    return value;
}

// Reads the state as last calculated and calculates nothing itself.
bool WorkbookCalculation::standsOnCache(int sheet, const SourceCell& cell)
{
    const std::int64_t f = formulaOf(sheet, cell);
    if (f < 0)
        return false;
    const auto& state = prepare(sheet).formulas[static_cast<std::size_t>(f)];
    return state.state == State::Failed || (state.state == State::Fresh && state.fromCache);
}

} // namespace phonalyx::spreadsheet::formula

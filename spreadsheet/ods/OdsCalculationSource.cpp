/*
 * Serves the formula engine's view of an OpenDocument workbook through the WorkbookSource
 * interface, reading straight from each sheet's parsed table layout. On first use, each sheet
 * builds a list of formulas: every repeated formula cell is expanded into one entry per covered
 * cell, and the list is sorted by anchor. The formula indices handed to the engine are positions
 * in that list, and each entry maps back to its formula record. Written values (the walk's writes
 * first, then the edits) take the place of stored cells in cellAt and forEachCell, and recurring
 * formula texts are translated once per sheet and cached.
 */
#include "OdsCalculationSource.h"

#include "OdsWorkbook.h"
#include "OdsWorksheet.h"

#include <algorithm>
#include <tuple>

namespace phonalyx::spreadsheet::ods {

using formula::SourceCell;
using formula::Value;

namespace {

// A repeated formula cell stands for one formula per cell; past this many a
// run's further cells show their stored results.
constexpr std::int64_t kMaxCellsPerFormula = 1 << 16;

// How many translated texts of formulas that recur a sheet remembers.
constexpr std::size_t kMaxTranslations = 4096;

} // namespace

// One SheetFormulas per sheet, each left unlisted until formulasOf first asks for it.
OdsCalculationSource::OdsCalculationSource(OdsWorkbook& book, std::vector<NamedExpression> names)
    : m_book(book)
    , m_names(std::move(names))
    , m_sheets(book.m_sheets.size())
{}

// Finds the sheet by address; a sheet not in the book yields 0, the same index as the first sheet.
int OdsCalculationSource::indexOf(const OdsWorksheet& sheet) const
{
    for (std::size_t i = 0; i < m_book.m_sheets.size(); ++i)
        if (m_book.m_sheets[i].get() == &sheet)
            return static_cast<int>(i);
    return 0;
}

OdsCalculationSource::SheetFormulas& OdsCalculationSource::formulasOf(int sheet)
{
    auto& state = m_sheets[static_cast<std::size_t>(sheet)];
    // The list is built lazily, so every accessor that takes a formula index goes through here
    // before indexing.
    if (!state.ready)
        listFormulas(sheet, state);
    return state;
}

void OdsCalculationSource::listFormulas(int sheet, SheetFormulas& state)
{
    // Marked ready up front; the list is filled in the same call and never rebuilt.
    state.ready = true;
    const auto& records = m_book.m_sheets[static_cast<std::size_t>(sheet)]->layout().formulas;
    // Sizes the list with the same per-record cap as the loop below, so the reserve matches what
    // gets pushed.
    std::size_t count = 0;
    for (const FormulaCell& record : records)
        count += static_cast<std::size_t>(std::min<std::int64_t>(
            std::int64_t(record.rows) * record.columns, kMaxCellsPerFormula));
    state.formulas.reserve(count);
    // Expands each record row by row: a record at row 5, column 1 with 3 rows and 2 columns gives
    // anchors (5,1), (5,2), (6,1), (6,2), (7,1), (7,2), all pointing back to record r.
    for (std::uint32_t r = 0; r < records.size(); ++r) {
        const FormulaCell& record = records[r];
        std::int64_t cells = 0;
        // The cells counter spans both loops, so the cap ends the whole record, not just one row
        // of it.
        for (std::int32_t dr = 0; dr < record.rows && cells < kMaxCellsPerFormula; ++dr)
            for (std::int32_t dc = 0; dc < record.columns && cells < kMaxCellsPerFormula;
                 ++dc, ++cells)
                state.formulas.push_back({CellRef{record.row + dr, record.column + dc}, r});
    }
    // Repeated rows put the cells of one record below those of the next;
    // without them the list is in order already.
    const auto byAnchor = [](const Formula& a, const Formula& b) {
        return std::tie(a.anchor.row, a.anchor.column) < std::tie(b.anchor.row, b.anchor.column);
    };
    // The stable sort keeps the record order among equal anchors, and formulaAt's binary search
    // depends on this ordering.
    if (!std::is_sorted(state.formulas.begin(), state.formulas.end(), byAnchor))
        std::stable_sort(state.formulas.begin(), state.formulas.end(), byAnchor);
}

const FormulaCell& OdsCalculationSource::record(int sheet, std::uint32_t formula)
{
    const auto& layout = m_book.m_sheets[static_cast<std::size_t>(sheet)]->layout();
    // The formula index is a position in the expanded list; its record field indexes the layout's
    // formula records.
    return layout.formulas[formulasOf(sheet).formulas[formula].record];
}

std::string_view OdsCalculationSource::formulaText(int sheet, std::uint32_t formula)
{
    const auto& layout = m_book.m_sheets[static_cast<std::size_t>(sheet)]->layout();
    return layout.formula(record(sheet, formula));
}

std::int32_t OdsCalculationSource::formulaAt(int sheet, CellRef cell)
{
    auto& state = formulasOf(sheet);
    const auto& formulas = state.formulas;
    const auto isThere = [&](std::size_t i) {
        return i < formulas.size() && formulas[i].anchor.row == cell.row &&
               formulas[i].anchor.column == cell.column;
    };
    // Walks and saving ask about formula after formula in reading order.
    if (isThere(state.lastAsked + 1))
        return static_cast<std::int32_t>(++state.lastAsked);
    if (isThere(state.lastAsked))
        return static_cast<std::int32_t>(state.lastAsked);
    const auto it =
        std::lower_bound(formulas.begin(), formulas.end(), cell, [](const Formula& f, CellRef at) {
            return std::tie(f.anchor.row, f.anchor.column) < std::tie(at.row, at.column);
        });
    // Returns -1 for a cell that no listed formula is anchored at, including cells past the
    // per-record cap.
    if (it == formulas.end() || it->anchor.row != cell.row || it->anchor.column != cell.column)
        return -1;
    // Remembered so that a following question about the next cell in reading order hits the fast
    // path.
    state.lastAsked = static_cast<std::size_t>(it - formulas.begin());
    return static_cast<std::int32_t>(state.lastAsked);
}

std::optional<std::string_view> OdsCalculationSource::written(int sheet, CellRef cell)
{
    const OdsWorksheet& ws = *m_book.m_sheets[static_cast<std::size_t>(sheet)];
    // The walk's own writes are checked first and win over the edits for the same cell.
    if (ws.m_walkWrites)
        if (const auto text = ws.m_walkWrites->find(cell))
            return text;
    return ws.m_edits.find(cell);
}

std::string OdsCalculationSource::filePath()
{
    return m_book.path().string();
}

std::string OdsCalculationSource::sheetPart(int)
{
    // Every sheet reports the same part, the content entry that holds all the tables.
    return m_book.m_contentName;
}

int OdsCalculationSource::sheetCount()
{
    return static_cast<int>(m_book.m_sheets.size());
}

std::string_view OdsCalculationSource::sheetName(int sheet)
{
    return m_book.m_sheets[static_cast<std::size_t>(sheet)]->name();
}

bool OdsCalculationSource::date1904()
{
    // Serial numbers count from the document's null date: 1904-01-01 is
    // the other date system, any other day the usual one.
    return m_book.m_content.nullDate == 1462;
}

std::vector<formula::SourceName> OdsCalculationSource::definedNames()
{
    std::vector<formula::SourceName> names;
    for (const auto& named : m_names) {
        // A name with a range address is translated as an address; otherwise its expression is
        // translated as a formula. A failure is passed on in unreadable.
        const auto translated = named.rangeAddress.empty()
                                    ? formula::translateOpenFormula(named.expression)
                                    : formula::translateRangeAddress(named.rangeAddress);
        names.push_back({named.name, named.table, translated.text, translated.unreadable});
    }
    return names;
}

formula::HiddenRows OdsCalculationSource::hiddenRows(int sheet)
{
    formula::HiddenRows rows;
    const auto& layout = m_book.m_sheets[static_cast<std::size_t>(sheet)]->layout();
    for (const RowRun& run : layout.rows) {
        if (run.visibility == RowVisibility::Visible)
            continue;
        // Every row of a hidden or filtered run is listed one by one in hidden.
        for (std::int32_t r = run.row; r < run.row + run.repeat; ++r)
            rows.hidden.push_back(r);
        // Rows a filter hides are their own block of filtered rows.
        if (run.visibility == RowVisibility::Filtered)
            rows.filtered.emplace_back(run.row, run.row + run.repeat - 1);
    }
    return rows;
}

std::uint32_t OdsCalculationSource::formulaCount(int sheet)
{
    return static_cast<std::uint32_t>(formulasOf(sheet).formulas.size());
}

formula::SourceFormula OdsCalculationSource::formula(int sheet, std::uint32_t index)
{
    const Formula& f = formulasOf(sheet).formulas[index];
    const FormulaCell& cell = record(sheet, index);
    // The area is the anchor cell alone unless the record is a matrix, flagged by a positive
    // matrixRows.
    formula::SourceFormula out{
        f.anchor, cell.cell, CellRect{f.anchor.row, f.anchor.column, f.anchor.row, f.anchor.column},
        cell.matrixRows > 0};
    if (out.array) {
        // A matrix of 4 rows and 2 columns anchored at (2,3) covers rows 2 to 5 and columns 3 to
        // 4, clipped to the sheet's limits.
        out.area.lastRow = std::min(f.anchor.row + cell.matrixRows - 1, kMaxRows);
        out.area.lastColumn = std::min(f.anchor.column + cell.matrixColumns - 1, kMaxColumns);
    }
    return out;
}

formula::FormulaDefinition OdsCalculationSource::definition(int sheet, std::uint32_t index)
{
    // Formulas of one form share one parsed program in the engine, whatever
    // their text: here each formula only needs its text in the engine's syntax.
    auto& state = formulasOf(sheet);
    const FormulaCell& cell = record(sheet, index);
    const std::string_view raw =
        m_book.m_sheets[static_cast<std::size_t>(sheet)]->layout().formula(cell);
    // The document writes every cell reference in brackets: a text with none
    // (TRUE(), ROW()*10) and the text of a repeated formula cell turn up
    // again and again, and translate alike each time.
    const bool recurring =
        std::int64_t(cell.rows) * cell.columns > 1 || raw.find('[') == std::string_view::npos;
    // Only recurring texts are looked up and stored, since a text with bracketed references is
    // likely to be unique.
    if (recurring)
        if (const auto known = state.translations.find(raw); known != state.translations.end())
            return known->second;
    auto translated = formula::translateOpenFormula(raw);
    formula::FormulaDefinition out;
    // The definition carries either the translated text or the reason it could not be translated,
    // never both.
    if (translated.unreadable.empty())
        out.text = std::move(translated.text);
    else
        out.unreadable = std::move(translated.unreadable);
    // Past the cap, no new texts are stored, but texts already stored are still served; the map's
    // keys are views into the sheet's layout.
    if (recurring && state.translations.size() < kMaxTranslations)
        state.translations.emplace(raw, out);
    return out;
}

std::string OdsCalculationSource::formulaAsWritten(int sheet, std::uint32_t index)
{
    const std::string_view text = formulaText(sheet, index);
    const auto translated = formula::translateOpenFormula(text);
    // Falls back to the text as stored when it cannot be translated.
    return translated.unreadable.empty() ? translated.text : std::string(text);
}

bool OdsCalculationSource::formulaKept(int sheet, std::uint32_t index)
{
    // A formula is kept only while nothing is written at its anchor.
    return !written(sheet, formulasOf(sheet).formulas[index].anchor);
}

CellRect OdsCalculationSource::usedRect(int sheet)
{
    return m_book.m_sheets[static_cast<std::size_t>(sheet)]->usedRect();
}

std::optional<SourceCell> OdsCalculationSource::cellAt(int sheet, CellRef cell)
{
    // A written cell has no layout index (0) and no formula (-1), and carries its written text
    // instead.
    if (const auto text = written(sheet, cell))
        return SourceCell{cell, 0, -1, true, *text};
    const OdsWorksheet& ws = *m_book.m_sheets[static_cast<std::size_t>(sheet)];
    const CellRun* run = ws.findCell(cell);
    if (!run)
        return std::nullopt;
    // The index is the run's position in the layout's cells, which is also the index into the
    // stored values that storedValue reads.
    const auto index = static_cast<std::uint32_t>(run - ws.layout().cells.data());
    const std::int32_t formula =
        !ws.m_formulaRuns.empty() && ws.m_formulaRuns[index] ? formulaAt(sheet, cell) : -1;
    return SourceCell{cell, index, formula, false, {}};
}

void OdsCalculationSource::forEachCell(int sheet, const CellRect& rect,
                                       const std::function<bool(const SourceCell&)>& visit)
{
    const OdsWorksheet& ws = *m_book.m_sheets[static_cast<std::size_t>(sheet)];
    const TableLayout& layout = ws.layout();
    // The written cells of the block, the walk's own writes over earlier ones.
    struct Write {
        CellRef at;
        std::string_view text;
    };
    std::vector<Write> writes;
    const auto collect = [&](const CellEdits& edits) {
        for (const auto& edit : edits.rows(rect.firstRow, rect.lastRow))
            if (edit.column >= rect.firstColumn && edit.column <= rect.lastColumn)
                writes.push_back({{edit.row, edit.column}, edits.value(edit)});
    };
    // The walk's writes are collected before the edits, so that after the stable sort they come
    // first among writes to the same cell.
    if (ws.m_walkWrites)
        collect(*ws.m_walkWrites);
    collect(ws.m_edits);
    std::stable_sort(writes.begin(), writes.end(), [](const Write& a, const Write& b) {
        return std::tie(a.at.row, a.at.column) < std::tie(b.at.row, b.at.column);
    });
    // unique keeps the first of each run of equal positions, which is the walk's write whenever
    // both wrote a cell.
    writes.erase(std::unique(writes.begin(), writes.end(),
                             [](const Write& a, const Write& b) {
                                 return a.at.row == b.at.row && a.at.column == b.at.column;
                             }),
                 writes.end());

    std::size_t w = 0;
    // Merges the sorted writes into the row-major walk by visiting every write strictly before the
    // cell about to be visited. It returns false once visit asks to stop.
    const auto writesBefore = [&](CellRef at) {
        while (w < writes.size() &&
               std::tie(writes[w].at.row, writes[w].at.column) < std::tie(at.row, at.column)) {
            if (!visit(SourceCell{writes[w].at, 0, -1, true, writes[w].text}))
                return false;
            ++w;
        }
        return true;
    };
    const auto& rows = layout.rows;
    // upper_bound finds the first run starting after firstRow; stepping back one gives the run
    // that may cover firstRow itself.
    auto run = std::upper_bound(rows.begin(), rows.end(), rect.firstRow,
                                [](std::int32_t r, const RowRun& x) { return r < x.row; });
    if (run != rows.begin())
        --run;
    for (; run != rows.end() && run->row <= rect.lastRow; ++run) {
        // Runs without cells are skipped, but writes in their rows are still visited in order by
        // the next writesBefore call.
        if (run->cellCount == 0)
            continue;
        const std::int32_t first = std::max(run->row, rect.firstRow);
        const std::int32_t last = std::min(run->row + run->repeat - 1, rect.lastRow);
        const auto cellsBegin = layout.cells.begin() + run->firstCell;
        const auto cellsEnd = cellsBegin + run->cellCount;
        // Same step-back search over the row's cell runs: with runs at column 1 (repeat 4) and
        // column 6 and firstColumn 3, it starts at the run at column 1 and visits columns 3 to 4
        // from it.
        auto from = std::upper_bound(cellsBegin, cellsEnd, rect.firstColumn,
                                     [](std::int32_t c, const CellRun& x) { return c < x.column; });
        if (from != cellsBegin)
            --from;
        // Every row of a repeated row run walks the same cell runs.
        for (std::int32_t r = first; r <= last; ++r) {
            for (auto cell = from; cell != cellsEnd && cell->column <= rect.lastColumn; ++cell) {
                const auto index = static_cast<std::uint32_t>(cell - layout.cells.begin());
                const std::int32_t c0 = std::max<std::int32_t>(cell->column, rect.firstColumn);
                const std::int32_t c1 = std::min(cell->column + cell->repeat - 1, rect.lastColumn);
                for (std::int32_t c = c0; c <= c1; ++c) {
                    const CellRef at{r, c};
                    if (!writesBefore(at))
                        return;
                    // A write at this very cell is left for the next writesBefore call, which
                    // visits it because it lies before the following cell.
                    if (w < writes.size() && writes[w].at.row == r && writes[w].at.column == c)
                        continue; // written over: visited as a write
                    const std::int32_t formula =
                        !ws.m_formulaRuns.empty() && ws.m_formulaRuns[index] ? formulaAt(sheet, at)
                                                                             : -1;
                    if (!visit(SourceCell{at, index, formula, false, {}}))
                        return;
                }
            }
        }
    }
    // A position past every row flushes the writes after the last stored cell.
    writesBefore(CellRef{kMaxRows + 1, 1});
}

std::optional<Value> OdsCalculationSource::storedValue(int sheet, std::uint32_t index)
{
    const TableLayout& layout = m_book.m_sheets[static_cast<std::size_t>(sheet)]->layout();
    // Sheets whose stored values were dropped at load, in a book without formulas, yield nullopt
    // here.
    if (index >= layout.values.size())
        return std::nullopt;
    const StoredValue& stored = layout.values[index];
    switch (stored.kind) {
    case StoredValue::Kind::None:
        return std::nullopt;
    case StoredValue::Kind::Number:
        return Value::number(stored.number);
    case StoredValue::Kind::Boolean:
        return Value::boolean(stored.number != 0);
    case StoredValue::Kind::Error:
        // Error text that cannot be parsed is read as the value error.
        return Value::error(formula::parseErrorText(layout.text(layout.cells[index]))
                                .value_or(formula::ErrorCode::Value));
    case StoredValue::Kind::Shown:
        // The value is the cell's shown text itself.
        return Value::text(std::string(layout.text(layout.cells[index])));
    case StoredValue::Kind::Text:
        // The text is a slice of the sheet's shared value text buffer.
        return Value::text(layout.valueTexts.substr(stored.textOffset, stored.textLength));
    }
    return std::nullopt;
}

} // namespace phonalyx::spreadsheet::ods

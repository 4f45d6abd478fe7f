/*
 * Worksheet of an OOXML package that parses its part only when first used and can drop that parse
 * again. load reads the part in slices into cell records and formulas, sorts an index of the
 * records by position when the file did not, and lists the array and data-table formulas spanning
 * several cells. Reads go through find, a binary search by row and column, and show a written
 * text, the calculation's result or the stored value formatted by the workbook's styles. Writes
 * check length, protection and table headers, drop covering multi-cell formulas, tell the
 * calculation, and land in m_added for new cells or m_edits for existing ones.
 */
#include "OoxmlWorksheet.h"

#include "CellText.h"
#include "OoxmlWorkbook.h"
#include "PartStream.h"
#include "XmlScanner.h"
#include "spreadsheet/core/CellRef.h"
#include "spreadsheet/core/SpreadsheetError.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <numeric>

namespace phonalyx::spreadsheet::xlsx {

namespace {

// Days since 1899-12-30 of a proleptic Gregorian date.
std::int64_t serialDay(std::int64_t y, unsigned m, unsigned d)
{
    // Days-from-civil count with years starting in March, so a leap day ends its year; subtracting
    // 719468 gives days since 1970-01-01 and adding 25569 moves the origin to 1899-12-30. Example:
    // 1970-01-01 gives era 4, yoe 369, doy 306, doe 135080, then 584388 + 135080 - 719468 + 25569
    // = 25569.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + 25569;
}

// An ISO 8601 date-time of a t="d" cell as a serial number, or nullopt.
std::optional<double> isoSerial(std::string_view t, DateSystem dates)
{
    // Reads "YYYY-MM-DD", then optionally "THH:MM" and ":SS" with a fraction; any text after the
    // last part read is not looked at.
    int y = 0, mo = 1, d = 1, h = 0, mi = 0;
    double s = 0;
    const char* p = t.data();
    const char* e = t.data() + t.size();
    auto num = [&](int& v) {
        auto r = std::from_chars(p, e, v);
        if (r.ec != std::errc())
            return false;
        p = r.ptr;
        return true;
    };
    if (!num(y) || p == e || *p++ != '-' || !num(mo) || p == e || *p++ != '-' || !num(d))
        return std::nullopt;
    if (p != e && *p == 'T') {
        ++p;
        if (!num(h) || p == e || *p++ != ':' || !num(mi))
            return std::nullopt;
        if (p != e && *p == ':') {
            ++p;
            // Seconds that do not parse leave s at 0, and from_chars then returns p itself.
            const auto r = std::from_chars(p, e, s);
            p = r.ptr;
        }
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31)
        return std::nullopt;
    double serial =
        static_cast<double>(serialDay(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)));
    // Example: 1904-01-01 lies 1462 days after 1899-12-30 and becomes 0 in the 1904 system;
    // 1900-01-01 gives 2 and becomes 1, while 1900-03-01 stays 61. A time of "T12:00" adds 0.5.
    if (dates == DateSystem::Date1904)
        serial -= 1462;
    else if (serial < 61)
        serial -= 1; // the 1900 system counts a 29 February 1900 that never was
    return serial + (h * 3600 + mi * 60 + s) / 86400.0;
}

bool sameCell(const CellRecord& c, std::int32_t row, std::int32_t column)
{
    return c.row == row && c.column == column;
}

} // namespace

// Nothing is read here; the part waits for the first load.
OoxmlWorksheet::OoxmlWorksheet(OoxmlWorkbook& book, SheetInfo info)
    : m_book(book)
    , m_info(std::move(info))
{}

OoxmlWorksheet::~OoxmlWorksheet() = default;

Workbook& OoxmlWorksheet::workbook()
{
    return m_book;
}

void OoxmlWorksheet::corrupt(const std::string& what, std::optional<std::size_t> offset) const
{
    throw SpreadsheetError(SpreadsheetError::Kind::Damaged, m_book.path().string(),
                           "The sheet '" + m_info.name + "' is damaged: " + what + ".",
                           m_info.partName, offset);
}

// Returns at once while the parse is in memory; after release it parses the part again. Any
// exception from the read goes to rethrowAsSpreadsheetError with Damaged as the kind.
void OoxmlWorksheet::load()
{
    if (m_loaded && !m_released)
        return;
    try {
        readSheetPart();
    } catch (...) {
        rethrowAsSpreadsheetError(m_book.path().string(), SpreadsheetError::Kind::Damaged);
    }
}

void OoxmlWorksheet::readSheetPart()
{
    // Styles and shared strings are made ready before any cell of this sheet is read.
    m_book.prepareCellData();
    try {
        // The part is read in slices, here and again at the save.
        const ZipEntry& entry = m_book.partEntry(m_info.partName);
        PartStream part(m_book.package(), entry);
        m_data = parseSheetData(part, entry.size);
    } catch (const XmlError& error) {
        // XML errors carry their offset in the part, so the damage is reported where it lies.
        corrupt(error.what(), error.offset());
    }
    const auto& cells = m_data.cells;
    // When the records are not in row and column order, m_order holds their indices sorted by
    // position; stable_sort keeps records of one cell in file order, so find's lower bound meets
    // the first. A sorted file leaves m_order empty and the records are indexed directly.
    if (!m_data.sorted) {
        m_order.resize(cells.size());
        std::iota(m_order.begin(), m_order.end(), 0u);
        std::stable_sort(m_order.begin(), m_order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return cells[a].position() < cells[b].position();
        });
    }
    // After a release the edits were kept as a list; restore indexes them again over this many
    // records.
    m_edits.restore(static_cast<std::uint32_t>(cells.size()));
    m_multiCellFormulas.clear();
    m_tallestFormula = 0;
    // Only array and data-table formulas spanning more than one cell are listed; sorting them by
    // first row and knowing the tallest height let dropFormulasOver search a window. Example: refs
    // B2:B5 and D3:E3 give heights 4 and 1, so m_tallestFormula is 4.
    for (std::uint32_t i = 0; i < m_data.formulas.size(); ++i) {
        const auto& f = m_data.formulas[i];
        if ((f.kind == FormulaKind::Array || f.kind == FormulaKind::DataTable) &&
            (f.ref.firstRow != f.ref.lastRow || f.ref.firstColumn != f.ref.lastColumn))
            m_multiCellFormulas.push_back(i);
    }
    const auto& formulas = m_data.formulas;
    std::sort(m_multiCellFormulas.begin(), m_multiCellFormulas.end(),
              [&](std::uint32_t a, std::uint32_t b) {
                  return formulas[a].ref.firstRow < formulas[b].ref.firstRow;
              });
    for (const auto fi : m_multiCellFormulas)
        m_tallestFormula =
            std::max(m_tallestFormula, formulas[fi].ref.lastRow - formulas[fi].ref.firstRow + 1);
    // Dropped-formula flags and tables are made on the first load only, so a load after release
    // keeps the flags and table renames made before it.
    if (!m_loaded) {
        m_droppedFormula.assign(m_data.formulas.size(), false);
        m_tables = m_book.tablesOf(m_info.partName);
    }
    m_released.reset();
    m_loaded = true;
}

void OoxmlWorksheet::release()
{
    // Does nothing on a sheet never loaded or already released.
    if (!m_loaded || m_released)
        return;
    // What the save asks of a sheet it has not parsed again.
    Released released;
    // These answers are taken before m_data is freed, since each of them reads the parse.
    released.hasFormulas = !m_data.formulas.empty();
    released.removesFormulas = removesFormulas();
    released.keepsFormulas = keepsFormulas();
    forEachSharedString([&](std::size_t index, bool writtenOver) {
        (writtenOver ? released.writtenOverStrings : released.keptStrings)
            .push_back(static_cast<std::uint32_t>(index));
    });
    // Sorted and deduplicated, so a string used by many cells is kept once in each list.
    for (auto* strings : {&released.writtenOverStrings, &released.keptStrings}) {
        std::sort(strings->begin(), strings->end());
        strings->erase(std::unique(strings->begin(), strings->end()), strings->end());
        strings->shrink_to_fit();
    }
    m_released = std::move(released);
    // Assigning empty values frees what the members held.
    m_data = SheetData();
    m_order = std::vector<std::uint32_t>();
    m_multiCellFormulas = std::vector<std::uint32_t>();
    m_edits.keepAsList();
#ifdef __GLIBC__
    // The allocator keeps freed memory between blocks that are still used
    // (the written values); hand it back, or the process keeps the sum.
    ::malloc_trim(0);
#endif
}

// Binary search by (row, column), through m_order when present; it returns the index into
// m_data.cells, not the sorted position, or -1. Example: records B1 then A1 give m_order {1, 0};
// A1 is met at position 0 and 1 is returned.
std::int64_t OoxmlWorksheet::find(CellRef cell) const
{
    const auto& cells = m_data.cells;
    const std::size_t n = cells.size();
    auto at = [&](std::size_t k) -> const CellRecord& {
        return cells[m_order.empty() ? k : m_order[k]];
    };
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const auto& c = at(mid);
        if (c.position() < std::pair(cell.row, cell.column))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < n && sameCell(at(lo), cell.row, cell.column))
        return m_order.empty() ? static_cast<std::int64_t>(lo) : m_order[lo];
    return -1;
}

// A General style appends the text unchanged; any other passes it through its number format's text
// handling.
void OoxmlWorksheet::appendText(std::string_view text, std::uint32_t style, std::string& out) const
{
    const Styles& styles = m_book.styles();
    if (styles.isGeneral(style))
        out += text;
    else
        out += styles.numberFormat(style).formatText(text);
}

// Escapes in a raw value that do not decode are reported as a damaged sheet.
std::string OoxmlWorksheet::valueText(std::string_view raw) const
{
    try {
        return unescaped(raw);
    } catch (const XmlError& error) {
        corrupt(error.what());
    }
}

std::string_view OoxmlWorksheet::rawValue(const CellRecord& cell) const
{
    return m_data.rawValue(cell);
}

// A value already parsed as a number is taken as is; otherwise the whole raw text must parse, so
// "12abc" or an empty value gives nullopt. Text parsing to infinity or NaN, such as "inf", is
// refused as damaged, while an out-of-range "1e999" makes from_chars fail and gives nullopt.
std::optional<double> OoxmlWorksheet::storedNumber(const CellRecord& cell) const
{
    if (cell.holdsNumber())
        return cell.value.number;
    const std::string_view raw = rawValue(cell);
    double value = 0;
    const auto [p, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    if (raw.empty() || ec != std::errc() || p != raw.data() + raw.size())
        return std::nullopt;
    if (!std::isfinite(value)) {
        std::string where;
        appendA1(where, cell.ref());
        corrupt("the cell " + where + " holds \"" + std::string(raw) + "\", which is not a number",
                cell.begin);
    }
    return value;
}

// The index comes from the record or from raw digits that must make up the whole raw text; with 10
// strings, index 10 or "7x" fails as a reference to a string that does not exist.
std::string_view OoxmlWorksheet::sharedStringOf(const CellRecord& cell) const
{
    const auto& strings = m_book.sharedStrings();
    std::size_t index = 0;
    bool readable = cell.holdsStringIndex();
    if (readable) {
        index = cell.value.stringIndex;
    } else {
        const std::string_view raw = rawValue(cell);
        const auto [p, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), index);
        readable = ec == std::errc() && p == raw.data() + raw.size();
    }
    if (!readable || index >= strings.size()) {
        std::string where;
        appendA1(where, cell.ref());
        corrupt("the cell " + where + " refers to a shared string that does not exist", cell.begin);
    }
    return strings.at(index);
}

// The raw value holds the inline string's markup; only a first start tag that is not self-closing
// is read, so a self-closing one gives empty text. Error offsets are relative to that markup and
// are moved into the part by adding its offset.
std::string OoxmlWorksheet::inlineStringOf(const CellRecord& cell) const
{
    std::string text;
    XmlScanner scanner(rawValue(cell));
    try {
        if (scanner.next() == XmlScanner::Token::StartTag && !scanner.selfClosing())
            appendStringItem(scanner, text);
    } catch (const XmlError& error) {
        corrupt(error.what(), m_data.inlineStringOffset(cell) + error.offset().value_or(0));
    }
    return text;
}

// Value types with no text form append nothing.
void OoxmlWorksheet::appendValueText(const formula::Value& value, std::uint32_t style,
                                     std::string& out) const
{
    switch (value.type()) {
    case formula::Value::Type::Number:
        m_book.styles().numberFormat(style).format(value.asNumber(), m_book.dateSystem(), out);
        return;
    case formula::Value::Type::Text:
        appendText(value.asText(), style, out);
        return;
    case formula::Value::Type::Boolean:
        out += value.asBoolean() ? "TRUE" : "FALSE";
        return;
    case formula::Value::Type::Error:
        out += formula::errorText(value.asError());
        return;
    default:
        return;
    }
}

void OoxmlWorksheet::appendDisplayText(const CellRecord& cell, std::string& out) const
{
    // A formula shows its calculated result where the cached one does not stand.
    if (cell.hasFormula() || !m_multiCellFormulas.empty()) {
        // The calculation is also asked for cells without a formula when the sheet has a
        // multi-cell formula, since a cell inside an array or data-table range has none of its
        // own. The index is the record's place in m_data.cells, so cell must be one of its
        // elements.
        const auto index = static_cast<std::uint32_t>(&cell - m_data.cells.data());
        if (const auto value = m_book.calculation().displayedValue(*this, index)) {
            appendValueText(*value, cell.style, out);
            return;
        }
    }
    // No calculated value stands here, so the cached or stored value is shown; a record without
    // one shows nothing.
    if (!cell.hasValue())
        return;
    const Styles& styles = m_book.styles();
    if (cell.holdsNumber()) {
        styles.numberFormat(cell.style).format(cell.value.number, m_book.dateSystem(), out);
        return;
    }
    if (cell.holdsStringIndex()) {
        appendText(sharedStringOf(cell), cell.style, out);
        return;
    }
    const std::string_view raw = rawValue(cell);
    switch (cell.type()) {
    case CellType::Number:
        if (const auto value = storedNumber(cell))
            styles.numberFormat(cell.style).format(*value, m_book.dateSystem(), out);
        else
            out += raw;
        return;
    case CellType::SharedString:
        appendText(sharedStringOf(cell), cell.style, out);
        return;
    case CellType::Boolean:
        // A boolean shows FALSE only for "0" or "false"; any other non-empty raw text shows TRUE.
        if (!raw.empty())
            out += (raw == "0" || raw == "false") ? "FALSE" : "TRUE";
        return;
    case CellType::Error:
        out += valueText(raw);
        return;
    // A formula's string result is unescaped as XML, then passed through decodeEscapes before
    // formatting.
    case CellType::FormulaString:
        appendText(decodeEscapes(valueText(raw)), cell.style, out);
        return;
    case CellType::InlineString:
        appendText(inlineStringOf(cell), cell.style, out);
        return;
    // An ISO date becomes a serial number formatted like any number; one that does not parse is
    // shown as written.
    case CellType::Date:
        if (const auto serial = isoSerial(raw, m_book.dateSystem()))
            styles.numberFormat(cell.style).format(*serial, m_book.dateSystem(), out);
        else
            out += raw;
        return;
    }
}

// Every parsed record counts, whether or not it holds a value, and so does every added cell; a
// sheet with neither gives an empty CellRect. Starting first at the maxima and last at 1 lets the
// first cell set all four bounds.
CellRect OoxmlWorksheet::usedRect()
{
    load();
    bool any = false;
    CellRect r{kMaxRows, kMaxColumns, 1, 1};
    auto take = [&](std::int32_t row, std::int32_t column) {
        any = true;
        r.firstRow = std::min(r.firstRow, row);
        r.lastRow = std::max(r.lastRow, row);
        r.firstColumn = std::min(r.firstColumn, column);
        r.lastColumn = std::max(r.lastColumn, column);
    };
    for (const auto& c : m_data.cells)
        take(c.row, c.column);
    for (const auto& [at, value] : m_added)
        take(at.first, at.second);
    return any ? r : CellRect{};
}

// Any failure while working out the text goes to rethrowAsSpreadsheetError with Damaged as the
// kind.
std::string OoxmlWorksheet::text(CellRef cell)
{
    try {
        return displayedText(cell);
    } catch (...) {
        rethrowAsSpreadsheetError(m_book.path().string(), SpreadsheetError::Kind::Damaged);
    }
}

// Added cells come first, since they exist only in m_added; then a text written over a record;
// then the record's own display. A cell neither in the file nor written gives empty text.
std::string OoxmlWorksheet::displayedText(CellRef cell)
{
    load();
    const auto added = m_added.find({cell.row, cell.column});
    if (added != m_added.end())
        return added->second;
    const auto index = find(cell);
    if (index < 0)
        return {};
    if (m_edits.written(static_cast<std::uint32_t>(index)))
        return std::string(m_edits.text(static_cast<std::uint32_t>(index)));
    std::string out;
    appendDisplayText(m_data.cells[static_cast<std::size_t>(index)], out);
    return out;
}

void OoxmlWorksheet::setValue(CellRef cell, std::string_view value)
{
    load();
    // Rows and columns count from 1 up to kMaxRows and kMaxColumns; outside that range the write
    // is refused before anything changes.
    if (cell.row < 1 || cell.row > kMaxRows || cell.column < 1 || cell.column > kMaxColumns)
        throw SpreadsheetError(SpreadsheetError::Kind::BadReference, m_book.path().string(),
                               "The cell at row " + std::to_string(cell.row) + ", column " +
                                   std::to_string(cell.column) + " lies outside the sheet.");
    store(cell, find(cell), value);
}

void OoxmlWorksheet::store(CellRef cell, std::int64_t index, std::string_view typed)
{
    // index is find's result, -1 for a cell not in the file. The checks come before any change, so
    // a refused write leaves the sheet as it was. Example for the length check: 39,000 bytes of
    // three-byte characters are 13,000 UTF-16 units and pass.
    const auto address = [&] {
        std::string a;
        appendA1(a, cell);
        return a;
    };
    // UTF-8 never takes fewer bytes than UTF-16 takes units: only a long
    // text needs counting.
    if (typed.size() > kMaxCellTextLength && utf16Length(typed) > kMaxCellTextLength)
        throw SpreadsheetError(SpreadsheetError::Kind::Unwritable, m_book.path().string(),
                               "The text for cell " + address() + " on sheet '" + m_info.name +
                                   "' is longer than the 32,767 characters a cell can hold.",
                               m_info.partName);
    // A cell not in the file has style 0, so on a protected sheet its lock is that of style 0.
    const std::uint32_t style =
        index >= 0 ? m_data.cells[static_cast<std::size_t>(index)].style : 0;
    if (m_data.protectedSheet && m_book.styles().locksCells(style))
        throw SpreadsheetError(SpreadsheetError::Kind::ProtectedCell, m_book.path().string(),
                               "The cell " + address() + " on sheet '" + m_info.name +
                                   "' is locked on a protected sheet and cannot be changed.",
                               m_info.partName);
    // A table's header may take another text; other cells take it as typed.
    std::string header;
    std::string_view value = typed;
    // header holds the adjusted text and must outlive value, which views it.
    if (!m_tables.empty()) {
        header = adjustTableHeader(cell, typed);
        value = header;
    }
    // Covering formulas are dropped and the calculation hears of the write before the value is
    // stored.
    dropFormulasOver(cell);
    m_book.calculation().cellWritten(*this, cell);
    // A new cell written empty loses any earlier added text and so leaves usedRect; a non-empty
    // one replaces it.
    if (index < 0) {
        if (value.empty())
            m_added.erase({cell.row, cell.column});
        else
            m_added[{cell.row, cell.column}] = std::string(value);
        return;
    }
    // An existing record is written over through m_edits even with empty text; write returns false
    // once the sheet's written texts would pass its limit.
    if (!m_edits.write(static_cast<std::uint32_t>(index),
                       static_cast<std::uint32_t>(m_data.cells.size()), value))
        throw SpreadsheetError(SpreadsheetError::Kind::TooLarge, m_book.path().string(),
                               "The texts written on sheet '" + m_info.name +
                                   "' pass the 4 GiB a sheet can take.",
                               m_info.partName);
}

// A totals-row cell relabels the totals; the first table whose header holds the cell may rename
// its column, and the cell takes the name returned, which can differ from the typed text. A real
// rename goes to the workbook so references on every sheet and in defined names follow it.
std::string OoxmlWorksheet::adjustTableHeader(CellRef cell, std::string_view value)
{
    for (auto& table : m_tables) {
        if (table->isTotals(cell))
            table->labelTotals(cell, value);
        if (!table->isHeader(cell))
            continue;
        std::string oldName;
        std::string name = table->renameColumn(cell, value, oldName);
        if (!oldName.empty())
            m_book.renameStructuredReferences(*table, oldName, name);
        return name;
    }
    return std::string(value);
}

void OoxmlWorksheet::dropFormulasOver(CellRef cell)
{
    // A formula spread over several cells goes as a whole: its anchor keeps
    // its cached value, the other cells already hold nothing but theirs.
    // Sorted by first row: only those starting less than the tallest height above can hold the
    // cell.
    const auto& formulas = m_data.formulas;
    // Example: with m_tallestFormula 4 and the cell in row 10, the search starts at formulas
    // beginning in row 7 or later, since one beginning in row 6 ends by row 9; the loop stops at
    // the first formula beginning below row 10.
    auto it = std::lower_bound(
        m_multiCellFormulas.begin(), m_multiCellFormulas.end(), cell.row - m_tallestFormula + 1,
        [&](std::uint32_t fi, std::int32_t row) { return formulas[fi].ref.firstRow < row; });
    for (; it != m_multiCellFormulas.end() && formulas[*it].ref.firstRow <= cell.row; ++it)
        if (formulas[*it].ref.contains(cell))
            m_droppedFormula[*it] = true;
}

// Walks two sorted sequences together, the records in position order from the first row of rect
// and the added cells in row then column order, and ends at the first cell below rect. Cells
// outside the columns or with empty text are skipped; a text returned by visit goes through store
// with the known index, -1 for an added cell.
void OoxmlWorksheet::forEachNonEmptyCell(const CellRect& rect, const CellVisitor& visit)
{
    load();
    const auto& cells = m_data.cells;
    const std::size_t n = cells.size();
    auto indexAt = [&](std::size_t k) -> std::uint32_t {
        return m_order.empty() ? static_cast<std::uint32_t>(k) : m_order[k];
    };
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (cells[indexAt(mid)].row < rect.firstRow)
            lo = mid + 1;
        else
            hi = mid;
    }
    std::size_t k = lo;
    auto added = m_added.lower_bound({rect.firstRow, 0});
    std::string text;
    for (;;) {
        const bool haveCell = k < n;
        const bool haveAdded = added != m_added.end();
        if (!haveCell && !haveAdded)
            break;
        bool takeAdded = !haveCell;
        if (haveCell && haveAdded) {
            const auto& c = cells[indexAt(k)];
            // An added cell and a record never share a position, since store adds only cells that
            // find does not know.
            takeAdded = added->first < c.position();
        }
        CellRef at;
        std::int64_t index = -1;
        text.clear();
        if (takeAdded) {
            at = {added->first.first, added->first.second};
            if (at.row > rect.lastRow)
                break;
            text = added->second;
            // added moves on before visit runs, so a write that erases this added cell leaves the
            // iterator valid.
            ++added;
        } else {
            index = indexAt(k++);
            const auto& c = cells[static_cast<std::size_t>(index)];
            at = c.ref();
            if (at.row > rect.lastRow)
                break;
            if (at.column < rect.firstColumn || at.column > rect.lastColumn)
                continue;
            if (m_edits.written(static_cast<std::uint32_t>(index)))
                text = m_edits.text(static_cast<std::uint32_t>(index));
            else
                appendDisplayText(c, text);
        }
        if (text.empty() || at.column < rect.firstColumn || at.column > rect.lastColumn)
            continue;
        if (auto result = visit(at, text))
            store(at, index, *result);
    }
}

// Compares addresses: a TablePart belongs to this sheet only if it is one of the objects in
// m_tables.
bool OoxmlWorksheet::ownsTable(const TablePart& table) const
{
    return std::any_of(m_tables.begin(), m_tables.end(),
                       [&](const auto& own) { return own.get() == &table; });
}

// After release the answer comes from the kept summary, since m_data is empty then.
bool OoxmlWorksheet::hasFormulas() const noexcept
{
    return m_released ? m_released->hasFormulas : !m_data.formulas.empty();
}

// A sheet never loaded has no writes and drops nothing; otherwise this is true when a written cell
// held a formula or a multi-cell formula was dropped.
bool OoxmlWorksheet::removesFormulas() const
{
    if (!m_loaded)
        return false;
    if (m_released)
        return m_released->removesFormulas;
    bool overFormula = false;
    m_edits.forEachCell(
        [&](std::uint32_t cell) { overFormula = overFormula || m_data.cells[cell].hasFormula(); });
    if (overFormula)
        return true;
    return std::find(m_droppedFormula.begin(), m_droppedFormula.end(), true) !=
           m_droppedFormula.end();
}

// True when a formula is neither dropped nor anchored in a cell written over; a sheet without
// formulas gives false.
bool OoxmlWorksheet::keepsFormulas() const
{
    if (m_released)
        return m_released->keepsFormulas;
    for (std::size_t i = 0; i < m_data.formulas.size(); ++i)
        if (!m_droppedFormula[i] && !m_edits.written(m_data.formulas[i].cell))
            return true;
    return false;
}

// Visits shared-string cells holding a value, passing each index and whether the cell was written
// over; several cells may pass the same index.
template <typename Fn> void OoxmlWorksheet::forEachSharedString(Fn&& fn) const
{
    for (std::size_t i = 0; i < m_data.cells.size(); ++i) {
        const auto& cell = m_data.cells[i];
        if (cell.type() != CellType::SharedString || !cell.hasValue())
            continue;
        if (cell.holdsStringIndex()) {
            fn(cell.value.stringIndex, m_edits.written(static_cast<std::uint32_t>(i)));
            continue;
        }
        // A damaged index still keeps the string its digits name.
        std::size_t index = 0;
        const std::string_view raw = rawValue(cell);
        // from_chars takes the leading digits, so raw "12x" still names string 12, while text
        // without leading digits names none.
        if (std::from_chars(raw.data(), raw.data() + raw.size(), index).ec == std::errc())
            fn(index, m_edits.written(static_cast<std::uint32_t>(i)));
    }
}

// A released sheet reports from its summary, whose lists were deduplicated, so each index comes
// once per kind.
void OoxmlWorksheet::markSharedStrings(SharedStringUse& use) const
{
    if (m_released) {
        for (const auto index : m_released->writtenOverStrings)
            use.writtenOver(index);
        for (const auto index : m_released->keptStrings)
            use.used(index);
        return;
    }
    forEachSharedString([&](std::size_t index, bool writtenOver) {
        if (writtenOver)
            use.writtenOver(index);
        else
            use.used(index);
    });
}

} // namespace phonalyx::spreadsheet::xlsx

/*
 * Reads one sheet's substream out of the workbook's Workbook stream, starting at its BOF record,
 * and answers questions about its cells while holding only record offsets and decoded values. load
 * walks the records once and fills a vector of cells sorted by row and column key; it also fills
 * the SHRFMLA, ARRAY and TABLE records tied to owner cells, and the unrelated "stray" records that
 * sit inside the cell table. Lookups such as find, rowsOf and forEachNonEmptyCell binary-search
 * that vector, so they need load to have run first. Reads go through the book's number formats,
 * shared strings and formula calculation. Writes never touch the stream: they set a cell's edit
 * state or add a cell to m_added, put text into the shared string table, and tell the calculation
 * which cell changed.
 */
#include "BiffWorksheet.h"

#include "BiffErrors.h"
#include "BiffWorkbook.h"
#include "XlsCalculationSource.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/formula/WorkbookCalculation.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace phonalyx::spreadsheet::xls {
namespace {

// The most rows and columns a BIFF8 sheet holds.
constexpr std::int32_t kBiffRows = 65536;
constexpr std::int32_t kBiffColumns = 256;
// The most UTF-16 units one cell's text may hold; store enforces it.
constexpr std::size_t kMaxCellText = 32767;
// Record type of COLINFO, whose format index gives a column's default format in implicitXf.
constexpr std::uint16_t kColInfo = 0x007D;

// Decodes a 32-bit RK number. Bit 1 chooses a 30-bit signed integer or the top 30 bits of a
// double; bit 0 divides the result by 100. For example, 0x0A gives 10 >> 2 = 2, and 0x0B gives 2 /
// 100 = 0.02.
double rkValue(std::uint32_t rk)
{
    double value;
    if (rk & 0x02) {
        // The shift is on a signed value, so the sign is kept: 0xFFFFFFFE is -2 as int32 and
        // becomes -1.
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        // The masked 30 bits become the high word of an IEEE double whose low 32 bits are zero.
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

// A stored error byte as the cell shows it; #N/A for a byte that is none.
const char* errorText(std::uint8_t code)
{
    return formula::errorText(errorOfByte(code).value_or(formula::ErrorCode::NA)).data();
}

} // namespace

// Only records where the sheet begins; nothing is read until load.
BiffWorksheet::BiffWorksheet(BiffWorkbook& book, std::string name, std::uint32_t bofOffset)
    : m_book(book)
    , m_name(std::move(name))
    , m_bof(bofOffset)
{}

Workbook& BiffWorksheet::workbook()
{
    return m_book;
}

// Adds the sheet name to the message; the book's damaged is [[noreturn]], so this never returns
// normally.
void BiffWorksheet::damaged(const std::string& what, std::uint64_t offset) const
{
    m_book.damaged("the sheet '" + m_name + "' is damaged: " + what, offset);
}

// The BOF's second word overrides the declared kind: 0x0020 is a chart and 0x0040 a macro sheet.
// Any other value keeps the kind passed in, which readCells may still change to a dialog sheet.
void BiffWorksheet::load(Kind declared)
{
    const std::string_view stream = m_book.stream();
    // Stops the cursor from starting past the end of the stream.
    if (m_bof >= stream.size())
        damaged("its position lies outside the stream", m_bof);
    RecordCursor cursor(stream, m_bof, m_book.damagedHandler());
    const Record bof = cursor.next();
    // The BOF body needs at least 4 bytes because the substream type word sits at offset 2.
    if (bof.type != rt::Bof || bof.length < 4)
        damaged("it does not begin with a BOF record", m_bof);
    const std::uint16_t type = readU16(bof.body + 2);
    m_kind = declared;
    if (type == 0x0020)
        m_kind = Kind::Chart;
    else if (type == 0x0040)
        m_kind = Kind::MacroSheet;
    readCells(cursor);
    // The lookup maps are built only after reading is done, so the indices they hold into
    // m_anchored and m_strays no longer move.
    for (std::size_t i = 0; i < m_anchored.size(); ++i)
        m_anchoredAt.emplace(key(m_anchored[i].ownerRow, m_anchored[i].ownerColumn), i);
    for (std::size_t i = 0; i < m_strays.size(); ++i)
        m_straysAt.emplace(m_strays[i].after, i);
    // When no cell-table record was seen, the table becomes an empty span. It sits right after
    // DIMENSIONS (4-byte header plus 14-byte body), so DIMENSIONS at 1000 gives 1018; without
    // DIMENSIONS it sits just before the 4-byte EOF.
    if (m_tableBegin == 0)
        m_tableBegin = m_tableEnd = m_dimensions ? m_dimensions + 4 + 14 : m_end - 4;
    // find, rowsOf and forEachNonEmptyCell binary-search by key, so the cells must be sorted. The
    // stable sort keeps file order among records for the same cell.
    if (!std::is_sorted(m_cells.begin(), m_cells.end(), [](const Cell& a, const Cell& b) {
            return key(a.row, a.column) < key(b.row, b.column);
        }))
        std::stable_sort(m_cells.begin(), m_cells.end(), [](const Cell& a, const Cell& b) {
            return key(a.row, a.column) < key(b.row, b.column);
        });
}

// Reads records until the EOF that matches the sheet's own BOF. Each cell-table record and each
// anchored record stretches the recorded span of the table.
void BiffWorksheet::readCells(RecordCursor& cursor)
{
    const std::string_view stream = m_book.stream();
    const auto handler = m_book.damagedHandler();
    // Each nested BOF raises the depth; an EOF at depth 0 ends this sheet.
    int depth = 0;
    // Key of the last cell read, or -1 before any. Anchored and stray records are tied to it.
    std::int64_t lastCell = -1;
    // Unknown records seen after the table has begun wait here. They become strays only when
    // another table record follows, so records after the last cell record never count as inside
    // the table.
    std::vector<Stray> pending;
    // The first table record fixes m_tableBegin. Each later one moves m_tableEnd and turns the
    // waiting records into strays.
    auto inTable = [&](const Record& r, std::uint32_t end) {
        if (m_tableBegin == 0)
            m_tableBegin = r.offset;
        m_tableEnd = end;
        m_strays.insert(m_strays.end(), pending.begin(), pending.end());
        pending.clear();
    };
    auto need = [&](const Record& r, std::size_t bytes) {
        if (r.length < bytes)
            damaged("a record is shorter than its fields", r.offset);
    };
    auto cellAt = [&](const Record& r, std::size_t at) {
        Cell c;
        c.row = readU16(r.body + at);
        c.column = readU16(r.body + at + 2);
        c.record = r.offset;
        return c;
    };
    // Gathers the record and every CONTINUE record that directly follows it.
    auto continued = [&](const Record& first) {
        std::vector<Record> pieces{first};
        while (cursor.peekType() == rt::Continue)
            pieces.push_back(cursor.next());
        return pieces;
    };

    for (;;) {
        if (cursor.atEnd())
            damaged("it has no EOF record", stream.size());
        const Record r = cursor.next();
        if (r.type == rt::Bof) {
            ++depth;
            continue;
        }
        if (r.type == rt::Eof) {
            // The post-decrement tests the depth before lowering it, so only the sheet's own EOF
            // breaks out.
            if (depth-- == 0) {
                m_end = r.end();
                break;
            }
            continue;
        }
        // Records inside nested substreams are skipped entirely.
        if (depth > 0)
            continue;
        switch (r.type) {
        case rt::Index:
            m_index = r.offset;
            break;
        case rt::DefColWidth:
            m_defColWidth = r.offset;
            break;
        case rt::Dimensions:
            need(r, 14);
            m_dimensions = r.offset;
            break;
        case rt::WsBool:
            // WSBOOL bit 0x10 marks a dialog sheet; it only changes a sheet still taken as a plain
            // worksheet.
            if (r.length >= 1 && (r.body[0] & 0x10) && m_kind == Kind::Worksheet)
                m_kind = Kind::DialogSheet;
            break;
        case rt::Protect:
            need(r, 2);
            m_protected = readU16(r.body) != 0;
            break;
        case kColInfo: {
            need(r, 8);
            // The last column is clamped to 255, so a range past the sheet's 256 columns stops at
            // its edge. The 32-bit counter lets c reach 256 and end the loop. When first exceeds
            // last, nothing is set. The format index is read at offset 6.
            const std::uint16_t last = std::min<std::uint16_t>(readU16(r.body + 2), 255);
            for (std::uint32_t c = readU16(r.body); c <= last; ++c)
                m_columnXf[static_cast<std::uint16_t>(c)] = readU16(r.body + 6);
            break;
        }
        case rt::Row:
            need(r, 16);
            // Maps the zero-based row to its ROW record, which implicitXf reads later.
            m_rows[readU16(r.body)] = r.offset;
            inTable(r, r.end());
            break;
        case rt::DbCell:
            m_hadDbCells = true;
            inTable(r, r.end());
            break;
        case rt::LabelSst: {
            need(r, 10);
            Cell c = cellAt(r, 0);
            c.xf = readU16(r.body + 4);
            c.kind = CellKind::SharedString;
            c.string = readU32(r.body + 6);
            // The index must fall inside the shared string table already read from the globals.
            if (c.string >= m_book.strings().size())
                damaged("a cell refers to a shared string that does not exist", r.offset);
            addCell(c);
            lastCell = key(c.row, c.column);
            inTable(r, r.end());
            break;
        }
        case rt::Label:
        case rt::RString: {
            need(r, 9);
            Cell c = cellAt(r, 0);
            c.xf = readU16(r.body + 4);
            c.kind = CellKind::InlineString;
            // Label text can run on into CONTINUE records. The table end then covers them all, and
            // reading starts at byte 6, past row, column and format: a character count, then a
            // flags byte whose bit 0 means 16-bit characters.
            auto pieces = continued(r);
            const std::uint32_t end = pieces.back().end();
            ContinuedReader in(std::move(pieces), 6, handler);
            const std::uint16_t count = in.u16();
            const bool wide = (in.u8() & 0x01) != 0;
            std::string text;
            in.chars(count, wide, text);
            // Inline text is kept in m_texts, and c.string indexes that list, not the shared
            // string table.
            c.string = static_cast<std::uint32_t>(m_texts.size());
            m_texts.push_back(std::move(text));
            addCell(c);
            lastCell = key(c.row, c.column);
            inTable(r, end);
            break;
        }
        case rt::Rk:
        case rt::Number:
        case rt::BoolErr:
        case rt::Blank: {
            // Minimum body sizes: row, column and format take 6 bytes for BLANK; RK adds 4 (10),
            // NUMBER adds an 8-byte double (14), and BOOLERR adds a value and an error flag (8).
            need(r, r.type == rt::Number    ? 14
                    : r.type == rt::Rk      ? 10
                    : r.type == rt::BoolErr ? 8
                                            : 6);
            Cell c = cellAt(r, 0);
            c.xf = readU16(r.body + 4);
            if (r.type == rt::Rk) {
                c.kind = CellKind::Number;
                c.number = rkValue(readU32(r.body + 6));
            } else if (r.type == rt::Number) {
                c.kind = CellKind::Number;
                c.number = readDouble(r.body + 6);
            } else if (r.type == rt::BoolErr) {
                c.kind = CellKind::BoolErr;
                c.boolErr = r.body[6];
                c.isError = r.body[7] != 0;
            }
            addCell(c);
            lastCell = key(c.row, c.column);
            inTable(r, r.end());
            break;
        }
        case rt::MulRk:
        case rt::MulBlank: {
            need(r, 6);
            const bool rk = r.type == rt::MulRk;
            const std::size_t width = rk ? 6 : 2;
            // The item count comes from the length: 6 bytes of row, first column and trailing last
            // column, then 6 bytes per item (format plus RK) or 2 (format only). A MULRK of length
            // 24 gives (24 - 6) / 6 = 3 cells.
            const std::size_t count = (r.length - 6) / width;
            const std::uint16_t row = readU16(r.body);
            const std::uint16_t first = readU16(r.body + 2);
            for (std::size_t k = 0; k < count; ++k) {
                Cell c;
                c.row = row;
                c.column = static_cast<std::uint16_t>(first + k);
                c.record = r.offset;
                // Marking the source keeps formulaAnchor from treating these cells as single
                // formula records.
                c.source = rk ? Source::MulRk : Source::MulBlank;
                const std::uint8_t* item = r.body + 4 + k * width;
                c.xf = readU16(item);
                if (rk) {
                    c.kind = CellKind::Number;
                    c.number = rkValue(readU32(item + 2));
                }
                addCell(c);
                lastCell = key(c.row, c.column);
            }
            inTable(r, r.end());
            break;
        }
        case rt::Formula: {
            need(r, kFormulaTokens);
            Cell c = cellAt(r, 0);
            c.xf = readU16(r.body + 4);
            c.kind = CellKind::Formula;
            std::uint32_t end = r.end();
            // When bytes 12-13 are 0xFFFF, the 8-byte result field holds a typed non-number: byte
            // 6 gives the type and byte 8 the boolean or error value. Otherwise the field is the
            // cached number.
            if (readU16(r.body + 12) == 0xFFFF) {
                switch (r.body[6]) {
                case 0:
                    c.result = Result::String;
                    break;
                case 1:
                    c.result = Result::Boolean;
                    c.boolErr = r.body[8];
                    break;
                case 2:
                    c.result = Result::Error;
                    c.boolErr = r.body[8];
                    break;
                default:
                    c.result = Result::Empty;
                }
            } else {
                c.number = readDouble(r.body + 6);
            }
            if (c.result == Result::String) {
                // The text follows in a STRING record, after any SHRFMLA,
                // ARRAY or TABLE that belongs to this cell; then the STRING is
                // kept as a record after them.
                bool anchoredBetween = false;
                while (cursor.peekType() == rt::ShrFmla || cursor.peekType() == rt::Array ||
                       cursor.peekType() == rt::Table) {
                    // These anchored records belong to this formula cell, not to lastCell. The
                    // span read for the cell then reaches past them.
                    const Record a = cursor.next();
                    need(a, 6);
                    m_anchored.push_back(Anchored{a.type, a.offset, 4u + a.length, readU16(a.body),
                                                  readU16(a.body + 2), a.body[4], a.body[5], c.row,
                                                  c.column, false});
                    end = a.end();
                    anchoredBetween = true;
                }
                std::string text;
                if (cursor.peekType() == rt::String) {
                    const auto pieces = continued(cursor.next());
                    const std::uint32_t stringEnd = pieces.back().end();
                    ContinuedReader in(pieces, 0, handler);
                    const std::uint16_t count = in.u16();
                    const bool wide = (in.u8() & 0x01) != 0;
                    in.chars(count, wide, text);
                    // recordBytes only picks up a STRING that directly follows the FORMULA. A
                    // STRING separated from it by anchored records is therefore kept as a stray
                    // keyed by this cell.
                    if (anchoredBetween)
                        m_strays.push_back({key(c.row, c.column), pieces.front().offset,
                                            stringEnd - pieces.front().offset});
                    end = stringEnd;
                } else {
                    // Without a STRING the result becomes None. An empty text is still stored so
                    // c.string stays a valid index into m_texts.
                    c.result = Result::None;
                }
                c.string = static_cast<std::uint32_t>(m_texts.size());
                m_texts.push_back(std::move(text));
            }
            addCell(c);
            lastCell = key(c.row, c.column);
            inTable(r, end);
            break;
        }
        case rt::ShrFmla:
        case rt::Array:
        case rt::Table: {
            need(r, 6);
            // An anchored record met on its own belongs to the last cell read. Its key splits into
            // the row (high bits) and the column (low 16 bits). Before any cell has been read, the
            // owner is row 0, column 0.
            const std::int64_t owner = lastCell < 0 ? 0 : lastCell;
            m_anchored.push_back(Anchored{r.type, r.offset, 4u + r.length, readU16(r.body),
                                          readU16(r.body + 2), r.body[4], r.body[5],
                                          static_cast<std::int32_t>(owner >> 16),
                                          static_cast<std::uint16_t>(owner & 0xFFFF), false});
            inTable(r, r.end());
            break;
        }
        default:
            // Any other record met once the table has begun waits in pending, keyed by the cell
            // before it.
            if (m_tableBegin != 0)
                pending.push_back({lastCell, r.offset, 4u + r.length});
        }
    }
}

// Returns the bytes of the cell's record and its CONTINUE records, plus, for a formula, a STRING
// directly after it with that STRING's own CONTINUEs. Each step reads the length from a record
// header that must fit inside the stream.
std::string_view BiffWorksheet::recordBytes(const Cell& cell) const
{
    const std::string_view stream = m_book.stream();
    const auto* data = reinterpret_cast<const std::uint8_t*>(stream.data());
    const std::uint16_t type = readU16(data + cell.record);
    std::uint32_t end = cell.record + 4u + readU16(data + cell.record + 2);
    auto take = [&](std::uint16_t wanted) {
        if (end + 4 <= stream.size() && readU16(data + end) == wanted) {
            end += 4u + readU16(data + end + 2);
            return true;
        }
        return false;
    };
    while (take(rt::Continue)) {
    }
    if (type == rt::Formula && take(rt::String))
        while (take(rt::Continue)) {
        }
    return stream.substr(cell.record, end - cell.record);
}

// Only appends; load restores key order after reading.
void BiffWorksheet::addCell(Cell cell)
{
    m_cells.push_back(cell);
}

// Binary search over the loaded cells first, then the map of cells written where no record
// existed. Returns null when neither holds the cell.
BiffWorksheet::Cell* BiffWorksheet::find(std::int32_t row, std::uint16_t column)
{
    const std::int64_t k = key(row, column);
    const auto it =
        std::lower_bound(m_cells.begin(), m_cells.end(), k, [](const Cell& c, std::int64_t value) {
            return key(c.row, c.column) < value;
        });
    if (it != m_cells.end() && it->row == row && it->column == column)
        return &*it;
    const auto added = m_added.find(k);
    return added != m_added.end() ? &added->second : nullptr;
}

// Returns the cells whose zero-based row lies in [first, last]. This relies on the key order
// putting the row before the column.
std::span<BiffWorksheet::Cell> BiffWorksheet::rowsOf(std::int32_t first, std::int32_t last)
{
    auto byRow = [](const Cell& c, std::int32_t row) { return c.row < row; };
    const auto from = std::lower_bound(m_cells.begin(), m_cells.end(), first, byRow);
    const auto to = std::lower_bound(from, m_cells.end(), last + 1, byRow);
    return {from, to};
}

// Counts only formulas not yet overwritten or frozen; cells in m_added never hold formulas.
bool BiffWorksheet::hasFormulas() const
{
    return std::any_of(m_cells.begin(), m_cells.end(), [](const Cell& c) {
        return c.kind == CellKind::Formula && c.edit == Edit::None;
    });
}

// Adds one per cell that points into the shared string table: unedited SST labels, written text,
// and frozen formulas with a text result. Written blanks and indices beyond counts are not
// counted.
void BiffWorksheet::countStringReferences(std::vector<std::uint32_t>& counts) const
{
    auto count = [&](const Cell& c) {
        const bool shared = (c.edit == Edit::None && c.kind == CellKind::SharedString) ||
                            c.edit == Edit::Written ||
                            (c.edit == Edit::Frozen && c.result == Result::String);
        if (shared && c.string < counts.size())
            ++counts[c.string];
    };
    for (const Cell& c : m_cells)
        count(c);
    for (const auto& [k, c] : m_added)
        count(c);
}

// Scans both cell sources and returns a 1-based rectangle ordered top, left, bottom, right. Cells
// at (0,0) and (4,2) give {1, 1, 5, 3}.
CellRect BiffWorksheet::usedRect()
{
    if (m_cells.empty() && m_added.empty())
        return {};
    std::int32_t top = kBiffRows, bottom = 0, left = kBiffColumns, right = 0;
    auto widen = [&](const Cell& c) {
        top = std::min<std::int32_t>(top, c.row);
        bottom = std::max<std::int32_t>(bottom, c.row);
        left = std::min<std::int32_t>(left, c.column);
        right = std::max<std::int32_t>(right, c.column);
    };
    for (const Cell& c : m_cells)
        widen(c);
    for (const auto& [k, c] : m_added)
        widen(c);
    return {top + 1, left + 1, bottom + 1, right + 1};
}

// Formats a formula's cached result with the cell's format. A frozen string result was moved into
// the shared string table by freezeBlockAround; others are still in m_texts.
void BiffWorksheet::appendResult(const Cell& c, std::string& out) const
{
    switch (c.result) {
    case Result::Number:
        m_book.numberFormat(c.xf).format(c.number, m_book.dateSystem(), out);
        return;
    case Result::String: {
        const std::string& text =
            c.edit == Edit::Frozen ? m_book.strings().text(c.string) : m_texts[c.string];
        out += m_book.numberFormat(c.xf).formatText(text);
        return;
    }
    case Result::Boolean:
        out += c.boolErr ? "TRUE" : "FALSE";
        return;
    case Result::Error:
        out += errorText(c.boolErr);
        return;
    case Result::Empty:
    case Result::None:
        return;
    }
}

// An edit takes precedence over what the record held; only unedited cells fall through to their
// record kind.
void BiffWorksheet::appendText(const Cell& c, std::string& out) const
{
    switch (c.edit) {
    case Edit::Written:
        out += m_book.numberFormat(c.xf).formatText(m_book.strings().text(c.string));
        return;
    case Edit::WrittenBlank:
        return;
    case Edit::Frozen:
        appendResult(c, out);
        return;
    case Edit::None:
        break;
    }
    switch (c.kind) {
    case CellKind::Blank:
        return;
    case CellKind::Number:
        m_book.numberFormat(c.xf).format(c.number, m_book.dateSystem(), out);
        return;
    case CellKind::SharedString:
        out += m_book.numberFormat(c.xf).formatText(m_book.strings().text(c.string));
        return;
    case CellKind::InlineString:
        out += m_book.numberFormat(c.xf).formatText(m_texts[c.string]);
        return;
    case CellKind::BoolErr:
        out += c.isError ? errorText(c.boolErr) : (c.boolErr ? "TRUE" : "FALSE");
        return;
    case CellKind::Formula:
        // A formula shows its calculated result where the cached one does not stand.
        if (const auto value = m_book.calculation().displayedValue(
                tab(), m_book.calculationSource().sourceCell(*this, c))) {
            appendValue(*value, c.xf, out);
            return;
        }
        appendResult(c, out);
        return;
    }
}

// Formats a value from the calculation engine with the given cell format; types not listed add
// nothing.
void BiffWorksheet::appendValue(const formula::Value& value, std::uint16_t xf,
                                std::string& out) const
{
    switch (value.type()) {
    case formula::Value::Type::Number:
        m_book.numberFormat(xf).format(value.asNumber(), m_book.dateSystem(), out);
        return;
    case formula::Value::Type::Text:
        // An empty text shows nothing, padded format or not, as a cached one does.
        if (!value.asText().empty())
            out += m_book.numberFormat(xf).formatText(value.asText());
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

// Takes 1-based references. A cell outside the sheet or without data gives an empty string rather
// than an error, unlike setValue.
std::string BiffWorksheet::text(CellRef cell)
{
    if (cell.row < 1 || cell.row > kBiffRows || cell.column < 1 || cell.column > kBiffColumns)
        return {};
    std::string out;
    if (const Cell* c = find(cell.row - 1, static_cast<std::uint16_t>(cell.column - 1)))
        appendText(*c, out);
    return out;
}

// Visits cells in key order from the first row of rect, stopping after its last row, and skips
// columns outside it. The merge and the lower_bound both need addedKeys to come out ascending.
// When the visitor returns a value, it is stored into that cell.
void BiffWorksheet::forEachNonEmptyCell(const CellRect& rect, const CellVisitor& visit)
{
    // Written cells that had no record come from m_added; merge both in order.
    std::vector<std::int64_t> addedKeys;
    for (const auto& [k, c] : m_added)
        addedKeys.push_back(k);
    const std::int64_t from = key(rect.firstRow - 1, 0);
    auto it = std::lower_bound(
        m_cells.begin(), m_cells.end(), from,
        [](const Cell& c, std::int64_t value) { return key(c.row, c.column) < value; });
    auto added = std::lower_bound(addedKeys.begin(), addedKeys.end(), from);
    std::string text;
    for (;;) {
        const bool haveCell = it != m_cells.end();
        const bool haveAdded = added != addedKeys.end();
        if (!haveCell && !haveAdded)
            break;
        Cell* c;
        if (haveCell && (!haveAdded || key(it->row, it->column) < *added)) {
            c = &*it++;
        } else {
            c = &m_added.at(*added++);
        }
        // Both sources run in key order, so the first cell past the last row ends the walk.
        if (c->row + 1 > rect.lastRow)
            break;
        if (c->column + 1 < rect.firstColumn || c->column + 1 > rect.lastColumn)
            continue;
        text.clear();
        appendText(*c, text);
        // Cells that display nothing, including written blanks, are never passed to the visitor.
        if (text.empty())
            continue;
        const CellRef at{c->row + 1, c->column + 1};
        if (auto value = visit(at, text))
            store(c, at, *value);
    }
}

// Picks the format a new cell takes. A ROW record with flag 0x80 supplies the format in the low 12
// bits of its word at offset 14; otherwise the column's COLINFO format applies; otherwise format
// 15. The row body starts 4 bytes past the record offset.
std::uint16_t BiffWorksheet::implicitXf(std::int32_t row, std::uint16_t column) const
{
    const std::string_view stream = m_book.stream();
    if (const auto r = m_rows.find(row); r != m_rows.end()) {
        const auto* body = reinterpret_cast<const std::uint8_t*>(stream.data()) + r->second + 4;
        if (body[12] & 0x80) // fGhostDirty: the row has its own format
            return readU16(body + 14) & 0x0FFF;
    }
    if (const auto c = m_columnXf.find(column); c != m_columnXf.end())
        return c->second;
    return 15; // the default cell format
}

// For a single FORMULA record whose token stream has at least 5 bytes and begins with PtgExp or
// PtgTbl, reports that token and the anchor's row and column. The word just before kFormulaTokens
// is the token length, and body - 2 is the record length.
bool BiffWorksheet::formulaAnchor(const Cell& c, std::uint8_t& ptg, std::int32_t& row,
                                  std::uint16_t& column) const
{
    if (c.kind != CellKind::Formula || c.source != Source::Single)
        return false;
    const auto* body = reinterpret_cast<const std::uint8_t*>(m_book.stream().data()) + c.record + 4;
    const std::uint16_t length = readU16(body - 2);
    if (length < kFormulaTokens + 5 || readU16(body + kFormulaTokens - 2) < 5)
        return false;
    ptg = body[kFormulaTokens];
    if (ptg != kPtgExp && ptg != kPtgTbl)
        return false;
    row = readU16(body + kFormulaTokens + 1);
    column = readU16(body + kFormulaTokens + 3);
    return true;
}

// Finds the first ARRAY or TABLE record not yet dropped that is owned by this cell's anchor. It
// drops that record and freezes every unedited cell in its range that points to the same anchor.
// When no record matches, nothing changes.
void BiffWorksheet::freezeBlockAround(const Cell& cell)
{
    std::uint8_t ptg = 0;
    std::int32_t row = 0;
    std::uint16_t column = 0;
    if (!formulaAnchor(cell, ptg, row, column))
        return;
    // PtgTbl pairs with TABLE and PtgExp with ARRAY; shared formulas are never frozen here.
    const std::uint16_t wanted = ptg == kPtgTbl ? rt::Table : rt::Array;
    for (Anchored& a : m_anchored) {
        if (a.dropped || a.type != wanted || a.ownerRow != row || a.ownerColumn != column)
            continue;
        // An array or data table cannot lose one cell: all of its cells keep
        // their last results as plain values.
        a.dropped = true;
        // rowsOf narrows the scan to the block's rows; the check below filters by column.
        for (Cell& c : rowsOf(a.firstRow, a.lastRow)) {
            if (c.row < a.firstRow || c.row > a.lastRow || c.column < a.firstColumn ||
                c.column > a.lastColumn || c.edit != Edit::None)
                continue;
            std::uint8_t p = 0;
            std::int32_t r = 0;
            std::uint16_t k = 0;
            if (!formulaAnchor(c, p, r, k) || p != ptg || r != row || k != column)
                continue;
            c.edit = Edit::Frozen;
            // A frozen text result moves into the shared string table because appendResult reads
            // frozen strings from there.
            if (c.result == Result::String)
                c.string = m_book.strings().add(m_texts[c.string]);
        }
        m_changed = true;
        return;
    }
}

// An empty value turns the cell into a written blank; any other value becomes a shared string.
void BiffWorksheet::storeString(Cell& cell, std::string_view value)
{
    if (value.empty()) {
        cell.edit = Edit::WrittenBlank;
    } else {
        cell.edit = Edit::Written;
        cell.string = m_book.strings().add(value);
    }
    m_changed = true;
}

// Rejects references outside 1..65536 rows and 1..256 columns before looking up the zero-based
// cell.
void BiffWorksheet::setValue(CellRef at, std::string_view value)
{
    if (at.row < 1 || at.row > kBiffRows || at.column < 1 || at.column > kBiffColumns)
        throw SpreadsheetError(SpreadsheetError::Kind::BadReference, m_book.path().string(),
                               "The cell at row " + std::to_string(at.row) + ", column " +
                                   std::to_string(at.column) +
                                   " lies outside the 65,536 rows and 256 columns of an Excel "
                                   "97-2003 sheet.",
                               m_name);
    store(find(at.row - 1, static_cast<std::uint16_t>(at.column - 1)), at, value);
}

// Checks length and protection, creates a cell for a new non-empty value, and freezes the
// surrounding array or data table when an unedited formula is overwritten. It then records the
// text and marks dependent cells for recalculation.
void BiffWorksheet::store(Cell* cell, CellRef at, std::string_view value)
{
    // UTF-8 never takes fewer bytes than UTF-16 takes units.
    if (value.size() > kMaxCellText && utf16(value).size() > kMaxCellText)
        throw SpreadsheetError(SpreadsheetError::Kind::Unwritable, m_book.path().string(),
                               "The text for cell " + toA1(at) + " on sheet '" + m_name +
                                   "' is longer than the 32,767 characters a cell can hold.",
                               m_name);
    const std::int32_t row = at.row - 1;
    const auto column = static_cast<std::uint16_t>(at.column - 1);
    // An existing cell keeps its own format; a new cell's implicit format decides whether
    // protection blocks the write.
    const std::uint16_t xf = cell ? cell->xf : implicitXf(row, column);
    if (m_protected && m_book.locksCells(xf))
        throw SpreadsheetError(SpreadsheetError::Kind::ProtectedCell, m_book.path().string(),
                               "The cell " + toA1(at) + " on sheet '" + m_name +
                                   "' is locked on a protected sheet and cannot be changed.",
                               m_name);
    if (!cell) {
        // Writing empty text where no record exists leaves nothing to add.
        if (value.empty())
            return;
        Cell added;
        added.row = static_cast<std::uint16_t>(row);
        added.column = column;
        added.xf = xf;
        cell = &m_added.emplace(key(row, column), added).first->second;
    } else if (cell->edit == Edit::None && cell->kind == CellKind::Formula) {
        freezeBlockAround(*cell);
    }
    storeString(*cell, value);
    // What reads this cell, directly or through other formulas, is
    // calculated again when next read.
    m_book.calculation().cellWritten(tab(), at);
}

} // namespace phonalyx::spreadsheet::xls

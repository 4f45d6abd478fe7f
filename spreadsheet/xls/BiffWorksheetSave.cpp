// The save of one sheet's substream: copied whole when nothing in it changed,
// otherwise its cell table is rebuilt row block by row block, with the INDEX
// and DBCELL offsets that let readers find the rows.

#include "BiffErrors.h"
#include "BiffWorkbook.h"
#include "BiffWorksheet.h"
#include "XlsCalculationSource.h"
#include "spreadsheet/formula/WorkbookCalculation.h"

#include <algorithm>
#include <cstring>

namespace phonalyx::spreadsheet::xls {
namespace {

// Rows are grouped in blocks of 32 starting at multiples of 32, each closed by a DBCELL when the
// sheet is indexed; row 70 lies in the block of rows 64..95.
constexpr std::int32_t kRowsPerBlock = 32;

// A pointer into `out` is valid only until the next append that reallocates, so callers take it
// after appending.
std::uint8_t* bytesAt(std::string& out, std::size_t at)
{
    return reinterpret_cast<std::uint8_t*>(out.data()) + at;
}

// Builds a cell record: a 4-byte header, then row, column and xf, then `extra` zero bytes for the
// caller to fill. A NUMBER with extra 8 is 18 bytes long with length field 14.
std::string cellRecord(std::uint16_t type, std::int32_t row, std::uint16_t column, std::uint16_t xf,
                       std::size_t extra)
{
    std::string out(4 + 6 + extra, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    writeU16(p, type);
    writeU16(p + 2, static_cast<std::uint16_t>(6 + extra));
    writeU16(p + 4, static_cast<std::uint16_t>(row));
    writeU16(p + 6, column);
    writeU16(p + 8, xf);
    return out;
}

// Writes `value` as a FORMULA record's cached result (the 8 bytes at
// `result`); a text result's characters go in a STRING record, appended to
// `strings` with CONTINUE records where it does not fit one.
void storeResult(std::uint8_t* result, const formula::Value& value, std::string& strings)
{
    // A non-numeric result puts its kind in byte 0 (0 text, 1 boolean, 2 error, 3 empty text) and
    // its value in byte 2. The 0xFFFF in the last two bytes marks the 8 bytes as not a double.
    auto special = [&](std::uint8_t type, std::uint8_t data) {
        std::memset(result, 0, 8);
        result[0] = type;
        result[2] = data;
        writeU16(result + 6, 0xFFFF);
    };
    switch (value.type()) {
    case formula::Value::Type::Text: {
        // An empty text needs no STRING record.
        if (value.asText().empty()) {
            special(3, 0);
            return;
        }
        special(0, 0);
        // If any UTF-16 unit is above 0xFF, the whole string is stored at 2 bytes a unit;
        // otherwise it is stored at 1 byte a unit.
        const std::u16string units = utf16(value.asText());
        const bool wide =
            std::any_of(units.begin(), units.end(), [](char16_t u) { return u > 0xFF; });
        const std::size_t width = wide ? 2 : 1;
        // 8224 is the largest record body. The STRING body starts with the unit count (low byte
        // first) and the width flag. For 9000 narrow units, the STRING holds 3 + 8221 bytes, then
        // a CONTINUE of 1 + 779.
        constexpr std::size_t kMaxBody = 8224;
        std::string body;
        body += static_cast<char>(units.size() & 0xFF);
        body += static_cast<char>(units.size() >> 8);
        body += static_cast<char>(wide ? 1 : 0);
        std::uint16_t type = rt::String;
        for (const char16_t unit : units) {
            if (body.size() + width > kMaxBody) {
                appendRecord(strings, type, body);
                type = rt::Continue;
                // Each CONTINUE starts again with the width flag byte.
                body.assign(1, static_cast<char>(wide ? 1 : 0));
            }
            body += static_cast<char>(unit & 0xFF);
            if (wide)
                body += static_cast<char>(unit >> 8);
        }
        appendRecord(strings, type, body);
        return;
    }
    case formula::Value::Type::Boolean:
        special(1, value.asBoolean() ? 1 : 0);
        return;
    case formula::Value::Type::Error:
        special(2, byteOfError(value.asError()));
        return;
    // The raw bits of the double fill all 8 bytes.
    case formula::Value::Type::Number: {
        const double number = value.asNumber();
        std::uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        writeU64(result, bits);
        return;
    }
    // Any other value type is written as the number 0.
    default: // a blank shows as 0
        std::memset(result, 0, 8);
        return;
    }
}

} // namespace

// An unchanged sheet is copied byte for byte. Only its INDEX is patched, because it holds absolute
// stream positions.
void BiffWorksheet::write(std::string& out, std::uint32_t at)
{
    const std::string_view stream = m_book.stream();
    if (!m_changed) {
        const std::size_t start = out.size();
        out.append(stream.substr(m_bof, m_end - m_bof));
        if (m_index) {
            // The INDEX holds stream positions; the sheet moved as a whole.
            const std::uint32_t delta = at - m_bof;
            // m_index - m_bof locates the INDEX inside the copy; +4 skips its header, whose length
            // field sits just before the body.
            std::uint8_t* body = bytesAt(out, start + (m_index - m_bof) + 4);
            const std::uint16_t length = readU16(body - 2);
            // A zero means "none" and stays zero.
            auto shift = [&](std::uint8_t* field) {
                if (const std::uint32_t value = readU32(field))
                    writeU32(field, value + delta);
            };
            // Body offset 12 holds the DEFCOLWIDTH position, and from offset 16 on come 4-byte
            // DBCELL positions.
            if (length >= 16) {
                shift(body + 12);
                for (std::size_t k = 16; k + 4 <= length; k += 4)
                    shift(body + k);
            }
        }
        return;
    }
    // Must run before the rebuild: writeCell reads m_newAnchor, and writeFormulaBlocks reads
    // `dropped` and m_moved.
    prepareFormulasForSave();
    writeRebuilt(out, at);
}

// Starts from empty maps and resets every `dropped` flag, so each save recomputes them from the
// current edits.
void BiffWorksheet::prepareFormulasForSave()
{
    m_newAnchor.clear();
    m_moved.clear();
    for (std::size_t i = 0; i < m_anchored.size(); ++i) {
        Anchored& shared = m_anchored[i];
        if (shared.type != rt::ShrFmla)
            continue;
        shared.dropped = false;
        const Cell* master = find(shared.ownerRow, shared.ownerColumn);
        // A SHRFMLA whose owner is still an unedited formula is written as it was.
        if (master && master->kind == CellKind::Formula && master->edit == Edit::None)
            continue;
        // The first cell no longer holds the formula: the cells that still
        // use it are grouped under new first cells, each the top-left of its
        // group, and each group gets its own copy of the shared formula.
        shared.dropped = true;
        std::vector<Cell*> users;
        // Collects the unedited cells in the formula's range whose PtgExp still points at the old
        // owner.
        for (Cell& c : rowsOf(shared.firstRow, shared.lastRow)) {
            if (c.row < shared.firstRow || c.row > shared.lastRow ||
                c.column < shared.firstColumn || c.column > shared.lastColumn ||
                c.edit != Edit::None)
                continue;
            std::uint8_t ptg = 0;
            std::int32_t row = 0;
            std::uint16_t column = 0;
            if (formulaAnchor(c, ptg, row, column) && ptg == kPtgExp && row == shared.ownerRow &&
                column == shared.ownerColumn)
                users.push_back(&c);
        }
        // Users come in row, column order. Each ungrouped user starts a group that takes every
        // later ungrouped user at or below and right of it. For users B2, C2 and B3, the group is
        // B2:C3 with 3 uses. For users C2 and B3, B3 lies left of C2, so it starts a second group.
        std::vector<bool> grouped(users.size(), false);
        for (std::size_t u = 0; u < users.size(); ++u) {
            if (grouped[u])
                continue;
            const Cell& first = *users[u];
            MovedShared moved{i, first.row, first.row, first.column, first.column, 0};
            for (std::size_t v = u; v < users.size(); ++v) {
                const Cell& c = *users[v];
                if (grouped[v] || c.row < first.row || c.column < first.column)
                    continue;
                grouped[v] = true;
                moved.lastRow = std::max<std::int32_t>(moved.lastRow, c.row);
                moved.lastColumn = std::max(moved.lastColumn, c.column);
                ++moved.uses;
                // The group's first cell maps to itself too, so writeCell rewrites every user's
                // PtgExp, that cell's included.
                m_newAnchor[key(c.row, c.column)] = key(first.row, first.column);
            }
            // Keyed by the new first cell, so the copy is written right after it.
            m_moved.emplace(key(first.row, first.column), moved);
        }
    }
}

// Writes the SHRFMLA, ARRAY and TABLE records that followed this cell, except dropped ones. It
// then writes a copy of a dropped shared formula for each group this cell starts, with the range
// patched (rows 16-bit, columns 8-bit) and the use count at body offset 7. That count is capped at
// 255 because it is one byte.
void BiffWorksheet::writeFormulaBlocks(std::string& out, const Cell& cell) const
{
    const std::string_view stream = m_book.stream();
    const std::int64_t here = key(cell.row, cell.column);
    {
        const auto [first, last] = m_anchoredAt.equal_range(here);
        for (auto it = first; it != last; ++it) {
            const Anchored& a = m_anchored[it->second];
            if (!a.dropped)
                out.append(stream.substr(a.record, a.length));
        }
        const auto [from, to] = m_moved.equal_range(here);
        for (auto it = from; it != to; ++it) {
            const MovedShared& moved = it->second;
            const Anchored& a = m_anchored[moved.anchored];
            const std::size_t start = out.size();
            out.append(stream.substr(a.record, a.length));
            std::uint8_t* body = bytesAt(out, start + 4);
            writeU16(body, static_cast<std::uint16_t>(moved.firstRow));
            writeU16(body + 2, static_cast<std::uint16_t>(moved.lastRow));
            body[4] = static_cast<std::uint8_t>(moved.firstColumn);
            body[5] = static_cast<std::uint8_t>(moved.lastColumn);
            body[7] = static_cast<std::uint8_t>(std::min<std::uint32_t>(moved.uses, 255));
        }
    }
}

// Writes the other records that followed this cell. A STRING record is kept only for a kept
// formula without a fresh result; otherwise the cell has no text result or writeCell already wrote
// a new STRING.
void BiffWorksheet::writeAttached(std::string& out, const Cell& cell, bool freshResult) const
{
    const std::string_view stream = m_book.stream();
    const bool keepsFormula =
        cell.kind == CellKind::Formula && cell.edit == Edit::None && !freshResult;
    const auto [first, last] = m_straysAt.equal_range(key(cell.row, cell.column));
    for (auto it = first; it != last; ++it) {
        const Stray& s = m_strays[it->second];
        // A cached formula text goes with its formula, or with its old result.
        if (!keepsFormula &&
            readU16(reinterpret_cast<const std::uint8_t*>(stream.data()) + s.record) == rt::String)
            continue;
        out.append(stream.substr(s.record, s.length));
    }
}

// It returns true only when a fresh calculated result was stored, which tells writeAttached to
// drop the old STRING.
bool BiffWorksheet::writeCell(std::string& out, const Cell& c,
                              const std::vector<std::uint32_t>& brokenMulti)
{
    const std::string_view stream = m_book.stream();
    auto labelSst = [&](std::uint32_t string) {
        std::string r = cellRecord(rt::LabelSst, c.row, c.column, c.xf, 4);
        writeU32(bytesAt(r, 10), string);
        out += r;
    };
    auto number = [&](double value) {
        std::string r = cellRecord(rt::Number, c.row, c.column, c.xf, 8);
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        writeU64(bytesAt(r, 10), bits);
        out += r;
    };
    auto boolErr = [&](std::uint8_t value, bool error) {
        std::string r = cellRecord(rt::BoolErr, c.row, c.column, c.xf, 2);
        r[10] = static_cast<char>(value);
        r[11] = error ? 1 : 0;
        out += r;
    };
    auto blank = [&] { out += cellRecord(rt::Blank, c.row, c.column, c.xf, 0); };

    // A written cell becomes LABELSST with c.string as its index, or BLANK. A frozen formula
    // becomes a plain cell holding its cached result.
    switch (c.edit) {
    case Edit::Written:
        labelSst(c.string);
        return false;
    case Edit::WrittenBlank:
        blank();
        return false;
    case Edit::Frozen:
        switch (c.result) {
        case Result::Number:
            number(c.number);
            return false;
        case Result::String:
            labelSst(c.string);
            return false;
        case Result::Boolean:
            boolErr(c.boolErr, false);
            return false;
        case Result::Error:
            boolErr(c.boolErr, true);
            return false;
        case Result::Empty:
        case Result::None:
            blank();
            return false;
        }
        return false;
    case Edit::None:
        break;
    }
    // A MULRK or MULBLANK covers several cells. If any of them was edited, each unedited cell is
    // written on its own. Otherwise the record is copied once, at the cell whose column matches
    // the record's first column at body offset 2.
    if (c.source != Source::Single) {
        if (std::binary_search(brokenMulti.begin(), brokenMulti.end(), c.record)) {
            if (c.source == Source::MulRk)
                number(c.number);
            else
                blank();
        } else if (readU16(reinterpret_cast<const std::uint8_t*>(stream.data()) + c.record + 6) ==
                   c.column) {
            out.append(recordBytes(c)); // the record, once, at its first cell
        }
        return false;
    }
    // A formula's shared, array or table record comes between it and the
    // STRING record of its cached text.
    const std::string_view bytes = recordBytes(c);
    // Only the cell record itself (4 + its length) goes first; the STRING and CONTINUE records in
    // `bytes` come after the formula blocks.
    const std::size_t recordEnd =
        4u + readU16(reinterpret_cast<const std::uint8_t*>(stream.data()) + c.record + 2);
    const std::size_t start = out.size();
    out.append(bytes.substr(0, recordEnd));
    // The PtgExp's row and column follow its one-byte ptg. The key splits back into them: key
    // 327682 gives row 5 and column 2.
    if (const auto moved = m_newAnchor.find(key(c.row, c.column)); moved != m_newAnchor.end()) {
        std::uint8_t* token = bytesAt(out, start + 4 + kFormulaTokens);
        writeU16(token + 1, static_cast<std::uint16_t>(moved->second >> 16));
        writeU16(token + 3, static_cast<std::uint16_t>(moved->second & 0xFFFF));
    }
    // A kept formula stores its fresh result for programs that read cached
    // results; the STRING record of a text result follows its blocks.
    std::optional<formula::Value> fresh;
    // The cached result sits at body offset 6, after row, column and xf. Without a fresh value,
    // the old 8 bytes stay.
    if (c.kind == CellKind::Formula)
        fresh = m_book.calculation().resultToStore(tab(),
                                                   m_book.calculationSource().sourceCell(*this, c));
    std::string strings;
    if (fresh)
        storeResult(bytesAt(out, start + 4 + 6), *fresh, strings);
    else if (c.kind == CellKind::Formula && c.result == Result::None)
        // A text result without its STRING record: readers expect one, so
        // the cell stores an empty text until it is calculated again.
        storeResult(bytesAt(out, start + 4 + 6), formula::Value::text(std::string()), strings);
    if (c.kind == CellKind::Formula)
        writeFormulaBlocks(out, c);
    // The old STRING and CONTINUE records still match the untouched cached result.
    if (!fresh) {
        out.append(bytes.substr(recordEnd));
        return false;
    }
    // Holds the new STRING for a text result, or nothing.
    out += strings;
    return true;
}

void BiffWorksheet::writeRebuilt(std::string& out, std::uint32_t at)
{
    const std::string_view stream = m_book.stream();
    const std::size_t base = out.size();
    // `out` may already hold earlier sheets, so stream positions count from `at` plus what this
    // sheet has written.
    auto position = [&] { return at + static_cast<std::uint32_t>(out.size() - base); };

    // Every cell in order, the original ones and those written where none
    // was, walked without a copy: a sheet may hold a million.
    std::size_t nextStored = 0;
    auto nextAdded = m_added.begin();
    // Merges the sorted m_cells with the key-ordered m_added, taking the smaller key and the
    // stored cell on a tie.
    auto peek = [&]() -> const Cell* {
        const Cell* stored = nextStored < m_cells.size() ? &m_cells[nextStored] : nullptr;
        if (nextAdded == m_added.end())
            return stored;
        if (!stored || nextAdded->first < key(stored->row, stored->column))
            return &nextAdded->second;
        return stored;
    };
    // The pointer tells which of the two sequences the cell came from.
    auto advance = [&](const Cell* c) {
        if (nextAdded != m_added.end() && c == &nextAdded->second)
            ++nextAdded;
        else
            ++nextStored;
    };
    std::int32_t firstCellRow = -1, lastCellRow = -1;
    if (const Cell* first = peek()) {
        firstCellRow = first->row;
        // Both sequences are sorted, so their last elements hold the highest rows.
        lastCellRow = std::max<std::int32_t>(m_cells.empty() ? 0 : m_cells.back().row,
                                             m_added.empty() ? 0 : m_added.rbegin()->second.row);
    }
    // MULRK and MULBLANK records with a written cell are written cell by cell.
    std::vector<std::uint32_t> brokenMulti;
    for (const Cell& c : m_cells)
        if (c.source != Source::Single && c.edit != Edit::None)
            brokenMulti.push_back(c.record);
    // Sorted and unique so writeCell can binary_search it.
    std::sort(brokenMulti.begin(), brokenMulti.end());
    brokenMulti.erase(std::unique(brokenMulti.begin(), brokenMulti.end()), brokenMulti.end());

    // Rows that have a ROW record, or that need one for a new cell.
    std::map<std::int32_t, std::string> rowRecords;
    for (const auto& [row, offset] : m_rows)
        rowRecords[row] = std::string(stream.substr(offset, 20));
    for (const auto& [k, c] : m_added) {
        // A row gaining its first record gets a new default one. Each added cell widens the row's
        // column span [first, last + 1): a cell at column 3 in a span 5..8 makes it 3..8.
        auto [it, inserted] = rowRecords.try_emplace(c.row, std::string(20, '\0'));
        std::uint8_t* r = bytesAt(it->second, 0);
        if (inserted) {
            writeU16(r, rt::Row);
            writeU16(r + 2, 16);
            writeU16(r + 4, static_cast<std::uint16_t>(c.row));
            writeU16(r + 6, c.column);
            writeU16(r + 8, static_cast<std::uint16_t>(c.column + 1));
            writeU16(r + 10, 0x00FF); // the default height
            r[17] = 0x01;
            writeU16(r + 18, 0x000F);
        }
        writeU16(r + 6, std::min<std::uint16_t>(readU16(r + 6), c.column));
        writeU16(r + 8,
                 std::max<std::uint16_t>(readU16(r + 8), static_cast<std::uint16_t>(c.column + 1)));
    }

    std::int32_t firstRow = -1, lastRow = -1;
    if (!rowRecords.empty()) {
        firstRow = rowRecords.begin()->first;
        lastRow = rowRecords.rbegin()->first;
    }
    // The row range covers both ROW records and cells.
    if (firstCellRow >= 0) {
        firstRow = firstRow < 0 ? firstCellRow : std::min(firstRow, firstCellRow);
        lastRow = std::max(lastRow, lastCellRow);
    }
    // DBCELLs and INDEX entries are written only if the sheet had an INDEX or DBCELLs.
    const bool indexed = m_index != 0 || m_hadDbCells;
    // For rows 10..70 this gives 70/32 - 10/32 + 1 = 3 blocks: 0..31, 32..63 and 64..95.
    const std::size_t blocks =
        firstRow < 0
            ? 0
            : static_cast<std::size_t>(lastRow / kRowsPerBlock - firstRow / kRowsPerBlock + 1);

    // The records before the cell table, with a new INDEX and a widened DIMENSIONS.
    std::size_t indexAt = 0;
    std::uint32_t defColWidthAt = 0;
    {
        // Copies the records before the cell table and remembers where DEFCOLWIDTH lands. The
        // INDEX is replaced by a zeroed body of 16 + 4 bytes per block, filled in at the end when
        // positions are known.
        RecordCursor cursor(stream, m_bof, m_book.damagedHandler());
        while (cursor.position() < m_tableBegin) {
            const Record r = cursor.next();
            if (r.offset == m_defColWidth)
                defColWidthAt = position();
            if (r.offset == m_index && m_index) {
                indexAt = out.size();
                std::string body(16 + 4 * blocks, '\0');
                appendRecord(out, rt::Index, body);
                continue;
            }
            const std::size_t start = out.size();
            out.append(stream.substr(r.offset, 4u + r.length));
            // DIMENSIONS is widened to cover the added cells; zero end row and end column count as
            // an empty sheet. Adding row 14 to a sheet ending at row 10 raises rwMac to 15.
            if (r.offset == m_dimensions && m_dimensions && firstRow >= 0) {
                std::uint8_t* d = bytesAt(out, start + 4);
                std::uint32_t rwMic = readU32(d), rwMac = readU32(d + 4);
                std::uint16_t colMic = readU16(d + 8), colMac = readU16(d + 10);
                const bool empty = rwMac == 0 && colMac == 0;
                for (const auto& [k, c] : m_added) {
                    rwMic = empty ? c.row : std::min<std::uint32_t>(rwMic, c.row);
                    rwMac = std::max<std::uint32_t>(rwMac, c.row + 1u);
                    colMic = empty ? c.column : std::min(colMic, c.column);
                    colMac =
                        std::max<std::uint16_t>(colMac, static_cast<std::uint16_t>(c.column + 1));
                }
                writeU32(d, rwMic);
                writeU32(d + 4, rwMac);
                writeU16(d + 8, colMic);
                writeU16(d + 10, colMac);
            }
        }
    }

    // Records that sat inside the cell table before the first cell.
    for (const Stray& s : m_strays)
        if (s.after < 0)
            out.append(stream.substr(s.record, s.length));

    std::vector<std::uint32_t> dbCells;
    auto rowIt = rowRecords.begin();
    // Each block is its ROW records, then its cells in order, then a DBCELL.
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::int32_t blockFirst =
            (firstRow / kRowsPerBlock + static_cast<std::int32_t>(b)) * kRowsPerBlock;
        const std::int32_t blockEnd = blockFirst + kRowsPerBlock;
        const std::uint32_t blockStart = position();
        std::vector<std::int32_t> rowsWithRecord;
        // rowIt carries over between blocks, so each ROW record is written once.
        for (; rowIt != rowRecords.end() && rowIt->first < blockEnd; ++rowIt) {
            out += rowIt->second;
            rowsWithRecord.push_back(rowIt->first);
        }
        // Where each ROW-recorded row's cells begin.
        std::vector<std::uint32_t> rowCellStart;
        std::size_t recorded = 0;
        for (const Cell* c = peek(); c && c->row < blockEnd; c = peek()) {
            const std::int32_t row = c->row;
            // Each ROW-recorded row up to this cell's row gets the current position as its cell
            // start, so a row without cells gets an empty run.
            while (recorded < rowsWithRecord.size() && rowsWithRecord[recorded] <= row) {
                rowCellStart.push_back(position());
                ++recorded;
            }
            for (; c && c->row == row; c = peek()) {
                const bool fresh = writeCell(out, *c, brokenMulti);
                writeAttached(out, *c, fresh);
                advance(c);
            }
        }
        while (recorded++ < rowsWithRecord.size())
            rowCellStart.push_back(position());
        if (!indexed)
            continue;
        // The DBCELL gives the distance back to the block's first ROW record, then each row's cell
        // start relative to the one before. The first is counted from blockStart + 20, where the
        // first ROW record ends. With ROW records at 1000 and 1020, cells at 1040 and 1100, and
        // the DBCELL at 1150, the body holds 150, 0 and 60.
        const std::uint32_t dbCellAt = position();
        dbCells.push_back(dbCellAt);
        std::string body(4 + 2 * rowCellStart.size(), '\0');
        std::uint8_t* d = bytesAt(body, 0);
        writeU32(d, rowsWithRecord.empty() ? 0 : dbCellAt - blockStart);
        for (std::size_t k = 0; k < rowCellStart.size(); ++k) {
            const std::uint32_t from = k == 0 ? blockStart + 20 : rowCellStart[k - 1];
            writeU16(d + 4 + 2 * k, static_cast<std::uint16_t>(rowCellStart[k] - from));
        }
        appendRecord(out, rt::DbCell, body);
    }

    // The rest of the substream as it was.
    out.append(stream.substr(m_tableEnd, m_end - m_tableEnd));

    // Fills in the INDEX: the first row, the last row + 1, the DEFCOLWIDTH position (0 when
    // absent) and each DBCELL position.
    if (indexAt) {
        std::uint8_t* body = bytesAt(out, indexAt + 4);
        writeU32(body + 4, firstRow < 0 ? 0 : static_cast<std::uint32_t>(firstRow));
        writeU32(body + 8, firstRow < 0 ? 0 : static_cast<std::uint32_t>(lastRow + 1));
        writeU32(body + 12, defColWidthAt);
        for (std::size_t k = 0; k < dbCells.size() && k < blocks; ++k)
            writeU32(body + 16 + 4 * k, dbCells[k]);
    }
}

} // namespace phonalyx::spreadsheet::xls

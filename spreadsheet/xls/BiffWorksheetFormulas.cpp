// The formulas of a sheet read back as text: a cell's own tokens, or those of
// the shared or array formula its one PtgExp token points to.

#include "BiffWorkbook.h"
#include "BiffWorksheet.h"
#include "FormulaDecompiler.h"
#include "spreadsheet/core/SpreadsheetError.h"

namespace phonalyx::spreadsheet::xls {
namespace {

// The flag bit read from the option word of a FORMULA record (body offset 14) and of an ARRAY
// record (body offset 6); when set, the stored formula reports alwaysCalc.
constexpr std::uint16_t kAlwaysCalc = 0x0001;

} // namespace

// Turns the 1-based CellRef into the stored 0-based row and column. It gives nullopt outside the
// 65536 by 256 grid, for a missing or non-formula cell, and for any cell written over (Written or
// Frozen), whose stored tokens no longer match it.
std::optional<BiffWorksheet::StoredFormula> BiffWorksheet::storedFormula(CellRef at)
{
    if (at.row < 1 || at.row > 65536 || at.column < 1 || at.column > 256)
        return std::nullopt;
    const Cell* c = find(at.row - 1, static_cast<std::uint16_t>(at.column - 1));
    if (!c || c->kind != CellKind::Formula || c->edit != Edit::None)
        return std::nullopt;
    return readFormula(*c);
}

// Asks the workbook once and caches the answer in the mutable m_tab, so const readers can call it.
int BiffWorksheet::tab() const
{
    if (m_tab < 0)
        m_tab = m_book.tabIndex(*this);
    return m_tab;
}

// Only a cell whose tokens are a PtgExp has an anchor. Records are looked up under the key of the
// formula cell they follow, and a SHRFMLA at the same key is skipped.
const BiffWorksheet::Anchored* BiffWorksheet::arrayOf(const Cell& c) const
{
    std::uint8_t ptg = 0;
    std::int32_t row = 0;
    std::uint16_t column = 0;
    if (!formulaAnchor(c, ptg, row, column) || ptg != kPtgExp)
        return nullptr;
    const auto [first, last] = m_anchoredAt.equal_range(key(row, column));
    for (auto it = first; it != last; ++it) {
        const Anchored& a = m_anchored[it->second];
        if (a.type == rt::Array && c.row >= a.firstRow && c.row <= a.lastRow &&
            c.column >= a.firstColumn && c.column <= a.lastColumn)
            return &a;
    }
    return nullptr;
}

// The cell's FORMULA record is a 4-byte header (length at +2) and a body whose tokens start at
// kFormulaTokens, with cce, their byte count, just before them. The bytes after the tokens are
// rgcb, their extra data.
BiffWorksheet::StoredFormula BiffWorksheet::readFormula(const Cell& cell) const
{
    const Cell* c = &cell;
    const CellRef at{c->row + 1, c->column + 1};
    const std::string_view stream = m_book.stream();
    const auto* data = reinterpret_cast<const std::uint8_t*>(stream.data());
    const std::uint8_t* body = data + c->record + 4;
    const std::uint16_t length = readU16(data + c->record + 2);
    const std::uint16_t cce = readU16(body + kFormulaTokens - 2);
    // For example, a record of length 40 leaves 40 - kFormulaTokens bytes, and cce must fit in
    // them.
    if (cce > length - kFormulaTokens)
        damaged("the formula of cell " + toA1(at) + " is longer than its record", c->record);

    StoredFormula out;
    out.alwaysCalc = (readU16(body + 14) & kAlwaysCalc) != 0;
    std::string_view rgce(reinterpret_cast<const char*>(body + kFormulaTokens), cce);
    std::string_view rgcb(reinterpret_cast<const char*>(body + kFormulaTokens + cce),
                          length - kFormulaTokens - cce);
    // The stream offset of the tokens, so a decode error's relative offset can be reported as a
    // stream position.
    std::uint32_t tokensAt = c->record + 4 + kFormulaTokens;
    FormulaSite site{FormulaSite::Kind::Cell, tab(), c->row, c->column};

    std::uint8_t ptg = 0;
    std::int32_t row = 0;
    std::uint16_t column = 0;
    // A cell of a data table has no formula text, so it returns with only `unreadable` set.
    if (formulaAnchor(*c, ptg, row, column)) {
        if (ptg == kPtgTbl) {
            out.unreadable = "it is a cell of a data table";
            return out;
        }
        const Anchored* block = nullptr;
        auto fits = [&](const Anchored& a) {
            return (a.type == rt::ShrFmla || a.type == rt::Array) && c->row >= a.firstRow &&
                   c->row <= a.lastRow && c->column >= a.firstColumn && c->column <= a.lastColumn;
        };
        // The lookup goes first by the key of the anchor cell. Then it scans for any SHRFMLA or
        // ARRAY whose top-left is the anchor and which covers this cell, wherever it was stored.
        const auto [first, last] = m_anchoredAt.equal_range(key(row, column));
        for (auto it = first; it != last && !block; ++it)
            if (fits(m_anchored[it->second]))
                block = &m_anchored[it->second];
        for (std::size_t i = 0; i < m_anchored.size() && !block; ++i)
            if (fits(m_anchored[i]) && m_anchored[i].firstRow == row &&
                m_anchored[i].firstColumn == column)
                block = &m_anchored[i];
        if (!block)
            damaged("cell " + toA1(at) + " refers to a shared or array formula that is missing",
                    c->record);
        const std::uint8_t* a = data + block->record + 4;
        // The record length includes its 4-byte header. Tokens start after 10 body bytes in a
        // SHRFMLA and 14 in an ARRAY, with cce in the two bytes before.
        const std::uint32_t bodyLength = block->length - 4;
        const std::uint32_t tokens = block->type == rt::Array ? 14 : 10;
        if (bodyLength < tokens || readU16(a + tokens - 2) > bodyLength - tokens)
            damaged("a shared or array formula is cut off", block->record);
        const std::uint16_t blockCce = readU16(a + tokens - 2);
        rgce = std::string_view(reinterpret_cast<const char*>(a + tokens), blockCce);
        rgcb = std::string_view(reinterpret_cast<const char*>(a + tokens + blockCce),
                                bodyLength - tokens - blockCce);
        tokensAt = block->record + 4 + tokens;
        // An array's tokens are decoded at the block's top-left cell, so every cell of the block
        // reads the same text. The array's own always-calculate flag is or-ed in.
        if (block->type == rt::Array) {
            out.array = true;
            out.arrayBlock = {block->firstRow + 1, block->firstColumn + 1, block->lastRow + 1,
                              block->lastColumn + 1};
            out.alwaysCalc = out.alwaysCalc || (readU16(a + 6) & kAlwaysCalc) != 0;
            site = {FormulaSite::Kind::Cell, tab(), block->firstRow, block->firstColumn};
        } else {
            // A shared formula is decoded with this cell as the base for its relative references.
            site.kind = FormulaSite::Kind::Shared;
        }
    }
    // A damaged error throws, naming the stream position of the bad token. Any other error only
    // fills `unreadable` and leaves `text` empty.
    try {
        out.text = decompileFormula(rgce, rgcb, m_book.links(), site);
    } catch (const FormulaDecodeError& error) {
        if (error.damaged)
            damaged("the formula of cell " + toA1(at) + " cannot be read: " + error.what(),
                    tokensAt + error.offset);
        out.unreadable = error.what();
    }
    return out;
}

} // namespace phonalyx::spreadsheet::xls

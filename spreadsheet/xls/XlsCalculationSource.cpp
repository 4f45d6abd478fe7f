#include "XlsCalculationSource.h"

#include "BiffErrors.h"
#include "BiffWorkbook.h"
#include "FormulaDecompiler.h"

#include <algorithm>

namespace phonalyx::spreadsheet::xls {

using formula::Value;

namespace {

constexpr std::uint8_t kRowHidden = 0x20; // fDyZero of a ROW record

formula::ErrorCode errorCode(std::uint8_t code)
{
    return errorOfByte(code).value_or(formula::ErrorCode::NA);
}

} // namespace

XlsCalculationSource::XlsCalculationSource(BiffWorkbook& book)
    : m_book(book)
    , m_formulas(book.m_sheets.size())
{}

BiffWorksheet& XlsCalculationSource::sheetAt(int index)
{
    return *m_book.m_sheets[static_cast<std::size_t>(index)];
}

std::string XlsCalculationSource::filePath()
{
    return m_book.path().string();
}

std::string XlsCalculationSource::sheetPart(int)
{
    return "Workbook";
}

int XlsCalculationSource::sheetCount()
{
    return static_cast<int>(m_book.m_sheets.size());
}

std::string_view XlsCalculationSource::sheetName(int sheet)
{
    return sheetAt(sheet).name();
}

bool XlsCalculationSource::date1904()
{
    return m_book.dateSystem() == DateSystem::Date1904;
}

std::vector<formula::SourceName> XlsCalculationSource::definedNames()
{
    std::vector<formula::SourceName> out;
    for (const auto& name : m_book.links().names()) {
        if (name.rgce.empty())
            continue; // a function's name, or one without a formula
        formula::SourceName entry{name.name, name.sheet, {}, {}};
        try {
            entry.formula = decompileFormula(name.rgce, name.rgcb, m_book.links(),
                                             {FormulaSite::Kind::Name, name.sheet, 0, 0});
        } catch (const FormulaDecodeError& error) {
            // Formulas using it cannot be calculated and keep their cached results.
            entry.unreadable =
                std::string("the defined name ") + name.name + " cannot be read: " + error.what();
        }
        out.push_back(std::move(entry));
    }
    return out;
}

formula::HiddenRows XlsCalculationSource::hiddenRows(int sheet)
{
    BiffWorksheet& ws = sheetAt(sheet);
    const auto* data = reinterpret_cast<const std::uint8_t*>(m_book.stream().data());
    formula::HiddenRows out;
    for (const auto& [row, offset] : ws.m_rows)
        if (data[offset + 4 + 12] & kRowHidden)
            out.hidden.push_back(row + 1);
    // The rows an AutoFilter covers, below its header row, are its built-in
    // name's area on that sheet.
    for (const auto& name : m_book.links().names()) {
        if (name.sheet != sheet || name.name != "_FilterDatabase" || name.rgce.size() < 11)
            continue;
        const auto* p = reinterpret_cast<const std::uint8_t*>(name.rgce.data());
        if ((p[0] & 0x1F) != 0x1B)
            continue;
        const int first = readU16(p + 3) + 1, last = readU16(p + 5) + 1;
        if (first < last)
            out.filtered.emplace_back(first + 1, last);
    }
    return out;
}

XlsCalculationSource::SheetFormulas& XlsCalculationSource::formulasOf(int sheet)
{
    SheetFormulas& own = m_formulas[static_cast<std::size_t>(sheet)];
    if (own.ready)
        return own;
    own.ready = true;
    const BiffWorksheet& ws = sheetAt(sheet);
    own.formulaOfCell.assign(ws.m_cells.size(), -1);
    for (std::uint32_t i = 0; i < ws.m_cells.size(); ++i) {
        const auto& c = ws.m_cells[i];
        if (c.kind != BiffWorksheet::CellKind::Formula || c.source != BiffWorksheet::Source::Single)
            continue;
        Entry entry;
        entry.cell = i;
        entry.area = {c.row + 1, c.column + 1, c.row + 1, c.column + 1};
        if (const auto* block = ws.arrayOf(c)) {
            // An array formula is one formula for its whole block, anchored
            // at its first cell; the other cells show their part of it.
            if (c.row != block->firstRow || c.column != block->firstColumn)
                continue;
            entry.array = true;
            entry.block = static_cast<std::int32_t>(block - ws.m_anchored.data());
            entry.area = {block->firstRow + 1, block->firstColumn + 1, block->lastRow + 1,
                          block->lastColumn + 1};
        }
        own.formulaOfCell[i] = static_cast<std::int32_t>(own.formulas.size());
        own.formulas.push_back(entry);
    }
    return own;
}

std::uint32_t XlsCalculationSource::formulaCount(int sheet)
{
    return static_cast<std::uint32_t>(formulasOf(sheet).formulas.size());
}

formula::SourceFormula XlsCalculationSource::formula(int sheet, std::uint32_t index)
{
    const Entry& e = formulasOf(sheet).formulas[index];
    return {CellRef{e.area.firstRow, e.area.firstColumn}, e.cell, e.area, e.array};
}

formula::FormulaDefinition XlsCalculationSource::definition(int sheet, std::uint32_t index)
{
    const Entry& e = formulasOf(sheet).formulas[index];
    BiffWorksheet& ws = sheetAt(sheet);
    auto stored = ws.readFormula(ws.m_cells[e.cell]);
    formula::FormulaDefinition out;
    out.text = std::move(stored.text);
    out.unreadable = std::move(stored.unreadable);
    return out;
}

std::string XlsCalculationSource::formulaAsWritten(int sheet, std::uint32_t index)
{
    return definition(sheet, index).text;
}

bool XlsCalculationSource::formulaKept(int sheet, std::uint32_t index)
{
    const Entry& e = formulasOf(sheet).formulas[index];
    const BiffWorksheet& ws = sheetAt(sheet);
    if (ws.m_cells[e.cell].edit != BiffWorksheet::Edit::None)
        return false;
    return e.block < 0 || !ws.m_anchored[static_cast<std::size_t>(e.block)].dropped;
}

CellRect XlsCalculationSource::usedRect(int sheet)
{
    return sheetAt(sheet).usedRect();
}

formula::SourceCell XlsCalculationSource::sourceCell(const BiffWorksheet& ws,
                                                     const BiffWorksheet::Cell& c)
{
    formula::SourceCell out{CellRef{c.row + 1, c.column + 1}, 0, -1, false, {}};
    const bool stored = !ws.m_cells.empty() && &c >= ws.m_cells.data() &&
                        &c < ws.m_cells.data() + ws.m_cells.size();
    out.index = stored ? static_cast<std::uint32_t>(&c - ws.m_cells.data()) : ~std::uint32_t{0};
    switch (c.edit) {
    case BiffWorksheet::Edit::Written:
        out.written = true;
        out.writtenText = m_book.strings().text(c.string);
        return out;
    case BiffWorksheet::Edit::WrittenBlank:
        out.written = true;
        return out;
    case BiffWorksheet::Edit::Frozen:
        return out;
    case BiffWorksheet::Edit::None:
        break;
    }
    if (stored && c.kind == BiffWorksheet::CellKind::Formula)
        out.formula = formulasOf(ws.tab()).formulaOfCell[out.index];
    return out;
}

std::optional<formula::SourceCell> XlsCalculationSource::cellAt(int sheet, CellRef cell)
{
    if (cell.row < 1 || cell.row > 65536 || cell.column < 1 || cell.column > 256)
        return std::nullopt;
    BiffWorksheet& ws = sheetAt(sheet);
    const auto* c = ws.find(cell.row - 1, static_cast<std::uint16_t>(cell.column - 1));
    if (!c)
        return std::nullopt;
    return sourceCell(ws, *c);
}

void XlsCalculationSource::forEachCell(int sheet, const CellRect& rect,
                                       const std::function<bool(const formula::SourceCell&)>& visit)
{
    BiffWorksheet& ws = sheetAt(sheet);
    const std::int32_t firstRow = std::max(rect.firstRow, 1) - 1;
    const std::int32_t lastRow = std::min(rect.lastRow, 65536) - 1;
    if (firstRow > lastRow)
        return;
    const auto stored = ws.rowsOf(firstRow, lastRow);
    auto it = stored.begin();
    auto added = ws.m_added.lower_bound(BiffWorksheet::key(firstRow, 0));
    const auto addedEnd = ws.m_added.upper_bound(BiffWorksheet::key(lastRow, 0xFFFF));
    for (;;) {
        const bool haveStored = it != stored.end();
        const bool haveAdded = added != addedEnd;
        if (!haveStored && !haveAdded)
            return;
        const BiffWorksheet::Cell* c;
        if (haveStored && (!haveAdded || BiffWorksheet::key(it->row, it->column) < added->first))
            c = &*it++;
        else
            c = &(added++)->second;
        if (c->column + 1 < rect.firstColumn || c->column + 1 > rect.lastColumn)
            continue;
        if (c->edit == BiffWorksheet::Edit::None && c->kind == BiffWorksheet::CellKind::Blank)
            continue;
        if (!visit(sourceCell(ws, *c)))
            return;
    }
}

std::optional<Value> XlsCalculationSource::storedValue(int sheet, std::uint32_t index)
{
    BiffWorksheet& ws = sheetAt(sheet);
    if (index >= ws.m_cells.size())
        return std::nullopt;
    const auto& c = ws.m_cells[index];
    auto result = [&]() -> std::optional<Value> {
        switch (c.result) {
        case BiffWorksheet::Result::Number:
            return Value::number(c.number);
        case BiffWorksheet::Result::String:
            return Value::text(c.edit == BiffWorksheet::Edit::Frozen
                                   ? m_book.strings().text(c.string)
                                   : ws.m_texts[c.string]);
        case BiffWorksheet::Result::Boolean:
            return Value::boolean(c.boolErr != 0);
        case BiffWorksheet::Result::Error:
            return Value::error(errorCode(c.boolErr));
        case BiffWorksheet::Result::Empty:
            return Value::text(std::string());
        case BiffWorksheet::Result::None:
            return std::nullopt;
        }
        return std::nullopt;
    };
    switch (c.edit) {
    case BiffWorksheet::Edit::Written:
        return Value::text(m_book.strings().text(c.string));
    case BiffWorksheet::Edit::WrittenBlank:
        return std::nullopt;
    case BiffWorksheet::Edit::Frozen:
        return result();
    case BiffWorksheet::Edit::None:
        break;
    }
    switch (c.kind) {
    case BiffWorksheet::CellKind::Blank:
        return std::nullopt;
    case BiffWorksheet::CellKind::Number:
        return Value::number(c.number);
    case BiffWorksheet::CellKind::SharedString:
        return Value::text(m_book.strings().text(c.string));
    case BiffWorksheet::CellKind::InlineString:
        return Value::text(ws.m_texts[c.string]);
    case BiffWorksheet::CellKind::BoolErr:
        return c.isError ? Value::error(errorCode(c.boolErr)) : Value::boolean(c.boolErr != 0);
    case BiffWorksheet::CellKind::Formula:
        return result();
    }
    return std::nullopt;
}

} // namespace phonalyx::spreadsheet::xls

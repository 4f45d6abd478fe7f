#include "OoxmlCalculationSource.h"

#include "CellText.h"
#include "OoxmlWorkbook.h"
#include "OoxmlWorksheet.h"
#include "XmlScanner.h"
#include "spreadsheet/core/CellRef.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/formula/Dates.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace phonalyx::spreadsheet::xlsx {

using formula::Value;

namespace {

// An ISO 8601 date-time of a t="d" cell as a serial number.
std::optional<double> isoSerial(std::string_view t, bool date1904)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    if (std::sscanf(std::string(t).c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &s) < 3)
        return std::nullopt;
    return static_cast<double>(formula::serialFromDate(y, mo, d, date1904)) +
           (h * 3600 + mi * 60 + s) / 86400.0;
}

} // namespace

OoxmlCalculationSource::OoxmlCalculationSource(OoxmlWorkbook& book)
    : m_book(book)
    , m_masters(book.m_sheets.size())
{
    XmlScanner scanner(book.m_workbookXml);
    try {
        for (auto token = scanner.next(); token != XmlScanner::Token::End; token = scanner.next())
            if (token == XmlScanner::Token::StartTag && scanner.localName() == "calcPr") {
                const auto v = scanner.attribute("fullCalcOnLoad").value_or("0");
                m_fullCalcOnLoad = v == "1" || v == "true";
            }
    } catch (const XmlError& error) {
        throw damagedPart(book.m_path.string(), book.m_workbookPart, error);
    }
}

OoxmlWorksheet& OoxmlCalculationSource::sheetAt(int index)
{
    // A sheet let go after its conversion is read again when a formula needs it.
    OoxmlWorksheet& sheet = *m_book.m_sheets[static_cast<std::size_t>(index)];
    sheet.load();
    return sheet;
}

int OoxmlCalculationSource::indexOf(const OoxmlWorksheet& sheet) const
{
    for (std::size_t i = 0; i < m_book.m_sheets.size(); ++i)
        if (m_book.m_sheets[i].get() == &sheet)
            return static_cast<int>(i);
    return 0;
}

formula::SourceCell OoxmlCalculationSource::sourceCell(const OoxmlWorksheet& ws,
                                                       std::uint32_t index) const
{
    const auto& cell = ws.m_data.cells[index];
    formula::SourceCell out{cell.ref(), index, -1, false, {}};
    if (ws.m_edits.written(index)) {
        out.written = true;
        out.writtenText = ws.m_edits.text(index);
    } else if (const auto formula = ws.m_data.formulaOf(index);
               formula >= 0 && !ws.m_droppedFormula[static_cast<std::size_t>(formula)]) {
        out.formula = formula;
    }
    return out;
}

std::string OoxmlCalculationSource::filePath()
{
    return m_book.path().string();
}

std::string OoxmlCalculationSource::sheetPart(int sheet)
{
    return m_book.m_sheets[static_cast<std::size_t>(sheet)]->info().partName;
}

int OoxmlCalculationSource::sheetCount()
{
    return static_cast<int>(m_book.m_sheets.size());
}

std::string_view OoxmlCalculationSource::sheetName(int sheet)
{
    return m_book.m_sheets[static_cast<std::size_t>(sheet)]->name();
}

bool OoxmlCalculationSource::date1904()
{
    return m_book.dateSystem() == DateSystem::Date1904;
}

std::vector<formula::SourceName> OoxmlCalculationSource::definedNames()
{
    const auto sheetNamed = [&](std::string_view name) {
        for (std::size_t i = 0; i < m_book.m_sheets.size(); ++i)
            if (formula::compareText(m_book.m_sheets[i]->name(), name) == 0)
                return static_cast<int>(i);
        return -1;
    };
    std::vector<formula::SourceName> names;
    // localSheetId counts every sheet of the workbook, chart sheets too; the
    // calculation counts worksheets only.
    std::vector<int> worksheetAt;
    XmlScanner scanner(m_book.m_workbookXml);
    for (auto token = scanner.next(); token != XmlScanner::Token::End; token = scanner.next()) {
        if (token != XmlScanner::Token::StartTag)
            continue;
        if (scanner.localName() == "sheet") {
            worksheetAt.push_back(sheetNamed(unescaped(scanner.attribute("name").value_or(""))));
            continue;
        }
        if (scanner.localName() != "definedName" || scanner.selfClosing())
            continue;
        std::string name = unescaped(scanner.attribute("name").value_or(""));
        int sheet = -1;
        if (const auto local = scanner.attribute("localSheetId")) {
            std::size_t position = 0;
            const auto [end, error] =
                std::from_chars(local->data(), local->data() + local->size(), position);
            // A name scoped to a chart sheet, or to no sheet there is, serves no formula.
            sheet =
                error == std::errc() && position < worksheetAt.size() && worksheetAt[position] >= 0
                    ? worksheetAt[position]
                    : -2;
        }
        const std::size_t from = scanner.end();
        scanner.skipElement();
        std::string text =
            unescaped(std::string_view(m_book.m_workbookXml).substr(from, scanner.begin() - from));
        if (sheet != -2)
            names.push_back({std::move(name), sheet, std::move(text), {}});
    }
    return names;
}

std::optional<formula::TableInfo> OoxmlCalculationSource::table(std::string_view name)
{
    for (int s = 0; s < sheetCount(); ++s) {
        OoxmlWorksheet& ws = sheetAt(s);
        for (const auto& t : ws.m_tables)
            if (formula::compareText(t->name(), name) == 0)
                return formula::TableInfo{
                    t->name(), s, t->ref(), t->headerRows(), t->totalsRows(), t->columnNames()};
    }
    return std::nullopt;
}

std::optional<formula::TableInfo> OoxmlCalculationSource::tableAt(int sheet, CellRef cell)
{
    OoxmlWorksheet& ws = sheetAt(sheet);
    for (const auto& t : ws.m_tables)
        if (t->ref().contains(cell))
            return formula::TableInfo{t->name(),       sheet,           t->ref(),
                                      t->headerRows(), t->totalsRows(), t->columnNames()};
    return std::nullopt;
}

formula::HiddenRows OoxmlCalculationSource::hiddenRows(int sheet)
{
    formula::HiddenRows rows;
    OoxmlWorksheet& ws = sheetAt(sheet);
    for (const auto& row : ws.m_data.rows)
        if (row.hidden)
            rows.hidden.push_back(row.row);
    std::sort(rows.hidden.begin(), rows.hidden.end());
    if (rows.hidden.empty())
        return rows;
    // Rows hidden under the sheet's filter or inside a table were hidden by
    // filtering; the rest by hand.
    if (const auto& rect = ws.m_data.autoFilter)
        rows.filtered.emplace_back(rect->firstRow + 1, rect->lastRow);
    for (const auto& table : ws.m_tables)
        rows.filtered.emplace_back(table->ref().firstRow + table->headerRows(),
                                   table->ref().lastRow - table->totalsRows());
    return rows;
}

std::uint32_t OoxmlCalculationSource::formulaCount(int sheet)
{
    return static_cast<std::uint32_t>(sheetAt(sheet).m_data.formulas.size());
}

formula::SourceFormula OoxmlCalculationSource::formula(int sheet, std::uint32_t index)
{
    OoxmlWorksheet& ws = sheetAt(sheet);
    const auto& record = ws.m_data.formulas[index];
    const auto& cell = ws.m_data.cells[record.cell];
    const CellRef anchor = cell.ref();
    const bool array = record.kind == FormulaKind::Array;
    return {anchor, record.cell,
            array ? record.ref : CellRect{anchor.row, anchor.column, anchor.row, anchor.column},
            array};
}

formula::FormulaDefinition OoxmlCalculationSource::definition(int sheet, std::uint32_t index)
{
    OoxmlWorksheet& ws = sheetAt(sheet);
    const auto& record = ws.m_data.formulas[index];
    formula::FormulaDefinition out;
    if (record.kind == FormulaKind::SharedMember) {
        auto& masters = m_masters[static_cast<std::size_t>(sheet)];
        if (!masters) {
            masters.emplace();
            const auto& formulas = ws.m_data.formulas;
            for (std::uint32_t i = 0; i < formulas.size(); ++i)
                if (formulas[i].kind == FormulaKind::SharedMaster)
                    masters->emplace(formulas[i].sharedIndex, i);
        }
        const auto master = masters->find(record.sharedIndex);
        if (master == masters->end())
            out.unreadable = "its shared formula has no master cell";
        else
            out.sameAs = master->second;
        return out;
    }
    if (record.kind == FormulaKind::DataTable) {
        out.unreadable = "it is a data table, which the engine does not calculate";
        return out;
    }
    out.text = ws.formulaText(record);
    return out;
}

std::string OoxmlCalculationSource::formulaAsWritten(int sheet, std::uint32_t index)
{
    OoxmlWorksheet& ws = sheetAt(sheet);
    const auto& cell = ws.m_data.cells[ws.m_data.formulas[index].cell];
    return ws.formulaAt(cell.ref());
}

bool OoxmlCalculationSource::formulaKept(int sheet, std::uint32_t index)
{
    OoxmlWorksheet& ws = sheetAt(sheet);
    return !ws.m_droppedFormula[index] && !ws.m_edits.written(ws.m_data.formulas[index].cell);
}

CellRect OoxmlCalculationSource::usedRect(int sheet)
{
    return sheetAt(sheet).usedRect();
}

std::optional<formula::SourceCell> OoxmlCalculationSource::cellAt(int sheet, CellRef cell)
{
    OoxmlWorksheet& ws = sheetAt(sheet);
    if (!ws.m_added.empty()) {
        const auto added = ws.m_added.find({cell.row, cell.column});
        if (added != ws.m_added.end())
            return formula::SourceCell{cell, 0, -1, true, added->second};
    }
    const auto index = ws.find(cell);
    if (index < 0)
        return std::nullopt;
    return sourceCell(ws, static_cast<std::uint32_t>(index));
}

void OoxmlCalculationSource::forEachCell(
    int sheet, const CellRect& rect, const std::function<bool(const formula::SourceCell&)>& visit)
{
    OoxmlWorksheet& ws = sheetAt(sheet);
    const auto& cells = ws.m_data.cells;
    const std::size_t n = cells.size();
    auto indexAt = [&](std::size_t k) -> std::uint32_t {
        return ws.m_order.empty() ? static_cast<std::uint32_t>(k) : ws.m_order[k];
    };
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const auto& c = cells[indexAt(mid)];
        if (c.position() < std::pair(rect.firstRow, rect.firstColumn))
            lo = mid + 1;
        else
            hi = mid;
    }
    auto added = ws.m_added.lower_bound({rect.firstRow, rect.firstColumn});
    std::size_t k = lo;
    for (;;) {
        const bool haveCell = k < n;
        const bool haveAdded = added != ws.m_added.end();
        if (!haveCell && !haveAdded)
            return;
        bool takeAdded = !haveCell;
        if (haveCell && haveAdded) {
            const auto& c = cells[indexAt(k)];
            takeAdded = added->first < c.position();
        }
        if (takeAdded) {
            const CellRef at{added->first.first, added->first.second};
            if (at.row > rect.lastRow)
                return;
            const std::string& text = added->second;
            ++added;
            if (at.column < rect.firstColumn || at.column > rect.lastColumn || text.empty())
                continue;
            if (!visit(formula::SourceCell{at, 0, -1, true, text}))
                return;
            continue;
        }
        const std::uint32_t index = indexAt(k++);
        const auto& c = cells[index];
        if (c.row > rect.lastRow)
            return;
        if (c.column < rect.firstColumn || c.column > rect.lastColumn) {
            // Jump to the block's first column of the next row.
            if (c.column > rect.lastColumn) {
                std::size_t a = k, b = n;
                while (a < b) {
                    const std::size_t mid = (a + b) / 2;
                    const auto& m = cells[indexAt(mid)];
                    if (m.position() < std::pair(c.row + 1, rect.firstColumn))
                        a = mid + 1;
                    else
                        b = mid;
                }
                k = a;
            }
            continue;
        }
        if (!visit(sourceCell(ws, index)))
            return;
    }
}

std::optional<Value> OoxmlCalculationSource::storedValue(int sheet, std::uint32_t index)
{
    const auto key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(sheet)) << 32) |
                     static_cast<std::uint64_t>(index);
    if (const auto known = m_decoded.find(key); known != m_decoded.end())
        return known->second;
    auto value = decodeStored(sheet, index);
    m_decoded.emplace(key, value);
    return value;
}

std::optional<Value> OoxmlCalculationSource::decodeStored(int sheet, std::uint32_t index)
{
    OoxmlWorksheet& ws = sheetAt(sheet);
    const CellRecord& cell = ws.m_data.cells[index];
    if (!cell.hasValue()) {
        // <v/> of a text result: the application stored an empty text.
        if (cell.hasValueElement() && cell.type() == CellType::FormulaString)
            return Value::text("");
        return std::nullopt;
    }
    if (cell.holdsNumber())
        return Value::number(cell.value.number);
    if (cell.holdsStringIndex())
        return Value::text(std::string(ws.sharedStringOf(cell)));
    const std::string_view raw = ws.rawValue(cell);
    switch (cell.type()) {
    case CellType::Number:
        if (raw.empty())
            return std::nullopt;
        if (const auto n = ws.storedNumber(cell))
            return Value::number(*n);
        return Value::text(std::string(raw));
    case CellType::SharedString:
        return Value::text(std::string(ws.sharedStringOf(cell)));
    case CellType::Boolean:
        if (raw.empty())
            return std::nullopt;
        return Value::boolean(!(raw == "0" || raw == "false"));
    case CellType::Error: {
        const auto e = formula::parseErrorText(ws.valueText(raw));
        return Value::error(e.value_or(formula::ErrorCode::Value));
    }
    case CellType::FormulaString:
        return Value::text(decodeEscapes(ws.valueText(raw)));
    case CellType::InlineString:
        return Value::text(ws.inlineStringOf(cell));
    case CellType::Date:
        if (const auto serial = isoSerial(raw, date1904()))
            return Value::number(*serial);
        return Value::text(std::string(raw));
    }
    return std::nullopt;
}

} // namespace phonalyx::spreadsheet::xlsx

// The save half of OoxmlWorksheet: the original sheet XML, read once more
// from the package in slices, streamed into the new package with written
// cells, new cells and rows, and the formulas that the writes affect
// replaced in place. Bytes outside those elements are copied by the offsets
// the reader kept, so neither the read nor the write holds the whole part.

#include "CellText.h"
#include "FormulaShifter.h"
#include "OoxmlWorkbook.h"
#include "OoxmlWorksheet.h"
#include "PartStream.h"
#include "XmlScanner.h"
#include "ZipWriter.h"
#include "spreadsheet/core/CellRef.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>

namespace phonalyx::spreadsheet::xlsx {

namespace {

constexpr std::size_t kChunk = 1 << 20;

void appendInlineString(std::string& out, const std::string& p, std::string_view value)
{
    if (p.empty()) { // most sheets: the same markup in fewer pieces
        out += needsSpacePreserve(value) ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                         : " t=\"inlineStr\"><is><t>";
        appendEncodedText(out, value);
        out += "</t></is></c>";
        return;
    }
    out += " t=\"inlineStr\"><";
    out += p;
    out += "is><";
    out += p;
    out += needsSpacePreserve(value) ? "t xml:space=\"preserve\">" : "t>";
    appendEncodedText(out, value);
    out += "</";
    out += p;
    out += "t></";
    out += p;
    out += "is></";
    out += p;
    out += "c>";
}

// An attribute kept from the original start tag, written as ` name="raw"`:
// in one piece when the original reads exactly so, as it nearly always does.
void appendAttribute(std::string& out, std::string_view name, std::string_view raw)
{
    // Both views lie inside the start tag, after its name: the byte before
    // `name` and the quote after `raw` belong to it.
    const char* const nameEnd = name.data() + name.size();
    if (name.data()[-1] == ' ' && raw.data() == nameEnd + 2 && nameEnd[0] == '=' &&
        nameEnd[1] == '"') {
        out.append(name.data() - 1, raw.size() + name.size() + 4);
        return;
    }
    // A value that holds a double quote came in single quotes, so it holds
    // no single quote: it keeps its quotes.
    const char quote = raw.find('"') == std::string_view::npos ? '"' : '\'';
    out += ' ';
    out += name;
    out += '=';
    out += quote;
    out += raw;
    out += quote;
}

// Whether an attribute's local name is one of a cell's value attributes
// that a rewrite may drop: t and vm with the value, cm with the formula.
bool isValueAttribute(std::string_view name, bool typeToo, bool metadataToo)
{
    if (const auto colon = name.find(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
    if (name.size() == 1)
        return typeToo && name[0] == 't';
    if (name.size() != 2 || name[1] != 'm')
        return false;
    return (typeToo && name[0] == 'v') || (metadataToo && name[0] == 'c');
}

// Byte classes of a start tag: white space, and what ends an element's or
// an attribute's name.
enum ByteClass : std::uint8_t { kSpace = 1, kElementNameEnd = 2, kAttributeNameEnd = 4 };
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
    std::array<std::uint8_t, 256> table{};
    for (const unsigned char c : {' ', '\t', '\n', '\r'})
        table[c] = kSpace | kElementNameEnd | kAttributeNameEnd;
    table['>'] = table['/'] = kElementNameEnd;
    table['='] = kAttributeNameEnd;
    return table;
}();

bool isA(char c, ByteClass byteClass)
{
    return (kByteClass[static_cast<unsigned char>(c)] & byteClass) != 0;
}

// Writes the start of a cell whose start tag at `begin` the reader has
// already read whole: `<` prefix `c` and its attributes but the dropped
// ones, without the closing `>`; returns the offset past the original tag.
// Attributes written ` name="value"` are copied in runs as they stand, the
// rare others one by one as appendAttribute writes them. A converted sheet
// rewrites nearly every cell, so this is one pass without a general scan.
std::size_t appendCellStart(std::string& out, std::string_view xml, std::size_t begin,
                            const std::string& prefix, bool dropType, bool dropMetadata)
{
    out += '<';
    out += prefix;
    out += 'c';
    const char* const data = xml.data();
    std::size_t i = begin + 1;
    while (!isA(data[i], kElementNameEnd))
        ++i;
    std::size_t runBegin = i, runEnd = i; // kept bytes not yet written
    for (;;) {
        while (isA(data[i], kSpace))
            ++i;
        if (data[i] == '>' || data[i] == '/')
            break;
        const std::size_t nameBegin = i;
        while (!isA(data[i], kAttributeNameEnd))
            ++i;
        const std::string_view name(data + nameBegin, i - nameBegin);
        const std::size_t nameEnd = i;
        while (isA(data[i], kAttributeNameEnd))
            ++i;
        const char quote = data[i];
        const std::size_t valueBegin = ++i;
        while (data[i] != quote) // the reader found the closing quote
            ++i;
        const std::string_view value(data + valueBegin, i - valueBegin);
        ++i;
        if (isValueAttribute(name, dropType, dropMetadata))
            continue;
        const bool asWritten = data[nameBegin - 1] == ' ' && data[nameEnd] == '=' &&
                               valueBegin == nameEnd + 2 && quote == '"';
        if (asWritten && runEnd == nameBegin - 1) {
            runEnd = i;
            continue;
        }
        out.append(data + runBegin, runEnd - runBegin);
        if (asWritten) {
            runBegin = nameBegin - 1;
            runEnd = i;
        } else {
            runBegin = runEnd = i;
            appendAttribute(out, name, value);
        }
    }
    out.append(data + runBegin, runEnd - runBegin);
    while (data[i] != '>')
        ++i;
    return i + 1;
}

// The type attribute of a calculated result.
void appendResult(std::string& out, const std::string&, const formula::Value& result)
{
    switch (result.type()) {
    case formula::Value::Type::Text:
        out += " t=\"str\"";
        break;
    case formula::Value::Type::Boolean:
        out += " t=\"b\"";
        break;
    case formula::Value::Type::Error:
        out += " t=\"e\"";
        break;
    default:
        break;
    }
}

// The <v> element of a calculated result: numbers in the shortest form that
// reads back to the same double.
void appendResultValue(std::string& out, const std::string& p, const formula::Value& result)
{
    out += "<" + p + "v>";
    switch (result.type()) {
    case formula::Value::Type::Number: {
        char buffer[32];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, result.asNumber());
        out.append(buffer, r.ptr);
        break;
    }
    case formula::Value::Type::Text:
        appendEncodedText(out, result.asText());
        break;
    case formula::Value::Type::Boolean:
        out += result.asBoolean() ? "1" : "0";
        break;
    case formula::Value::Type::Error:
        out += formula::errorText(result.asError());
        break;
    default:
        out += "0";
        break;
    }
    out += "</" + p + "v>";
}

} // namespace

void OoxmlWorksheet::writeCell(std::string& out, const CellRecord& cell, std::string_view xml,
                               std::int32_t formulaIndex, const std::string_view* value,
                               std::uint32_t index, const formula::Value* result) const
{
    // `xml` is the cell's element; offsets into the part less cell.begin fall in it.
    const std::string& p = m_data.prefix;
    const FormulaRecord* formula =
        formulaIndex >= 0 ? &m_data.formulas[static_cast<std::size_t>(formulaIndex)] : nullptr;
    const bool dropped = formula && m_droppedFormula[static_cast<std::size_t>(formulaIndex)];
    if (!value && !result && (!formula || dropped) && becomesPlainValue(cell)) {
        writePlainValue(out, cell, xml);
        return;
    }
    const std::size_t startTagEnd =
        appendCellStart(out, xml, 0, p, value || result, value || dropped);
    if (value) {
        if (value->empty())
            out += "/>";
        else
            appendInlineString(out, p, *value);
        return;
    }
    if (result) {
        appendResult(out, p, *result);
        out += '>';
        if (formula) {
            const auto promoted = m_promotions.find(index);
            if (promoted != m_promotions.end())
                out += promoted->second;
            else
                out.append(xml.substr(formula->begin - cell.begin, formula->end - formula->begin));
        }
        appendResultValue(out, p, *result);
        out += "</" + p + "c>";
        return;
    }
    // The cell keeps its value; only its formula element changes.
    out += '>';
    const std::size_t contentBegin = startTagEnd;
    const std::size_t contentEnd = xml.rfind('<', xml.size() - 1); // the cell's end tag
    const std::size_t formulaBegin = formula->begin - cell.begin;
    const std::size_t formulaEnd = formula->end - cell.begin;
    std::string replacement;
    if (!dropped) {
        const auto promoted = m_promotions.find(index);
        const auto renamed = m_changedFormulas.find(index);
        if (promoted != m_promotions.end()) {
            replacement = promoted->second;
        } else if (renamed != m_changedFormulas.end()) {
            XmlScanner f(xml, formulaBegin);
            f.next();
            const std::string name(f.name());
            replacement = "<" + name + std::string(f.rawAttributes()) + ">";
            appendXmlEscaped(replacement, renamed->second);
            replacement += "</" + name + ">";
        }
    }
    out.append(xml.substr(contentBegin, formulaBegin - contentBegin));
    out += replacement;
    out.append(xml.substr(formulaEnd, contentEnd - formulaEnd));
    out.append(xml.substr(contentEnd));
}

bool OoxmlWorksheet::becomesPlainValue(const CellRecord& cell) const
{
    if (cell.type() == CellType::FormulaString || !cell.hasValue())
        return true;
    return !cell.holdsNumber() && !cell.holdsStringIndex() && cell.value.raw.length == 0;
}

void OoxmlWorksheet::writePlainValue(std::string& out, const CellRecord& cell,
                                     std::string_view xml) const
{
    // A cell whose formula went (or that only showed part of an array's or a
    // spill's result) keeps its cached value as a constant: a string as an
    // inline string, nothing at all as a blank cell with its style.
    std::string text;
    if (cell.type() == CellType::FormulaString && cell.hasValue())
        text = decodeEscapes(valueText(rawValue(cell)));
    appendCellStart(out, xml, 0, m_data.prefix, true, true);
    if (text.empty())
        out += "/>";
    else
        appendInlineString(out, m_data.prefix, text);
}

bool OoxmlWorksheet::insideDroppedFormula(const CellRecord& cell) const
{
    const auto& formulas = m_data.formulas;
    auto it = std::lower_bound(
        m_multiCellFormulas.begin(), m_multiCellFormulas.end(), cell.row - m_tallestFormula + 1,
        [&](std::uint32_t fi, std::int32_t row) { return formulas[fi].ref.firstRow < row; });
    for (; it != m_multiCellFormulas.end() && formulas[*it].ref.firstRow <= cell.row; ++it)
        if (m_droppedFormula[*it] && formulas[*it].ref.contains(cell.ref()))
            return true;
    return false;
}

void OoxmlWorksheet::writeNewCell(std::string& out, CellRef at, std::string_view value) const
{
    out += '<';
    out += m_data.prefix;
    out += "c r=\"";
    appendA1(out, at);
    out += '"';
    appendInlineString(out, m_data.prefix, value);
}

std::string OoxmlWorksheet::formulaAt(CellRef at)
{
    load();
    const auto index = find(at);
    if (index < 0)
        return {};
    const auto& cell = m_data.cells[static_cast<std::size_t>(index)];
    const std::int32_t formula = m_data.formulaOf(static_cast<std::uint32_t>(index));
    if (formula < 0)
        return {};
    const auto& f = m_data.formulas[static_cast<std::size_t>(formula)];
    if (f.kind != FormulaKind::SharedMember)
        return formulaText(f);
    for (const auto& master : m_data.formulas)
        if (master.kind == FormulaKind::SharedMaster && master.sharedIndex == f.sharedIndex) {
            const auto& from = m_data.cells[master.cell];
            return shiftFormula(formulaText(master), cell.row - from.row,
                                cell.column - from.column);
        }
    return {};
}

std::string OoxmlWorksheet::formulaText(const FormulaRecord& formula) const
{
    return unescaped(m_data.text(formula.text));
}

void OoxmlWorksheet::computePromotions()
{
    // A shared formula whose master cell is overwritten lives on in its next
    // member: that cell gets the master's text moved by its offset, and the
    // group's range shrinks to the members left.
    m_promotions.clear();
    struct Group {
        const FormulaRecord* master = nullptr;
        const FormulaRecord* heir = nullptr;
        CellRect box{};
    };
    std::map<std::uint32_t, Group> orphaned; // by si
    const auto& formulas = m_data.formulas;
    for (const auto& f : formulas)
        if (f.kind == FormulaKind::SharedMaster && m_edits.written(f.cell))
            orphaned[f.sharedIndex].master = &f;
    if (orphaned.empty())
        return;
    for (const auto& member : formulas) {
        if (member.kind != FormulaKind::SharedMember || m_edits.written(member.cell))
            continue;
        const auto group = orphaned.find(member.sharedIndex);
        if (group == orphaned.end())
            continue;
        auto& g = group->second;
        const CellRef c = m_data.cells[member.cell].ref();
        if (!g.heir) {
            g.heir = &member;
            g.box = CellRect{c.row, c.column, c.row, c.column};
        }
        g.box.firstRow = std::min(g.box.firstRow, c.row);
        g.box.lastRow = std::max(g.box.lastRow, c.row);
        g.box.firstColumn = std::min(g.box.firstColumn, c.column);
        g.box.lastColumn = std::max(g.box.lastColumn, c.column);
    }
    for (const auto& [si, g] : orphaned) {
        if (!g.heir)
            continue;
        const auto& from = m_data.cells[g.master->cell];
        const auto& to = m_data.cells[g.heir->cell];
        const std::string text =
            shiftFormula(formulaText(*g.master), to.row - from.row, to.column - from.column);
        std::string element = "<" + m_data.prefix + "f t=\"shared\" ref=\"" + toA1(g.box) +
                              "\" si=\"" + std::to_string(si) + "\">";
        appendXmlEscaped(element, text);
        element += "</" + m_data.prefix + "f>";
        m_promotions.emplace(g.heir->cell, std::move(element));
    }
}

// The output of a sheet being written: original bytes copied up to a
// position, new text in between, handed to the package in slices. The
// original is read on as far as the writing has come; what lies before
// that is let go.
class OoxmlWorksheet::Splice {
public:
    Splice(PartStream& original, std::size_t size, ZipWriter& zip)
        : m_original(original)
        , m_size(size)
        , m_zip(zip)
    {
        out.reserve(kChunk + 4096);
    }

    // The original bytes [begin, end), for as long as nothing before
    // `begin` is asked for again and no other call is made.
    std::string_view bytes(std::size_t begin, std::size_t end)
    {
        if (begin - m_windowBegin >= kChunk) {
            m_window.erase(0, begin - m_windowBegin);
            m_windowBegin = begin;
        }
        while (m_windowBegin + m_window.size() < end)
            if (m_original.read(m_window, kChunk) == 0)
                throw XmlError("the part ends before its cells do");
        return std::string_view(m_window).substr(begin - m_windowBegin, end - begin);
    }
    void copyTo(std::size_t position)
    {
        while (m_at < position) {
            const std::size_t n = std::min(position - m_at, kChunk);
            out.append(bytes(m_at, m_at + n));
            m_at += n;
            flushIfFull();
        }
    }
    void skipTo(std::size_t position) { m_at = position; }
    void flushIfFull()
    {
        if (out.size() >= kChunk) {
            m_zip.append(out);
            out.clear();
        }
    }
    void finish()
    {
        copyTo(m_size);
        // Reading past the end checks the part's size and checksum.
        std::string rest;
        if (m_original.read(rest, 1) != 0)
            throw XmlError("the part has changed since it was read");
        m_zip.append(out);
        out.clear();
    }

    std::string out;

private:
    PartStream& m_original;
    std::size_t m_size;
    ZipWriter& m_zip;
    std::string m_window; // the original's bytes from m_windowBegin on
    std::size_t m_windowBegin = 0;
    std::size_t m_at = 0;
};

void OoxmlWorksheet::write(ZipWriter& zip, PartStream& original)
{
    load(); // once more, when it was released
    computePromotions();
    m_dropsMultiCellFormula = false;
    for (const auto fi : m_multiCellFormulas)
        m_dropsMultiCellFormula = m_dropsMultiCellFormula || m_droppedFormula[fi];
    NewCellsByRow addedByRow;
    for (const auto& [at, value] : m_added)
        addedByRow[at.first].emplace_back(at.second, &value);

    Splice splice(original, m_data.size, zip);
    widenDimension(splice);
    auto pending = addedByRow.begin();
    std::size_t nextFormula = 0;
    for (const auto& row : m_data.rows) {
        while (pending != addedByRow.end() && pending->first < row.row) {
            splice.copyTo(row.begin);
            writeNewRow(splice.out, pending->first, pending->second);
            ++pending;
        }
        const NewCells* newCells = nullptr;
        if (pending != addedByRow.end() && pending->first == row.row)
            newCells = &(pending++)->second;
        writeRow(splice, row, newCells, nextFormula);
    }
    if (pending != addedByRow.end()) {
        const bool selfClosing = m_data.sheetDataEndTagBegin == m_data.sheetDataEnd;
        if (selfClosing) {
            splice.copyTo(m_data.sheetDataEnd - 2); // <sheetData/> opens up
            splice.out += '>';
            splice.skipTo(m_data.sheetDataEnd);
        } else {
            splice.copyTo(m_data.sheetDataEndTagBegin);
        }
        for (; pending != addedByRow.end(); ++pending)
            writeNewRow(splice.out, pending->first, pending->second);
        if (selfClosing)
            splice.out += "</" + m_data.prefix + "sheetData>";
    }
    splice.finish();
}

void OoxmlWorksheet::widenDimension(Splice& splice) const
{
    // The dimension, a hint for other readers, grows to cover new cells.
    if (m_added.empty() || m_data.dimensionEnd <= m_data.dimensionBegin)
        return;
    auto rect = parseA1Rect(m_data.dimension);
    if (!rect)
        return;
    for (const auto& [cell, value] : m_added) {
        rect->firstRow = std::min(rect->firstRow, cell.first);
        rect->lastRow = std::max(rect->lastRow, cell.first);
        rect->firstColumn = std::min(rect->firstColumn, cell.second);
        rect->lastColumn = std::max(rect->lastColumn, cell.second);
    }
    splice.copyTo(m_data.dimensionBegin);
    splice.out += toA1(*rect);
    splice.skipTo(m_data.dimensionEnd);
}

void OoxmlWorksheet::writeNewRow(std::string& out, std::int32_t row, const NewCells& cells) const
{
    out += "<" + m_data.prefix + "row r=\"" + std::to_string(row) + "\">";
    for (const auto& [column, value] : cells)
        writeNewCell(out, {row, column}, *value);
    out += "</" + m_data.prefix + "row>";
}

void OoxmlWorksheet::writeRow(Splice& splice, const RowRecord& row, const NewCells* newCells,
                              std::size_t& nextFormula) const
{
    const auto& formulas = m_data.formulas;
    std::size_t nextNew = 0;
    const auto newCellsBefore = [&](std::int32_t column) {
        while (newCells && nextNew < newCells->size() && (*newCells)[nextNew].first < column) {
            writeNewCell(splice.out, {row.row, (*newCells)[nextNew].first},
                         *(*newCells)[nextNew].second);
            ++nextNew;
        }
    };
    for (std::uint32_t i = row.firstCell; i < row.firstCell + row.cellCount; ++i) {
        const auto& cell = m_data.cells[i];
        if (newCells && nextNew < newCells->size() && (*newCells)[nextNew].first < cell.column) {
            splice.copyTo(cell.begin);
            newCellsBefore(cell.column);
        }
        const bool edit = m_edits.written(i);
        const bool hasFormula = cell.hasFormula();
        std::int32_t formula = -1;
        if (hasFormula) { // the last <f> of the cell counts
            while (nextFormula < formulas.size() && formulas[nextFormula].cell <= i)
                ++nextFormula;
            formula = static_cast<std::int32_t>(nextFormula) - 1;
        }
        const bool formulaChange =
            hasFormula && (m_droppedFormula[static_cast<std::size_t>(formula)] ||
                           m_promotions.count(i) || m_changedFormulas.count(i));
        // Kept formulas store their fresh results for programs that read cached values.
        std::optional<formula::Value> result;
        if (!edit && (hasFormula || !m_multiCellFormulas.empty()) && !m_changedFormulas.count(i))
            result = m_book.calculation().resultToStore(*this, i);
        const bool leftover = !result && !hasFormula && m_dropsMultiCellFormula &&
                              becomesPlainValue(cell) && insideDroppedFormula(cell);
        if (!edit && !formulaChange && !result && !leftover)
            continue;
        splice.copyTo(cell.begin);
        const std::string_view edited = edit ? m_edits.text(i) : std::string_view();
        writeCell(splice.out, cell, splice.bytes(cell.begin, cell.end), formula,
                  edit ? &edited : nullptr, i, result ? &*result : nullptr);
        splice.skipTo(cell.end);
        splice.flushIfFull();
    }
    if (!newCells || nextNew >= newCells->size())
        return;
    const bool selfClosing = row.endTagBegin == row.end;
    if (selfClosing) {
        splice.copyTo(row.end - 2); // <row .../> opens up to take its new cells
        splice.out += '>';
        splice.skipTo(row.end);
    } else {
        splice.copyTo(row.endTagBegin);
    }
    newCellsBefore(kMaxColumns + 1);
    if (selfClosing)
        splice.out += "</" + m_data.prefix + "row>";
}

void OoxmlWorksheet::renameStructuredReferences(const TablePart& table, const std::string& oldName,
                                                const std::string& newName)
{
    load();
    for (auto& own : m_tables)
        own->renameReferences(table, oldName, newName);
    for (std::uint32_t i = 0; i < m_data.formulas.size(); ++i) {
        const auto& f = m_data.formulas[i];
        const auto known = m_changedFormulas.find(f.cell);
        std::string text;
        if (known != m_changedFormulas.end()) {
            text = known->second;
        } else {
            text = formulaText(f);
            if (text.empty())
                continue;
        }
        const auto& cell = m_data.cells[f.cell];
        const bool inside = ownsTable(table) && table.ref().contains(cell.ref());
        std::string renamed =
            xlsx::renameStructuredReferences(text, table.name(), oldName, newName, inside);
        if (renamed != text)
            m_changedFormulas[f.cell] = std::move(renamed);
    }
}

} // namespace phonalyx::spreadsheet::xlsx

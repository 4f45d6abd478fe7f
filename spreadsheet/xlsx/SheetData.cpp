#include "SheetData.h"

#include "PartStream.h"
#include "XmlScanner.h"
#include "spreadsheet/core/CellRef.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace phonalyx::spreadsheet::xlsx {

namespace {

using Token = XmlScanner::Token;

CellType typeOf(std::string_view t)
{
    if (t.empty() || t == "n")
        return CellType::Number;
    if (t == "s")
        return CellType::SharedString;
    if (t == "b")
        return CellType::Boolean;
    if (t == "e")
        return CellType::Error;
    if (t == "str")
        return CellType::FormulaString;
    if (t == "inlineStr")
        return CellType::InlineString;
    if (t == "d")
        return CellType::Date;
    throw XmlError("a cell of unknown type \"" + std::string(t) + "\"");
}

// The reference of a cell's r attribute. Writers put it as "A1"; that form
// is read here without the general parser, which takes any other.
std::optional<CellRef> cellReference(std::string_view r) noexcept
{
    std::size_t i = 0;
    std::int32_t column = 0;
    while (i < r.size() && i < 3 && r[i] >= 'A' && r[i] <= 'Z')
        column = column * 26 + (r[i++] - 'A' + 1);
    const std::size_t digits = i;
    std::int32_t row = 0;
    while (i < r.size() && i - digits < 7 && r[i] >= '0' && r[i] <= '9')
        row = row * 10 + (r[i++] - '0');
    if (digits > 0 && i > digits && i == r.size() && r[digits] != '0' && column <= kMaxColumns &&
        row <= kMaxRows)
        return CellRef{row, column};
    return parseA1(r);
}

std::uint32_t offset(std::size_t at)
{
    return static_cast<std::uint32_t>(at);
}

// Thrown once a failure is known not to come from the end of the bytes in
// hand: its offset is in the part.
class Failure : public XmlError {
public:
    using XmlError::XmlError;
};

// Reads the part a slice at a time and parses what it holds: each step (a
// token of the document, or a child of its sheet data) runs on the bytes in
// hand; a step that runs off their end is undone and run again on more.
// Everything kept is copied or an offset, so what lies before a step goes.
class Parser {
public:
    Parser(PartStream& part, std::uint64_t size)
        : m_part(part)
        , m_scanner(m_xml)
    {
        if (size >= std::numeric_limits<std::uint32_t>::max())
            throw XmlError("the worksheet is too large");
        // Room for the cells ahead: a stored cell takes 20 to 60 bytes of XML.
        // Pages of the room that no cell reaches are never touched.
        m_data.cells.reserve(size / 24);
        m_data.size = offset(size);
    }

    SheetData run()
    {
        for (bool done = false; !done;)
            step([&] {
                const auto token = m_scanner.next();
                if (token == Token::End) {
                    if (!ended())
                        throw XmlError("the bytes in hand end inside markup"); // more needed
                    done = true;
                }
                if (token == Token::StartTag)
                    readTopLevel();
            });
        return std::move(m_data);
    }

    // Where the scanner stands: the offset of a failure that names none.
    std::size_t position() const noexcept { return m_base + m_scanner.begin(); }

private:
    static constexpr std::size_t kSlice = 1 << 20;
    static constexpr std::size_t kAhead = 256 << 10;

    std::uint32_t at(std::size_t inWindow) const { return offset(m_base + inWindow); }
    bool ended() const noexcept { return m_base + m_window.size() >= m_data.size; }

    // Keeps at least `ahead` bytes (or the rest of the part) after the
    // scanner's position, letting go of those before it.
    void fill(std::size_t ahead)
    {
        const std::size_t from = m_scanner.position();
        if (ended() || m_window.size() - from >= ahead)
            return;
        m_window.erase(0, from);
        m_base += from;
        while (!ended() && m_window.size() < ahead)
            if (m_part.read(m_window, std::max(kSlice, ahead - m_window.size())) == 0)
                throw Failure("the part ends before its declared size", m_base + m_window.size());
        m_xml = m_window;
        m_scanner = XmlScanner(m_xml);
    }

    template <typename Step> void step(Step&& run)
    {
        fill(kAhead);
        std::size_t from = m_scanner.position();
        const std::size_t cells = m_data.cells.size(), formulas = m_data.formulas.size(),
                          rows = m_data.rows.size(), texts = m_data.texts.size();
        const bool sorted = m_data.sorted;
        for (;;) {
            try {
                run();
                return;
            } catch (const Failure&) {
                throw;
            } catch (const XmlError& error) {
                if (ended())
                    throw Failure(error.what(),
                                  m_base + error.offset().value_or(m_scanner.begin()));
            }
            m_data.cells.resize(cells);
            m_data.formulas.resize(formulas);
            m_data.rows.resize(rows);
            m_data.texts.resize(texts);
            m_data.sorted = sorted;
            // Twice the bytes the step had.
            const std::size_t had = m_window.size() - from;
            m_scanner = XmlScanner(m_xml, from);
            fill(2 * had + kAhead);
            from = m_scanner.position(); // the window may have moved
        }
    }

    void readTopLevel()
    {
        const auto name = m_scanner.localName();
        if (name == "sheetData") {
            readSheetData();
        } else if (name == "dimension") {
            if (const auto ref = m_scanner.attribute("ref")) {
                m_data.dimensionBegin = at(static_cast<std::size_t>(ref->data() - m_xml.data()));
                m_data.dimensionEnd = m_data.dimensionBegin + offset(ref->size());
                m_data.dimension = std::string(*ref);
            }
        } else if (name == "autoFilter" && m_data.sheetDataEnd != 0 && !m_autoFilterSeen) {
            // The sheet's own filter follows its data; a table's lives in its part.
            m_data.autoFilter = parseA1Rect(m_scanner.attribute("ref").value_or(""));
            m_autoFilterSeen = true;
        } else if (name == "sheetProtection") {
            const auto sheet = m_scanner.attribute("sheet").value_or("0");
            m_data.protectedSheet = sheet == "1" || sheet == "true";
        }
    }

    void readSheetData()
    {
        m_data.prefix = std::string(m_scanner.prefix());
        if (!m_data.prefix.empty())
            m_data.prefix += ':';
        m_data.sheetDataBegin = at(m_scanner.begin());
        m_data.sheetDataStartTagEnd = at(m_scanner.end());
        if (m_scanner.selfClosing()) {
            m_data.sheetDataEndTagBegin = m_data.sheetDataEnd = at(m_scanner.end());
            return;
        }
        std::int32_t lastRow = 0;
        for (bool closed = false; !closed;)
            step([&] {
                const auto token = m_scanner.next();
                if (token == Token::End)
                    throw XmlError("the sheet data is not closed");
                if (token == Token::EndTag) {
                    m_data.sheetDataEndTagBegin = at(m_scanner.begin());
                    m_data.sheetDataEnd = at(m_scanner.end());
                    closed = true;
                    return;
                }
                if (token != Token::StartTag)
                    return;
                if (m_scanner.localName() != "row") {
                    m_scanner.skipElement();
                    return;
                }
                readRow(lastRow);
                lastRow = m_data.rows.back().row;
            });
    }

    void readRow(std::int32_t previousRow)
    {
        RowRecord row;
        row.begin = at(m_scanner.begin());
        row.startTagEnd = at(m_scanner.end());
        row.row = previousRow + 1;
        if (const auto r = m_scanner.attribute("r")) {
            std::int32_t n = 0;
            const auto [p, ec] = std::from_chars(r->data(), r->data() + r->size(), n);
            if (ec != std::errc() || p != r->data() + r->size() || n < 1 || n > kMaxRows)
                throw XmlError("a row numbered \"" + std::string(*r) + "\"");
            row.row = n;
        }
        const auto hidden = m_scanner.attribute("hidden").value_or("0");
        row.hidden = hidden == "1" || hidden == "true";
        if (row.row > kMaxRows)
            throw XmlError("a row beyond the last row of a sheet");
        row.firstCell = offset(m_data.cells.size());
        if (!m_scanner.selfClosing()) {
            std::int32_t column = 0;
            for (auto token = m_scanner.next();; token = m_scanner.next()) {
                if (token == Token::End)
                    throw XmlError("a row is not closed");
                if (token == Token::EndTag) {
                    row.endTagBegin = at(m_scanner.begin());
                    break;
                }
                if (token != Token::StartTag)
                    continue;
                if (m_scanner.localName() != "c") {
                    m_scanner.skipElement();
                    continue;
                }
                readCell(row.row, column);
                column = m_data.cells.back().column;
            }
        } else {
            row.endTagBegin = at(m_scanner.end());
        }
        row.end = at(m_scanner.end());
        row.cellCount = offset(m_data.cells.size()) - row.firstCell;
        m_data.rows.push_back(row);
    }

    void readCell(std::int32_t row, std::int32_t previousColumn)
    {
        CellRecord cell;
        cell.begin = at(m_scanner.begin());
        cell.row = row;
        cell.column = static_cast<std::uint32_t>(previousColumn + 1);
        // One pass for the three attributes, the first of each counting, over
        // all of them: the writer copies the others, which must be sound.
        std::optional<std::string_view> r, s, t;
        m_scanner.visitAttributes([&](std::string_view local, std::string_view value) {
            auto* slot = local == "r" ? &r : local == "s" ? &s : local == "t" ? &t : nullptr;
            if (slot && !*slot)
                *slot = value;
            return true;
        });
        if (r) {
            const auto ref = cellReference(*r);
            if (!ref)
                throw XmlError("a cell with the reference \"" + std::string(*r) + "\"");
            if (ref->row != row)
                throw XmlError("the cell " + std::string(*r) + " lies outside its row");
            cell.column = static_cast<std::uint32_t>(ref->column);
        }
        if (cell.column > kMaxColumns)
            throw XmlError("a cell beyond the last column of a sheet");
        if (s) {
            std::uint32_t style = 0;
            const auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), style);
            if (ec != std::errc())
                throw XmlError("a cell with the style \"" + std::string(*s) + "\"");
            cell.style = std::min(style, CellRecord::kLastStyle);
        }
        cell.typeCode = static_cast<std::uint8_t>(typeOf(t.value_or("")));
        std::size_t valueBegin = 0, valueEnd = 0;
        const auto index = offset(m_data.cells.size());
        if (!m_data.cells.empty()) {
            const auto& last = m_data.cells.back();
            if (last.row > row || (last.row == row && last.column >= cell.column))
                m_data.sorted = false;
        }
        if (!m_scanner.selfClosing()) {
            for (auto token = m_scanner.next();; token = m_scanner.next()) {
                if (token == Token::End)
                    throw XmlError("a cell is not closed");
                if (token == Token::EndTag)
                    break;
                if (token != Token::StartTag)
                    continue;
                const auto name = m_scanner.localName();
                if (name == "v") {
                    readValue(cell, valueBegin, valueEnd);
                } else if (name == "is") {
                    valueBegin = m_scanner.begin();
                    m_scanner.skipElement();
                    valueEnd = m_scanner.end();
                    cell.flags |= CellRecord::kHasValue;
                } else if (name == "f") {
                    cell.flags |= CellRecord::kFormula;
                    readFormula(index, cell.row, cell.column);
                } else {
                    m_scanner.skipElement();
                }
            }
        }
        cell.end = at(m_scanner.end());
        if (cell.hasValue())
            keepValue(cell, m_xml.substr(valueBegin, valueEnd - valueBegin), at(valueBegin));
        m_data.cells.push_back(cell);
    }

    // A number or a shared-string index is kept decoded when it reads
    // cleanly; any other value keeps its raw text, decoded (or found
    // damaged) when it is asked for, as it always was.
    void keepValue(CellRecord& cell, std::string_view raw, std::uint32_t where)
    {
        const char* const first = raw.data();
        const char* const last = raw.data() + raw.size();
        if (cell.type() == CellType::Number && !raw.empty()) {
            double number = 0;
            const auto [p, ec] = std::from_chars(first, last, number);
            if (ec == std::errc() && p == last && std::isfinite(number)) {
                cell.value.number = number;
                cell.flags |= CellRecord::kNumber;
                return;
            }
        } else if (cell.type() == CellType::SharedString) {
            std::uint32_t index = 0;
            const auto [p, ec] = std::from_chars(first, last, index);
            if (ec == std::errc() && p == last) {
                cell.value.stringIndex = index;
                cell.flags |= CellRecord::kStringIndex;
                return;
            }
        } else if (cell.type() == CellType::InlineString) {
            char bytes[sizeof where];
            std::memcpy(bytes, &where, sizeof where);
            m_data.texts.append(bytes, sizeof where);
        }
        cell.value.raw = keepText(raw);
    }

    TextSpan keepText(std::string_view raw)
    {
        if (m_data.texts.size() + raw.size() >= std::numeric_limits<std::uint32_t>::max())
            throw XmlError("the worksheet is too large");
        const TextSpan span{offset(m_data.texts.size()), offset(raw.size())};
        m_data.texts += raw;
        return span;
    }

    void readValue(CellRecord& cell, std::size_t& valueBegin, std::size_t& valueEnd)
    {
        cell.flags |= CellRecord::kValueElement;
        valueBegin = valueEnd = m_scanner.end();
        if (m_scanner.selfClosing())
            return;
        if (m_scanner.skipToPlainEndTag()) { // a value's text, as nearly always
            valueEnd = m_scanner.begin();
            cell.flags |= CellRecord::kHasValue;
            return;
        }
        for (auto token = m_scanner.next();; token = m_scanner.next()) {
            if (token == Token::End)
                throw XmlError("a value is not closed");
            if (token == Token::EndTag)
                break;
            if (token == Token::StartTag)
                throw XmlError("markup inside a cell value");
        }
        valueEnd = m_scanner.begin();
        cell.flags |= CellRecord::kHasValue;
    }

    void readFormula(std::uint32_t cellIndex, std::int32_t row, std::int32_t column)
    {
        FormulaRecord f;
        f.cell = cellIndex;
        f.begin = at(m_scanner.begin());
        std::optional<std::string_view> type, ref, si;
        m_scanner.visitAttributes([&](std::string_view local, std::string_view value) {
            auto* slot = local == "t"     ? &type
                         : local == "ref" ? &ref
                         : local == "si"  ? &si
                                          : nullptr;
            if (slot && !*slot)
                *slot = value;
            // The index matters to shared formulas only.
            return !(type && ref && (si || *type != "shared"));
        });
        const auto t = type.value_or("normal");
        if (ref) {
            if (const auto rect = parseA1Rect(*ref))
                f.ref = *rect;
            else
                throw XmlError("a formula with the range \"" + std::string(*ref) + "\"");
        }
        if (t == "shared") {
            const auto index = si.value_or("");
            const auto [p, ec] =
                std::from_chars(index.data(), index.data() + index.size(), f.sharedIndex);
            if (ec != std::errc() || p != index.data() + index.size())
                throw XmlError("a shared formula with the index \"" + std::string(index) + "\"");
            f.kind = ref ? FormulaKind::SharedMaster : FormulaKind::SharedMember;
        } else if (t == "array") {
            f.kind = FormulaKind::Array;
        } else if (t == "dataTable") {
            f.kind = FormulaKind::DataTable;
        }
        if ((f.kind == FormulaKind::Array || f.kind == FormulaKind::DataTable) && !ref)
            f.ref = CellRect{row, column, row, column};
        if (m_scanner.selfClosing()) {
            f.end = at(m_scanner.end());
        } else {
            const std::size_t textBegin = m_scanner.end();
            m_scanner.skipElement();
            f.end = at(m_scanner.end());
            f.text = keepText(m_xml.substr(textBegin, m_scanner.begin() - textBegin));
        }
        m_data.formulas.push_back(std::move(f));
    }

    PartStream& m_part;
    std::string m_window; // the part's bytes from m_base on
    std::size_t m_base = 0;
    std::string_view m_xml; // the window
    XmlScanner m_scanner;
    SheetData m_data;
    bool m_autoFilterSeen = false;
};

} // namespace

std::uint32_t SheetData::inlineStringOffset(const CellRecord& cell) const noexcept
{
    std::uint32_t where = 0;
    std::memcpy(&where, texts.data() + cell.value.raw.offset - sizeof where, sizeof where);
    return where;
}

std::int32_t SheetData::formulaOf(std::uint32_t index) const noexcept
{
    if (!cells[index].hasFormula())
        return -1;
    // Formulas come in document order, as the cells do.
    const auto after = std::upper_bound(
        formulas.begin(), formulas.end(), index,
        [](std::uint32_t cell, const FormulaRecord& formula) { return cell < formula.cell; });
    return static_cast<std::int32_t>(after - formulas.begin()) - 1;
}

SheetData parseSheetData(PartStream& part, std::uint64_t size)
{
    Parser parser(part, size);
    try {
        return parser.run();
    } catch (const XmlError& error) {
        if (error.offset())
            throw;
        throw XmlError(error.what(), parser.position());
    }
}

} // namespace phonalyx::spreadsheet::xlsx

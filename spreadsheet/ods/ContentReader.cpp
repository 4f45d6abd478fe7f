#include "ContentReader.h"

#include "CellContent.h"
#include "StartTag.h"
#include "spreadsheet/core/CellRef.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace phonalyx::spreadsheet::ods {

using xlsx::XmlScanner;

std::int32_t repeatCount(const XmlScanner& scan, std::string_view name, std::int32_t limit)
{
    return repeatValue(scan.attribute(name), limit);
}

std::int32_t repeatValue(std::optional<std::string_view> value, std::int32_t limit)
{
    if (!value)
        return 1;
    std::int64_t count = 0;
    const auto result = std::from_chars(value->data(), value->data() + value->size(), count);
    if (result.ec == std::errc::result_out_of_range)
        return limit;
    if (result.ec != std::errc() || count < 1)
        return 1;
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, limit));
}

ResultType resultTypeOf(std::string_view type)
{
    static constexpr std::pair<std::string_view, ResultType> kTypes[] = {
        {"float", ResultType::Float},       {"percentage", ResultType::Percentage},
        {"currency", ResultType::Currency}, {"date", ResultType::Date},
        {"time", ResultType::Time},         {"boolean", ResultType::Boolean},
        {"string", ResultType::String},
    };
    if (type.empty())
        return ResultType::None;
    for (const auto& [name, result] : kTypes)
        if (type == name)
            return result;
    return ResultType::Other;
}

std::uint32_t columnDefaultStyle(const TableLayout& table, std::int32_t column)
{
    const auto it =
        std::upper_bound(table.columns.begin(), table.columns.end(), column,
                         [](std::int32_t c, const ColumnRun& run) { return c < run.column; });
    if (it == table.columns.begin())
        return kNoStyle;
    const ColumnRun& run = *(it - 1);
    return column < run.column + run.repeat ? run.defaultStyle : kNoStyle;
}

namespace {

// What an open element is to the reader.
enum class Kind : std::uint8_t {
    Other,
    Root,
    AutomaticStyles,
    Body,
    Spreadsheet,
    CalculationSettings,
    Names,
    Table,
    ColumnGroup,
    RowGroup,
    Row,
    Cell,
};

class Reader {
public:
    Reader(PartWindow& part, std::string_view stylesXml, const CellObserver& observe)
        : m_part(part)
        , m_stylesXml(stylesXml)
        , m_observe(observe)
    {}

    Content read(std::uint64_t& errorOffset)
    {
        std::uint64_t pos = 0;
        for (;;) {
            if (pos >= m_part.end() && !m_part.grow())
                break;
            const std::uint64_t base = m_part.base();
            // A row's cells are most of the part: their tags are read in one
            // pass when they are common ones.
            if (!m_stack.empty() && m_stack.back() == Kind::Row &&
                m_tag.read(m_part.window(), pos - base) && isCell(m_tag.localName())) {
                try {
                    pos = cell(base + m_tag.begin(), base + m_tag.end());
                } catch (const xlsx::XmlError&) {
                    errorOffset = base + m_tag.begin();
                    throw;
                }
                m_part.release(m_inStyles ? m_stylesBegin : m_inRow ? m_row.begin : pos);
                continue;
            }
            XmlScanner scan(m_part.window(), pos - base);
            XmlScanner::Token token;
            try {
                token = scan.next();
            } catch (const xlsx::XmlError&) {
                // A token cut by the end of the window: inflate more, retry.
                if (m_part.grow())
                    continue;
                errorOffset = base + scan.position();
                throw;
            }
            if (token == XmlScanner::Token::End) {
                if (m_part.grow())
                    continue;
                break;
            }
            std::uint64_t end = base + scan.end();
            if (token == XmlScanner::Token::StartTag) {
                try {
                    end = start(scan, base + scan.begin(), end);
                } catch (const xlsx::XmlError&) {
                    errorOffset = base + scan.begin();
                    throw;
                }
            } else if (token == XmlScanner::Token::EndTag) {
                if (m_stack.empty())
                    throw ContentError("The content part has an end tag without its start.", false,
                                       base + scan.begin());
                const Kind kind = m_stack.back();
                m_stack.pop_back();
                try {
                    finish(kind, end);
                } catch (const xlsx::XmlError&) {
                    errorOffset = base + scan.begin();
                    throw;
                }
            }
            pos = end;
            // Keep the open automatic styles or row whole; drop what is read.
            m_part.release(m_inStyles ? m_stylesBegin : m_inRow ? m_row.begin : pos);
        }
        if (!m_stack.empty()) {
            errorOffset = m_part.end();
            throw xlsx::XmlError("the content part ends before its elements do");
        }
        if (!m_spreadsheet)
            throw ContentError("The content part holds no spreadsheet.", false, 0);
        return std::move(m_content);
    }

private:
    // Returns where reading goes on: past the element when it was read whole.
    std::uint64_t start(const XmlScanner& scan, std::uint64_t begin, std::uint64_t end)
    {
        const std::string_view name = scan.localName();
        const Kind parent = m_stack.empty() ? Kind::Other : m_stack.back();
        Kind kind = Kind::Other;
        if (m_stack.empty()) {
            if (name != "document-content")
                throw ContentError("The content part has no document content.", false, begin);
            kind = Kind::Root;
            readPrefixes(scan);
        } else if (parent == Kind::Root && name == "automatic-styles") {
            kind = Kind::AutomaticStyles;
            m_inStyles = true;
            m_stylesBegin = begin;
        } else if (parent == Kind::Root && name == "body") {
            kind = Kind::Body;
        } else if (parent == Kind::Body) {
            if (name != "spreadsheet")
                throw ContentError("The document holds " + std::string(name) +
                                       " content, not a spreadsheet.",
                                   true, begin);
            kind = Kind::Spreadsheet;
            m_spreadsheet = true;
            if (!m_content.styles)
                m_content.styles = std::make_unique<DataStyles>(m_stylesXml, std::string_view());
        } else if (parent == Kind::Spreadsheet && name == "calculation-settings") {
            kind = Kind::CalculationSettings;
        } else if (parent == Kind::CalculationSettings && name == "null-date") {
            if (const auto value = scan.attribute("date-value"))
                if (const auto days = daysSince1899(*value))
                    m_content.nullDate = *days;
        } else if ((parent == Kind::Spreadsheet || parent == Kind::Table) &&
                   name == "named-expressions") {
            kind = Kind::Names;
        } else if (parent == Kind::Names && (name == "named-range" || name == "named-expression")) {
            readName(scan, name == "named-range");
        } else if (parent == Kind::Spreadsheet && name == "table") {
            kind = Kind::Table;
            startTable(scan, end);
        } else if ((parent == Kind::Table || parent == Kind::ColumnGroup) &&
                   (name == "table-columns" || name == "table-column-group" ||
                    name == "table-header-columns")) {
            kind = Kind::ColumnGroup;
        } else if ((parent == Kind::Table || parent == Kind::ColumnGroup) &&
                   name == "table-column") {
            readColumn(scan);
        } else if ((parent == Kind::Table || parent == Kind::RowGroup) &&
                   (name == "table-rows" || name == "table-row-group" ||
                    name == "table-header-rows")) {
            kind = Kind::RowGroup;
        } else if ((parent == Kind::Table || parent == Kind::RowGroup) && name == "table-row") {
            kind = Kind::Row;
            startRow(scan, begin);
        } else if (parent == Kind::Row && isCell(name)) {
            m_tag.take(scan);
            return cell(begin, end);
        } else if (parent == Kind::Cell && (name == "p" || name == "h" || name == "list")) {
            m_cellContent = true;
        }
        if (scan.selfClosing())
            finish(kind, end);
        else
            m_stack.push_back(kind);
        return end;
    }

    static bool isCell(std::string_view name)
    {
        return name == "table-cell" || name == "covered-table-cell";
    }

    // A cell whose start tag m_tag holds; returns where reading goes on.
    std::uint64_t cell(std::uint64_t begin, std::uint64_t end)
    {
        if (const auto cellEnd = startCell(begin, end)) {
            finishCell(*cellEnd);
            return *cellEnd;
        }
        if (m_tag.selfClosing())
            finishCell(end);
        else
            m_stack.push_back(Kind::Cell);
        return end;
    }

    void finish(Kind kind, std::uint64_t end)
    {
        switch (kind) {
        case Kind::AutomaticStyles:
            m_content.styles = std::make_unique<DataStyles>(
                m_stylesXml, m_part.bytes(m_stylesBegin, end), m_stylesBegin);
            m_inStyles = false;
            break;
        case Kind::Cell:
            finishCell(end);
            break;
        case Kind::Row:
            finishRow(end);
            break;
        case Kind::Table:
            // The lists grew by doubling; what they hold is final now, and
            // kept until the workbook closes.
            table().formulas.shrink_to_fit();
            table().rows.shrink_to_fit();
            break;
        default:
            break;
        }
    }

    void readPrefixes(const XmlScanner& scan)
    {
        xlsx::forEachAttribute(
            scan.rawAttributes(), [&](std::string_view name, std::string_view value) {
                if (!name.starts_with("xmlns:"))
                    return;
                const std::string prefix(name.substr(6));
                if (value == "urn:oasis:names:tc:opendocument:xmlns:office:1.0")
                    m_content.prefixes.office = prefix;
                else if (value == "urn:oasis:names:tc:opendocument:xmlns:table:1.0")
                    m_content.prefixes.table = prefix;
                else if (value == "urn:oasis:names:tc:opendocument:xmlns:text:1.0")
                    m_content.prefixes.text = prefix;
            });
    }

    TableLayout& table() { return m_content.tables.back(); }

    void readName(const XmlScanner& scan, bool range)
    {
        NamedExpression named;
        const std::string_view attributes = scan.rawAttributes();
        named.name = xlsx::unescaped(standardAttribute(attributes, "name").value_or(""));
        // Names inside a table belong to it; the document's come after the tables.
        named.table = m_stack.size() >= 2 && m_stack[m_stack.size() - 1] == Kind::Names &&
                              m_stack[m_stack.size() - 2] == Kind::Table
                          ? static_cast<int>(m_content.tables.size()) - 1
                          : -1;
        if (range)
            named.rangeAddress =
                xlsx::unescaped(standardAttribute(attributes, "cell-range-address").value_or(""));
        else
            named.expression =
                xlsx::unescaped(standardAttribute(attributes, "expression").value_or(""));
        if (!named.name.empty())
            m_content.names.push_back(std::move(named));
    }
    DataStyles& styles() { return *m_content.styles; }

    std::uint32_t defaultStyleOf(const XmlScanner& scan)
    {
        const auto style = scan.attribute("default-cell-style-name");
        return style ? styles().cellStyleIndex(xlsx::unescaped(*style)) : kNoStyle;
    }

    void startTable(const XmlScanner& scan, std::uint64_t end)
    {
        m_content.tables.emplace_back();
        const std::string_view attributes = scan.rawAttributes();
        table().name = xlsx::unescaped(standardAttribute(attributes, "name").value_or(""));
        table().protectedSheet = standardAttribute(attributes, "protected").value_or("") == "true";
        table().rowsEnd = end;
        m_nextColumn = 1;
    }

    void readColumn(const XmlScanner& scan)
    {
        const std::int32_t repeat = repeatCount(scan, "number-columns-repeated", kMaxColumns);
        if (m_nextColumn <= kMaxColumns) {
            const std::uint32_t style = defaultStyleOf(scan);
            if (style != kNoStyle)
                table().columns.push_back({m_nextColumn, repeat, style});
        }
        m_nextColumn = std::min(m_nextColumn + repeat, kMaxColumns + 1);
    }

    void startRow(const XmlScanner& scan, std::uint64_t begin)
    {
        m_inRow = true;
        m_row = RowRun{};
        m_row.row = table().rowCount + 1;
        m_row.repeat = repeatCount(scan, "number-rows-repeated", kMaxRows);
        m_row.begin = begin;
        m_row.firstCell = static_cast<std::uint32_t>(table().cells.size());
        m_row.firstStyle = static_cast<std::uint32_t>(table().styles.size());
        m_row.defaultStyle = defaultStyleOf(scan);
        const auto visibility = scan.attribute("visibility");
        m_row.visibility = visibility == "collapse" ? RowVisibility::Collapsed
                           : visibility == "filter" ? RowVisibility::Filtered
                                                    : RowVisibility::Visible;
        m_rowBeyondSheet = m_row.row > kMaxRows;
        m_row.repeat = std::min(m_row.repeat, kMaxRows - m_row.row + 1);
        m_column = 1;
    }

    void finishRow(std::uint64_t end)
    {
        m_inRow = false;
        TableLayout& t = table();
        t.rowsEnd = end;
        if (m_rowBeyondSheet)
            return;
        m_row.end = end;
        m_row.cellCount = static_cast<std::uint32_t>(t.cells.size()) - m_row.firstCell;
        m_row.styleCount = static_cast<std::uint32_t>(t.styles.size()) - m_row.firstStyle;
        if (m_row.cellCount > 0) {
            const CellRun& first = t.cells[m_row.firstCell];
            const CellRun& last = t.cells.back();
            if (t.firstUsedRow == 0)
                t.firstUsedRow = m_row.row;
            t.lastUsedRow = m_row.row + m_row.repeat - 1;
            t.firstUsedColumn = t.firstUsedColumn == 0
                                    ? first.column
                                    : std::min<std::int32_t>(t.firstUsedColumn, first.column);
            t.lastUsedColumn = std::max(t.lastUsedColumn, last.column + last.repeat - 1);
        }
        t.rows.push_back(m_row);
        t.rowCount = m_row.row + m_row.repeat - 1;
    }

    // Reads a cell's start tag; returns the end of the cell when it is one
    // plain paragraph that the window holds (its children need no reading).
    std::optional<std::uint64_t> startCell(std::uint64_t begin, std::uint64_t end)
    {
        m_cellBegin = begin;
        m_cellTagEnd = end - begin;
        m_valueTexts.clear();
        m_cellValue = ValueAttributes{};
        std::optional<std::string_view> repeat, style, formula, matrixRows, matrixColumns;
        for (const auto& [name, value] : m_tag.attributes()) {
            if (takeValueAttribute(m_cellValue, name, value))
                continue;
            const std::string_view local = xlsx::localPart(name);
            if (local == "number-columns-repeated")
                repeat = value;
            else if (local == "style-name")
                style = value;
            else if (local == "formula")
                formula = value;
            else if (local == "number-matrix-rows-spanned")
                matrixRows = value;
            else if (local == "number-matrix-columns-spanned")
                matrixColumns = value;
        }
        m_cellRepeat = repeatValue(repeat, kMaxColumns);
        m_cellContent = !m_cellValue.type.empty() && m_cellValue.type != "void";
        m_cellFormula = formula.has_value();
        if (formula) {
            m_formula = FormulaCell{};
            m_formula.begin = begin;
            m_formula.resultType = resultTypeOf(m_cellValue.type);
            m_formulaText.clear();
            xlsx::appendUnescaped(m_formulaText, *formula);
            if (matrixRows || matrixColumns) {
                m_formula.matrixRows = repeatValue(matrixRows, kMaxRows);
                m_formula.matrixColumns = repeatValue(matrixColumns, kMaxColumns);
            }
        }
        m_storedValue = m_cellFormula && m_cellValue.type.empty()
                            ? StoredValue{}
                            : storedValue(m_cellValue, m_content.nullDate, m_valueTexts);
        m_cellStyle = kNoStyle;
        if (style)
            m_cellStyle = styles().cellStyleIndex(
                style->find('&') == std::string_view::npos ? *style : xlsx::unescaped(*style));
        if (m_tag.selfClosing())
            return std::nullopt;
        const std::string_view window = m_part.window();
        const std::size_t tagEnd = end - m_part.base();
        const std::size_t plainEnd = plainCellEnd(window, tagEnd, m_tag.name());
        if (plainEnd == std::string_view::npos)
            return std::nullopt;
        m_cellContent = true;
        m_cellValueFresh = true;
        return m_part.base() + plainEnd;
    }

    void finishCell(std::uint64_t end)
    {
        const std::int32_t column = m_column;
        m_column = std::min(m_column + m_cellRepeat, kMaxColumns + 1);
        const bool fresh = std::exchange(m_cellValueFresh, false);
        if (m_rowBeyondSheet || column > kMaxColumns)
            return;
        TableLayout& t = table();
        const bool shown = m_cellContent;
        // A formula cell is listed even without a result: it has one to calculate.
        if (m_cellFormula)
            m_cellContent = true;
        const bool listStyle = t.protectedSheet;
        if (!m_cellContent && !listStyle)
            return;
        std::uint32_t style = m_cellStyle;
        if (style == kNoStyle)
            style = m_row.defaultStyle;
        if (style == kNoStyle)
            style = columnDefaultStyle(t, column);
        if (style == kNoStyle)
            style = styles().cellStyleIndex("Default");
        const std::int32_t repeat = std::min(m_cellRepeat, kMaxColumns - column + 1);
        if (listStyle)
            t.styles.push_back({column, repeat, style});
        if (!m_cellContent)
            return;
        const std::string_view element = m_part.bytes(m_cellBegin, end);
        const CellStyle& cellStyle = styles().cellStyle(style);
        // The attributes read with the start tag point into the window, which
        // may have moved since unless the cell was read in one go.
        const std::string text =
            fresh ? displayText(element, m_cellTagEnd, m_cellValue, cellStyle, m_content.nullDate)
                  : displayText(element, cellStyle, m_content.nullDate);
        if (m_observe && shown)
            m_observe(element, cellStyle, text);
        if (m_cellFormula) {
            m_formula.row = m_row.row;
            m_formula.rows = m_row.repeat;
            m_formula.column = column;
            m_formula.columns = repeat;
            m_formula.cell = static_cast<std::uint32_t>(t.cells.size());
            m_formula.formulaOffset = t.formulaTexts.size();
            m_formula.formulaLength = static_cast<std::uint32_t>(m_formulaText.size());
            t.formulaTexts += m_formulaText;
            t.formulas.push_back(m_formula);
        }
        t.cells.push_back({static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(repeat),
                           style, appendPrefixed(t.texts, text)});
        StoredValue value = m_storedValue;
        if (value.kind == StoredValue::Kind::Text) {
            value.textOffset = t.valueTexts.size();
            t.valueTexts += std::string_view(m_valueTexts)
                                .substr(m_storedValue.textOffset, m_storedValue.textLength);
        }
        m_valueTexts.clear();
        t.values.push_back(value);
    }

    PartWindow& m_part;
    std::string_view m_stylesXml;
    const CellObserver& m_observe;
    Content m_content;
    std::vector<Kind> m_stack;
    bool m_spreadsheet = false;
    bool m_inStyles = false;
    std::uint64_t m_stylesBegin = 0;
    std::int32_t m_nextColumn = 1;
    // The open row and cell.
    bool m_inRow = false;
    bool m_rowBeyondSheet = false;
    RowRun m_row{};
    std::int32_t m_column = 1;
    std::uint64_t m_cellBegin = 0;
    std::uint64_t m_cellTagEnd = 0; // relative to the cell's start
    ValueAttributes m_cellValue;    // views into the window
    bool m_cellValueFresh = false;  // m_cellValue still points at the cell
    std::int32_t m_cellRepeat = 1;
    bool m_cellContent = false;
    std::uint32_t m_cellStyle = kNoStyle;
    bool m_cellFormula = false;
    FormulaCell m_formula{};
    StartTag m_tag;            // the open cell's start tag
    std::string m_formulaText; // the open cell's formula, unescaped
    StoredValue m_storedValue;
    std::string m_valueTexts; // the open cell's text value, when not what it shows
};

} // namespace

Content readContent(PartWindow& part, std::string_view stylesXml, std::uint64_t& errorOffset,
                    const CellObserver& observe)
{
    return Reader(part, stylesXml, observe).read(errorOffset);
}

} // namespace phonalyx::spreadsheet::ods

#include "TableReader.h"

#include "CellContent.h"
#include "spreadsheet/core/CellRef.h"

#include <algorithm>
#include <charconv>

namespace phonalyx::spreadsheet::ods {

using xlsx::XmlScanner;

std::int32_t repeatCount(const XmlScanner& scan, std::string_view name, std::int32_t limit)
{
    const auto value = scan.attribute(name);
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

class Reader {
public:
    Reader(XmlScanner& scan, DataStyles& styles)
        : m_scan(scan)
        , m_styles(styles)
    {}

    TableLayout read()
    {
        const std::string_view attributes = m_scan.rawAttributes();
        m_table.name = xlsx::unescaped(standardAttribute(attributes, "name").value_or(""));
        m_table.protectedSheet = standardAttribute(attributes, "protected").value_or("") == "true";
        if (m_scan.selfClosing())
            return std::move(m_table);
        m_table.rowsEnd = m_scan.end();
        int depth = 1;
        while (depth > 0) {
            switch (m_scan.next()) {
            case XmlScanner::Token::StartTag: {
                const std::string_view name = m_scan.localName();
                if (name == "table-column") {
                    readColumn();
                } else if (name == "table-row") {
                    readRow();
                } else if (name == "table-columns" || name == "table-column-group" ||
                           name == "table-header-columns" || name == "table-rows" ||
                           name == "table-row-group" || name == "table-header-rows") {
                    if (!m_scan.selfClosing())
                        ++depth;
                } else {
                    m_scan.skipElement(); // forms, shapes, sources, named ranges
                }
                break;
            }
            case XmlScanner::Token::EndTag:
                --depth;
                break;
            case XmlScanner::Token::Text:
                break;
            case XmlScanner::Token::End:
                throw xlsx::XmlError("a table without its end");
            }
        }
        return std::move(m_table);
    }

private:
    std::uint32_t defaultStyleOf()
    {
        const auto style = m_scan.attribute("default-cell-style-name");
        return style ? m_styles.cellStyleIndex(xlsx::unescaped(*style)) : kNoStyle;
    }

    void readColumn()
    {
        const std::int32_t repeat = repeatCount(m_scan, "number-columns-repeated", kMaxColumns);
        if (m_nextColumn <= kMaxColumns) {
            const std::uint32_t style = defaultStyleOf();
            if (style != kNoStyle)
                m_table.columns.push_back({m_nextColumn, repeat, style});
        }
        m_nextColumn += std::min(repeat, kMaxColumns);
        m_scan.skipElement();
    }

    void readRow()
    {
        RowRun row{};
        row.row = m_table.rowCount + 1;
        row.repeat = repeatCount(m_scan, "number-rows-repeated", kMaxRows);
        row.begin = m_scan.begin();
        row.firstCell = static_cast<std::uint32_t>(m_table.cells.size());
        row.defaultStyle = defaultStyleOf();
        if (row.row > kMaxRows) {
            m_scan.skipElement();
            m_table.rowsEnd = m_scan.end();
            return;
        }
        row.repeat = std::min(row.repeat, kMaxRows - row.row + 1);
        std::int32_t column = 1;
        if (!m_scan.selfClosing()) {
            int depth = 1;
            while (depth > 0) {
                switch (m_scan.next()) {
                case XmlScanner::Token::StartTag: {
                    const std::string_view name = m_scan.localName();
                    if (name == "table-cell" || name == "covered-table-cell")
                        column = readCell(column, row);
                    else
                        m_scan.skipElement();
                    break;
                }
                case XmlScanner::Token::EndTag:
                    --depth;
                    break;
                case XmlScanner::Token::Text:
                    break;
                case XmlScanner::Token::End:
                    throw xlsx::XmlError("a table row without its end");
                }
            }
        }
        row.end = m_scan.end();
        row.cellCount = static_cast<std::uint32_t>(m_table.cells.size()) - row.firstCell;
        if (row.cellCount > 0) {
            const CellRun& first = m_table.cells[row.firstCell];
            const CellRun& last = m_table.cells.back();
            if (m_table.firstUsedRow == 0)
                m_table.firstUsedRow = row.row;
            m_table.lastUsedRow = row.row + row.repeat - 1;
            m_table.firstUsedColumn = m_table.firstUsedColumn == 0
                                          ? first.column
                                          : std::min(m_table.firstUsedColumn, first.column);
            m_table.lastUsedColumn =
                std::max(m_table.lastUsedColumn, last.column + last.repeat - 1);
        }
        m_table.rows.push_back(row);
        m_table.rowCount = row.row + row.repeat - 1;
        m_table.rowsEnd = row.end;
    }

    // Reads one cell element; returns the column after it.
    std::int32_t readCell(std::int32_t column, const RowRun& row)
    {
        const std::uint64_t begin = m_scan.begin();
        const std::int32_t repeat = repeatCount(m_scan, "number-columns-repeated", kMaxColumns);
        const std::string_view attributes = m_scan.rawAttributes();
        const auto type = standardAttribute(attributes, "value-type");
        bool content = type && *type != "void";
        const auto styleName = standardAttribute(attributes, "style-name");
        if (standardAttribute(attributes, "formula"))
            m_table.formulaCells.push_back(begin);
        if (!m_scan.selfClosing()) {
            int depth = 1;
            while (depth > 0) {
                switch (m_scan.next()) {
                case XmlScanner::Token::StartTag:
                    if (depth == 1 && !content) {
                        const std::string_view name = m_scan.localName();
                        content = name == "p" || name == "h" || name == "list";
                    }
                    if (!m_scan.selfClosing())
                        ++depth;
                    break;
                case XmlScanner::Token::EndTag:
                    --depth;
                    break;
                case XmlScanner::Token::Text:
                    break;
                case XmlScanner::Token::End:
                    throw xlsx::XmlError("a table cell without its end");
                }
            }
        }
        if (content && column <= kMaxColumns) {
            std::uint32_t style = kNoStyle;
            if (styleName)
                style = m_styles.cellStyleIndex(xlsx::unescaped(*styleName));
            if (style == kNoStyle)
                style = row.defaultStyle;
            if (style == kNoStyle)
                style = columnDefaultStyle(m_table, column);
            if (style == kNoStyle)
                style = m_styles.cellStyleIndex("Default");
            const std::uint64_t length = m_scan.end() - begin;
            if (length > 0xffffffffu)
                throw xlsx::XmlError("a table cell larger than 4 GiB");
            m_table.cells.push_back({column, std::min(repeat, kMaxColumns - column + 1), begin,
                                     static_cast<std::uint32_t>(length), style});
        }
        return std::min(column + repeat, kMaxColumns + 1);
    }

    XmlScanner& m_scan;
    DataStyles& m_styles;
    TableLayout m_table;
    std::int32_t m_nextColumn = 1;
};

} // namespace

TableLayout readTable(XmlScanner& scan, DataStyles& styles)
{
    return Reader(scan, styles).read();
}

} // namespace phonalyx::spreadsheet::ods

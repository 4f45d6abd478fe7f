/*
 * Streams content.xml back out through a sink, copying its bytes as they inflate except where a
 * table row holds edits or a formula cell has a listed result. Writer::write goes through the
 * tables in order. Each table's row runs that hold edits are split by writeRowRun and rewritten by
 * writeEditedRow, and edits past the table's last row become new rows. The writer keeps the offset
 * copied so far and a 1 MiB output buffer. It needs edits sorted by row and then by column, and
 * formula results sorted by start offset.
 */
#include "ContentWriter.h"

#include "CellContent.h"
#include "ContentReader.h"
#include "PartWindow.h"
#include "StartTag.h"
#include "spreadsheet/xlsx/XmlScanner.h"

#include <algorithm>
#include <limits>
#include <span>

namespace phonalyx::spreadsheet::ods {

using xlsx::XmlScanner;

namespace {

using Edits = std::span<const CellEdits::Edit>;

// Escapes the three markup characters, and a double quote in attributes. Bytes below 0x20 are
// dropped, except a tab in an attribute, while bytes from 0x80 pass so UTF-8 survives. In text
// mode a newline or tab is dropped, so appendParagraphs turns them into elements first. For
// example, "a<b" becomes "a&lt;b".
void appendEscaped(std::string& out, std::string_view text, bool attribute)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"' && attribute)
            out += "&quot;";
        else if (u >= 0x20 || (attribute && c == '\t'))
            out += c; // control characters cannot appear in XML text
    }
}

// Attributes a written string cell no longer has: its old value, its
// formula, its repeat (a written cell stands alone) and any array it began.
bool dropsOnWrite(std::string_view qualified)
{
    // Only the local part is compared, so whatever prefix the document binds to these namespaces
    // does not matter; the style name is not listed and so stays on the written cell.
    const std::string_view local = xlsx::localPart(qualified);
    // Most attributes a cell has are the style and these: sorted by length
    // first, as a cell asks for each of them.
    switch (local.size()) {
    case 5:
        return local == "value";
    case 7:
        return local == "formula";
    case 8:
        return local == "currency";
    case 10:
        // Three names share length 10, so this case is the only one that tests more than one name.
        return local == "value-type" || local == "date-value" || local == "time-value";
    case 12:
        return local == "string-value";
    case 13:
        return local == "boolean-value";
    case 23:
        return local == "number-columns-repeated";
    case 26:
        return local == "number-matrix-rows-spanned";
    case 29:
        return local == "number-matrix-columns-spanned";
    default:
        return false;
    }
}

// The attributes of a formula's cached result, dropped so that applications
// calculate the formula when they load the document.
bool isCachedResult(std::string_view qualified)
{
    // These are the value attributes of dropsOnWrite without the formula, repeat and matrix spans,
    // so a recalculated cell keeps its formula and layout.
    static constexpr std::string_view cached[] = {"value-type", "value",         "date-value",
                                                  "time-value", "boolean-value", "string-value",
                                                  "currency"};
    const std::string_view local = xlsx::localPart(qualified);
    return std::find(std::begin(cached), std::end(cached), local) != std::end(cached);
}

// An attribute's raw value for a double-quoted attribute: entities stay as
// written; a double quote can only be there if the value was single-quoted.
void appendQuoted(std::string& out, std::string_view raw)
{
    // Each double quote becomes &quot;, and the rest, entities included, is copied untouched so
    // nothing is escaped twice. For example, the raw text say "hi" becomes say &quot;hi&quot;.
    for (;;) {
        const auto quote = raw.find('"');
        if (quote == std::string_view::npos) {
            out += raw;
            return;
        }
        out += raw.substr(0, quote);
        out += "&quot;";
        raw.remove_prefix(quote + 1);
    }
}

// A start tag with a repeat attribute set to
// `count` (dropped for 1) and everything else as read.
void appendStartTag(std::string& out, std::string_view tagName, std::string_view rawAttributes,
                    bool selfClosing, std::string_view repeatName, std::int32_t count,
                    const std::string& tablePrefix, bool dropCachedResult)
{
    // Namespace declarations are always kept, even if their local part matched.
    out += '<';
    out += tagName;
    xlsx::forEachAttribute(rawAttributes, [&](std::string_view name, std::string_view value) {
        if (!name.starts_with("xmlns") &&
            (xlsx::localPart(name) == repeatName || (dropCachedResult && isCachedResult(name))))
            return;
        out += ' ';
        out += name;
        out += "=\"";
        appendQuoted(out, value);
        out += '"';
    });
    // The old repeat was dropped above, so the new one is added last; for example, a count of 3
    // under the prefix "table" adds table:number-rows-repeated="3".
    if (count > 1) {
        out += ' ' + tablePrefix + ':';
        out += repeatName;
        out += "=\"" + std::to_string(count) + '"';
    }
    out += selfClosing ? "/>" : ">";
}

// The same, for the start tag the scanner has just read.
void appendStartTag(std::string& out, const XmlScanner& scan, std::string_view repeatName,
                    std::int32_t count, const std::string& tablePrefix, bool dropCachedResult)
{
    appendStartTag(out, scan.name(), scan.rawAttributes(), scan.selfClosing(), repeatName, count,
                   tablePrefix, dropCachedResult);
}

// Copies the part forward from m_pos into m_out, rewriting only edited rows and listed formula
// cells, and hands the output to the sink in large blocks.
class Writer {
public:
    // The string value type is built once with the document's own office prefix, because every
    // written cell with text adds it.
    Writer(PartWindow& content, const Prefixes& prefixes, std::span<const FormulaResult> results,
           const std::function<void(std::string_view)>& sink)
        : m_part(content)
        , m_prefixes(prefixes)
        , m_results(results)
        , m_sink(sink)
        , m_stringType(' ' + prefixes.office + ":value-type=\"string\"")
    {}

    // m_values is reset for each table, so value() reads the edits of the table being written. The
    // last copyTo with the largest offset copies all that follows the last table, up to the end of
    // the part.
    void write(const std::vector<TableEdits>& tables)
    {
        // Tables come in document order; each carries its own edits.
        for (const auto& table : tables) {
            m_values = table.edits;
            writeTable(*table.layout, table.edits->all());
        }
        copyTo(std::numeric_limits<std::uint64_t>::max());
        flush();
    }

private:
    // The sink is only called with a non-empty block.
    void flush()
    {
        if (!m_out.empty())
            m_sink(m_out);
        m_out.clear();
    }
    // Rows are written straight into the output, handed on once it is large.
    void rowWritten()
    {
        // Hands the output on once it reaches 1 MiB.
        if (m_out.size() >= (1u << 20))
            flush();
    }
    // Copies the part up to `offset` (or its end) as it streams in.
    void copyTo(std::uint64_t offset)
    {
        // Inflates at most 1 MiB ahead at a time and releases what has been copied, so the window
        // stays small. Because copy can return past `offset` when a cell straddles it, m_pos may
        // end beyond `offset`. The break stops the loop when filling yields nothing new.
        while (m_pos < offset) {
            m_part.fill(std::min(offset, m_pos + (1u << 20)));
            const std::uint64_t end = std::min(offset, m_part.end());
            if (end <= m_pos)
                break; // the end of the part
            m_pos = copy(m_pos, end, m_out);
            if (m_out.size() >= (1u << 20))
                flush();
            m_part.release(m_pos);
        }
    }

    // The comparator for lower_bound over results sorted by start offset.
    static bool startsBefore(const FormulaResult& result, std::uint64_t offset)
    {
        return result.begin < offset;
    }

    // True only when a result starts exactly at this cell's start tag.
    bool recalculates(std::uint64_t cellBegin) const
    {
        const auto it =
            std::lower_bound(m_results.begin(), m_results.end(), cellBegin, startsBefore);
        return it != m_results.end() && it->begin == cellBegin;
    }

    // Appends content bytes [begin, end): as read, but for the formula cells
    // there, which get their new results or lose their cached ones. Returns
    // where the copy ended: past `end` when a cell straddled it.
    std::uint64_t copy(std::uint64_t begin, std::uint64_t end, std::string& out)
    {
        // Handles each result that starts inside [begin, end). If the cell's tag or element is not
        // wholly inflated, the scanner throws; the window then grows and the scan is retried, and
        // the error is rethrown once the window can grow no further.
        auto formula = std::lower_bound(m_results.begin(), m_results.end(), begin, startsBefore);
        while (formula != m_results.end() && formula->begin < end) {
            out += m_part.bytes(begin, formula->begin);
            for (;;) {
                XmlScanner tag(m_part.window(), formula->begin - m_part.base());
                std::size_t elementEnd = 0;
                try {
                    tag.next();
                    if (!formula->drop) {
                        XmlScanner element = tag;
                        if (!tag.selfClosing())
                            element.skipElement();
                        elementEnd = element.end();
                    }
                } catch (const xlsx::XmlError&) {
                    if (m_part.grow())
                        continue; // the cell runs past what is inflated
                    throw;
                }
                // A dropped result rewrites only the start tag, without the cached value
                // attributes; the cell's children are copied on as read.
                if (formula->drop) {
                    appendStartTag(out, tag, {}, 1, m_prefixes.table, true);
                    begin = m_part.base() + tag.end();
                } else {
                    // A kept result replaces the whole element: the cached attributes are dropped,
                    // the result's attributes are added, and its shown text becomes the
                    // paragraphs.
                    const std::string_view element =
                        m_part.window().substr(tag.begin(), elementEnd - tag.begin());
                    m_formulaTag.take(tag);
                    appendCell(out, m_formulaTag, element, isCachedResult, formula->attributes,
                               formula->shown);
                    begin = m_part.base() + elementEnd;
                }
                break;
            }
            ++formula;
        }
        if (begin < end)
            out += m_part.bytes(begin, end);
        return std::max(begin, end);
    }

    // Edits are walked with index e alongside the row runs. Runs before the next edit are left to
    // a later copyTo. A run with edits is fully inflated so that writeRowRun can see it as one
    // string, and m_pos then jumps past it.
    void writeTable(const TableLayout& table, Edits edits)
    {
        std::size_t e = 0;
        for (const RowRun& run : table.rows) {
            // No edits are left, so the rest of the table is copied by the next copyTo.
            if (e >= edits.size())
                return;
            // For example, a run at row 4 that repeats 3 times covers rows 4 to 6.
            const std::int32_t last = run.row + run.repeat - 1;
            if (edits[e].row > last)
                continue;
            std::size_t end = e;
            while (end < edits.size() && edits[end].row <= last)
                ++end;
            copyTo(run.begin);
            m_part.fill(run.end);
            writeRowRun(run, edits.subspan(e, end - e));
            m_pos = run.end;
            m_part.release(m_pos);
            e = end;
        }
        // Edits below the table's last row: everything up to the end of the rows is copied, and
        // the new rows follow it.
        if (e < edits.size()) {
            copyTo(table.rowsEnd);
            writeNewRows(table.rowCount + 1, edits.subspan(e));
        }
    }

    // The row run with the rows that hold edits taken out of its repeat.
    void writeRowRun(const RowRun& run, Edits edits)
    {
        // Rows without edits are written as one repeated row each time, and every edited row
        // stands alone. For example, a run of rows 4 to 8 with edits in rows 5 and 7 becomes row
        // 4, edited 5, row 6, edited 7 and row 8. Several edits on one row are grouped into one
        // call.
        const std::string_view element = m_part.bytes(run.begin, run.end);
        XmlScanner scan(element);
        scan.next();
        std::int32_t row = run.row;
        std::size_t e = 0;
        const auto copies = [&](std::int32_t count) {
            if (count <= 0)
                return;
            appendStartTag(m_out, scan, "number-rows-repeated", count, m_prefixes.table, false);
            // The row's contents after its start tag are copied through copy, so formula results
            // inside them still apply.
            copy(run.begin + scan.end(), run.end, m_out);
            rowWritten();
        };
        while (e < edits.size()) {
            const std::int32_t target = edits[e].row;
            std::size_t end = e;
            while (end < edits.size() && edits[end].row == target)
                ++end;
            copies(target - row);
            writeEditedRow(scan, element, run.begin, edits.subspan(e, end - e));
            row = target + 1;
            e = end;
        }
        copies(run.row + run.repeat - row);
    }

    // The row `element` at `rowBegin` in content, with the edits of one of
    // its rows. The whole row is inflated, so copies within it never grow
    // the window under `element`.
    void writeEditedRow(const XmlScanner& rowTag, std::string_view element, std::uint64_t rowBegin,
                        Edits edits)
    {
        // The row loses its repeat. A self-closing row is opened instead, so that its new cells
        // can be written inside it.
        std::string& out = m_out;
        appendStartTag(out, rowTag, "number-rows-repeated", 1, m_prefixes.table, false);
        if (rowTag.selfClosing()) {
            out.resize(out.size() - 2);
            out += '>';
        }
        XmlScanner scan(element, rowTag.end());
        std::int32_t column = 1;
        std::size_t e = 0;
        std::size_t closeTag = element.size();
        if (!rowTag.selfClosing()) {
            for (;;) {
                const std::size_t at = scan.position();
                // Cell tags are read in one pass; anything unusual as the
                // scanner reads it.
                StartTag& tag = m_cell;
                // The fast StartTag read is tried first. Comments, text and end tags come through
                // the scanner, and any token that is neither a start tag nor the row's end tag is
                // copied verbatim.
                if (!tag.read(element, at)) {
                    const auto token = scan.next();
                    if (token == XmlScanner::Token::End)
                        throw xlsx::XmlError("a table row without its end");
                    if (token == XmlScanner::Token::EndTag) {
                        closeTag = at;
                        break;
                    }
                    if (token != XmlScanner::Token::StartTag) {
                        out += scan.token();
                        continue;
                    }
                    tag.take(scan);
                }
                const std::string_view name = tag.localName();
                if (name == "table-row")
                    throw xlsx::XmlError("a table row inside a table row");
                const bool cell = name == "table-cell" || name == "covered-table-cell";
                // Non-cell children keep a repeat of 0, so they do not move the column count.
                std::int32_t repeat = 0;
                if (cell)
                    repeat = tag.wellFormed()
                                 ? repeatValue(tag.find("number-columns-repeated"), kMaxColumns)
                                 : repeatCount(scan, "number-columns-repeated", kMaxColumns);
                std::size_t elementEnd = tag.end();
                // plainCellEnd gives a shortcut to the cell's end; otherwise the scanner skips the
                // element to find it.
                const std::size_t plainEnd = cell && !tag.selfClosing()
                                                 ? plainCellEnd(element, tag.end(), tag.name())
                                                 : std::string_view::npos;
                if (plainEnd != std::string_view::npos) {
                    elementEnd = plainEnd;
                } else if (!tag.selfClosing()) {
                    XmlScanner content(element, tag.end());
                    content.skipElement();
                    elementEnd = content.end();
                }
                scan = XmlScanner(element, elementEnd);
                const std::string_view cellElement = element.substr(at, elementEnd - at);
                // This child is copied whole when it is not a cell, when no edits remain, or when
                // the next edit lies past the columns it covers.
                if (!cell || e >= edits.size() || edits[e].column >= column + repeat) {
                    copy(rowBegin + at, rowBegin + elementEnd, out);
                    column += repeat;
                    continue;
                }
                // When the cell was listed as a formula, its repeated copies lose their cached
                // results. Copying only its children never reaches the result starting at the
                // cell's own tag.
                const bool formula = recalculates(rowBegin + at);
                const auto copies = [&](std::int32_t count) {
                    if (count <= 0)
                        return;
                    appendStartTag(out, tag.name(), tag.rawAttributes(), tag.selfClosing(),
                                   "number-columns-repeated", count, m_prefixes.table, formula);
                    copy(rowBegin + tag.end(), rowBegin + elementEnd, out);
                };
                // For example, a cell at column 3 that repeats 5 times, edited at column 5,
                // becomes copies for columns 3 and 4, the written cell and copies for columns 6
                // and 7.
                const std::int32_t last = column + repeat - 1;
                while (e < edits.size() && edits[e].column <= last) {
                    copies(edits[e].column - column);
                    appendWrittenCell(out, tag, cellElement, value(edits[e]));
                    column = edits[e].column + 1;
                    ++e;
                }
                copies(last - column + 1);
                column = last + 1;
            }
        }
        // Cells written beyond the row's last cell.
        appendNewCells(out, column, edits.subspan(e));
        if (rowTag.selfClosing()) {
            out += "</";
            out += rowTag.name();
            out += '>';
        } else {
            // The row's end tag is copied as written.
            out += element.substr(closeTag, scan.end() - closeTag);
        }
        rowWritten();
    }

    // The new text of an edit, taken from the current table's edits.
    std::string_view value(const CellEdits::Edit& edit) const { return m_values->value(edit); }

    // The written cell: its attributes but the value and formula, its notes
    // and drawings, and the new paragraphs.
    void appendWrittenCell(std::string& out, StartTag& tag, std::string_view element,
                           std::string_view value)
    {
        // With an empty value no value type and no paragraphs are written, so the cell keeps only
        // its other attributes and its notes and drawings.
        appendCell(out, tag, element, dropsOnWrite,
                   value.empty() ? std::string_view() : m_stringType, value);
    }

    // The cell with the attributes `dropped` names left out and `added`
    // added, its notes and drawings, and `value` as its paragraphs.
    void appendCell(std::string& out, StartTag& tag, std::string_view element,
                    bool (*dropped)(std::string_view), std::string_view added,
                    std::string_view value)
    {
        // An attribute written as name="value", with the name, =" and the value contiguous, is
        // copied as its original bytes, through the closing quote. Other forms, such as single
        // quotes or spaces around '=', are rebuilt through appendQuoted.
        out += '<';
        out += tag.name();
        for (const auto& [name, raw] : tag.attributes()) {
            if (dropped(name))
                continue;
            out += ' ';
            const char* const written = name.data();
            if (written + name.size() + 2 == raw.data() && written[name.size()] == '=' &&
                written[name.size() + 1] == '"') {
                // name="value" as it stands: no double quote inside.
                out.append(written, raw.data() + raw.size() + 1);
                continue;
            }
            out += name;
            out += "=\"";
            appendQuoted(out, raw);
            out += '"';
        }
        out += added;
        // Notes come before the paragraphs; drawings anchored to the cell after.
        std::string before, after;
        // When plainCellEnd reaches the element's end, the child scan below is skipped, and
        // nothing from the children is kept.
        const bool plain = !tag.selfClosing() && plainCellEnd(element, tag.end() - tag.begin(),
                                                              tag.name()) == element.size();
        if (!tag.selfClosing() && !plain) {
            XmlScanner scan(element, tag.end() - tag.begin());
            for (;;) {
                const std::size_t at = scan.position();
                const auto token = scan.next();
                if (token == XmlScanner::Token::End || token == XmlScanner::Token::EndTag)
                    break;
                if (token != XmlScanner::Token::StartTag)
                    continue;
                const std::string_view name = scan.localName();
                // A child is told apart by its prefix being the text prefix, not by its namespace;
                // such children give way to the new paragraphs.
                const bool paragraphs = scan.prefix() == m_prefixes.text;
                scan.skipElement();
                if (paragraphs)
                    continue;
                const std::string_view child = element.substr(at, scan.end() - at);
                if (name == "annotation" || name == "detective" || name == "cell-range-source")
                    before += child;
                else
                    after += child;
            }
        }
        // With nothing to put inside it, the cell is written self-closing.
        if (value.empty() && before.empty() && after.empty()) {
            out += "/>";
            return;
        }
        out += '>';
        out += before;
        if (!value.empty())
            appendParagraphs(out, value, m_prefixes.text);
        out += after;
        out += "</";
        out += tag.name();
        out += '>';
    }

    // Empty values write no cell and leave `column` as it is, so the gap before the next cell
    // widens. For example, from column 2 an edit at column 5 writes an empty cell repeated 3 times
    // for columns 2 to 4, then the text cell, and `column` becomes 6.
    void appendNewCells(std::string& out, std::int32_t column, Edits edits)
    {
        for (const auto& edit : edits) {
            const std::string_view text = value(edit);
            if (text.empty())
                continue;
            const std::string cellName = m_prefixes.table + ":table-cell";
            if (edit.column > column) {
                out += '<' + cellName;
                if (edit.column - column > 1)
                    out += ' ' + m_prefixes.table + ":number-columns-repeated=\"" +
                           std::to_string(edit.column - column) + '"';
                out += "/>";
            }
            out += '<' + cellName + ' ' + m_prefixes.office + ":value-type=\"string\">";
            appendParagraphs(out, text, m_prefixes.text);
            out += "</" + cellName + '>';
            column = edit.column + 1;
        }
    }

    // Rows whose edits are all empty are skipped. A gap before a target row becomes one repeated
    // row holding an empty cell; for example, from row 11 a target of 14 writes that row repeated
    // 3 times.
    void writeNewRows(std::int32_t row, Edits edits)
    {
        const std::string rowName = m_prefixes.table + ":table-row";
        std::size_t e = 0;
        std::string& out = m_out;
        while (e < edits.size()) {
            const std::int32_t target = edits[e].row;
            std::size_t end = e;
            bool any = false;
            while (end < edits.size() && edits[end].row == target)
                any = any || !value(edits[end++]).empty();
            if (!any) {
                e = end;
                continue;
            }
            if (target > row) {
                out += '<' + rowName;
                if (target - row > 1)
                    out += ' ' + m_prefixes.table + ":number-rows-repeated=\"" +
                           std::to_string(target - row) + '"';
                out += "><" + m_prefixes.table + ":table-cell/></" + rowName + '>';
            }
            out += '<' + rowName + '>';
            appendNewCells(out, 1, edits.subspan(e, end - e));
            out += "</" + rowName + '>';
            row = target + 1;
            e = end;
            rowWritten();
        }
    }

    // m_pos is the part offset up to which output has been produced; bytes before it may already
    // be released from the window.
    PartWindow& m_part;
    const Prefixes& m_prefixes;
    std::span<const FormulaResult> m_results; // formula cells, by start offset
    const std::function<void(std::string_view)>& m_sink;
    // Null until write sets it for the first table.
    const CellEdits* m_values = nullptr;
    std::uint64_t m_pos = 0;
    std::string m_out;
    const std::string m_stringType; // the value type of a written cell
    // Kept as members so that their storage is reused from cell to cell.
    StartTag m_cell;                // the cell being written
    StartTag m_formulaTag;          // a formula cell given its new result
};

} // namespace

// Splits a value into text paragraphs. A newline starts a new paragraph and a tab becomes a tab
// element. In a run of spaces, one space between words stays literal and the rest become a counted
// space element.
void appendParagraphs(std::string& out, std::string_view value, const std::string& textPrefix)
{
    const auto tag = [&](std::string_view before, std::string_view name) {
        out += before;
        out += textPrefix;
        out += name;
    };
    tag("<", ":p>");
    // Most written values are a word of digits: the paragraph as it stands.
    if (std::none_of(value.begin(), value.end(), [](char c) {
            // Checked on the unsigned byte, so bytes from 0x80 count as plain and UTF-8 text takes
            // the fast path.
            return static_cast<unsigned char>(c) <= ' ' || c == '&' || c == '<' || c == '>';
        })) {
        out += value;
        tag("</", ":p>");
        return;
    }
    bool atStart = true;
    for (std::size_t i = 0; i < value.size();) {
        const char c = value[i];
        if (c == '\n') {
            tag("</", ":p>");
            tag("<", ":p>");
            atStart = true;
            ++i;
        } else if (c == '\t') {
            tag("<", ":tab/>");
            atStart = true; // a space after a tab would collapse
            ++i;
        } else if (c == ' ') {
            std::size_t run = 0;
            while (i + run < value.size() && value[i + run] == ' ')
                ++run;
            // A run counts as inside when it is not at the start of the paragraph and is followed
            // by something other than a newline. Leading and trailing runs are therefore written
            // entirely as space elements.
            const bool inside = !atStart && i + run < value.size() && value[i + run] != '\n';
            // XML collapses spaces: only a single space between words stays.
            std::size_t elements = run;
            // For example, "a   b" gives a literal space and then a space element with a count of
            // 2, while two leading spaces give one element with a count of 2.
            if (inside) {
                out += ' ';
                --elements;
            }
            if (elements > 0) {
                out += '<' + textPrefix + ":s";
                if (elements > 1)
                    out += ' ' + textPrefix + ":c=\"" + std::to_string(elements) + '"';
                out += "/>";
            }
            atStart = false;
            i += run;
        } else {
            std::size_t run = 0;
            while (i + run < value.size() && value[i + run] != ' ' && value[i + run] != '\n' &&
                   value[i + run] != '\t')
                ++run;
            // Words go through text escaping, which drops control characters such as a carriage
            // return.
            appendEscaped(out, value.substr(i, run), false);
            atStart = false;
            i += run;
        }
    }
    tag("</", ":p>");
}

void writeContent(PartWindow& content, const Prefixes& prefixes,
                  const std::vector<TableEdits>& tables, std::span<const FormulaResult> results,
                  const std::function<void(std::string_view)>& sink)
{
    // All the work happens in one Writer that lives only for this call.
    Writer(content, prefixes, results, sink).write(tables);
}

} // namespace phonalyx::spreadsheet::ods

// Saving an OdsWorkbook: the mimetype entry first and stored, as readers
// expect to find it at a fixed offset; content.xml rebuilt when a sheet was
// written; every other entry copied with its stored bytes.

#include "CellContent.h"
#include "ContentWriter.h"
#include "OdsWorkbook.h"
#include "PartWindow.h"
#include "spreadsheet/core/AtomicFile.h"
#include "spreadsheet/formula/Dates.h"
#include "spreadsheet/xlsx/ZipWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace phonalyx::spreadsheet::ods {

namespace {

// Escapes &, < and " for a double-quoted attribute. It drops control characters below 0x20 other
// than tab and newline, so carriage returns vanish, and it passes > and ' through unchanged.
std::string escapedAttribute(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n')
            out += c;
    }
    return out;
}

std::string shortest(double n)
{
    char buffer[32];
    // std::to_chars without a format writes the shortest text that reads back as the same double,
    // for example "0.1" for 0.1.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    return std::string(buffer, end);
}

// The value attributes of a calculated result, typed as the cached one was
// (a date stays a date); nullopt for a result the format stores no other way
// than by its text (errors, blanks), which then goes.
std::optional<std::string> resultAttributes(const formula::Value& value, ResultType cachedType,
                                            double nullDate, const std::string& office)
{
    switch (value.type()) {
    case formula::Value::Type::Number: {
        const double n = value.asNumber();
        // Infinities and NaN have no attribute form, so the result goes.
        if (!std::isfinite(n))
            return std::nullopt;
        if (cachedType == ResultType::Date && n >= 0) {
            const double days = std::floor(n);
            // The time of day is rounded to whole seconds: n = 2.25 gives days 2 and seconds
            // 21600, and the text ends in T06:00:00.
            auto seconds = static_cast<std::int64_t>(std::llround((n - days) * 86400.0));
            // The day count starts from 1899-12-30 shifted by nullDate, so nullDate is the
            // document's offset in days from that day.
            const auto date = formula::civilFromDays(formula::daysFromCivil(1899, 12, 30) +
                                                     static_cast<std::int64_t>(nullDate) +
                                                     static_cast<std::int64_t>(days));
            char text[64];
            if (seconds == 0)
                std::snprintf(text, sizeof text, "%04lld-%02d-%02d",
                              static_cast<long long>(date.year), date.month, date.day);
            else
                std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02lld:%02lld:%02lld",
                              static_cast<long long>(date.year), date.month, date.day,
                              static_cast<long long>(seconds / 3600),
                              static_cast<long long>(seconds / 60 % 60),
                              static_cast<long long>(seconds % 60));
            return ' ' + office + ":value-type=\"date\" " + office + ":date-value=\"" + text + '"';
        }
        // The hours are not wrapped at 24: n = 1.5 gives 129600 seconds and PT36H00M00S. Negative
        // numbers skip both the date and the time branches and are written as plain numbers.
        if (cachedType == ResultType::Time && n >= 0) {
            const auto seconds = static_cast<std::int64_t>(std::llround(n * 86400.0));
            char text[64];
            std::snprintf(text, sizeof text, "PT%02lldH%02lldM%02lldS",
                          static_cast<long long>(seconds / 3600),
                          static_cast<long long>(seconds / 60 % 60),
                          static_cast<long long>(seconds % 60));
            return ' ' + office + ":value-type=\"time\" " + office + ":time-value=\"" + text + '"';
        }
        const std::string type = cachedType == ResultType::Percentage ? "percentage" : "float";
        return ' ' + office + ":value-type=\"" + type + "\" " + office + ":value=\"" + shortest(n) +
               '"';
    }
    case formula::Value::Type::Text:
        return ' ' + office + ":value-type=\"string\" " + office + ":string-value=\"" +
               escapedAttribute(value.asText()) + '"';
    case formula::Value::Type::Boolean:
        return ' ' + office + ":value-type=\"boolean\" " + office + ":boolean-value=\"" +
               (value.asBoolean() ? "true" : "false") + '"';
    default:
        return std::nullopt;
    }
}

} // namespace

std::vector<FormulaResult> OdsWorkbook::formulaResults()
{
    std::vector<FormulaResult> results;
    formula::WorkbookCalculation* calculation = this->calculation();
    // Without a calculation (a book with no formulas), the list is empty.
    if (!calculation)
        return results;
    for (std::size_t s = 0; s < m_sheets.size(); ++s) {
        const OdsWorksheet& sheet = *m_sheets[s];
        const TableLayout& layout = sheet.layout();
        const int index = static_cast<int>(s);
        for (const FormulaCell& record : layout.formulas) {
            // Each result starts as a drop and becomes a rewrite only when a fresh value has an
            // attribute form.
            FormulaResult result{record.begin, true, {}, {}};
            const CellRef anchor{record.row, record.column};
            // A repeated cell or an array stores one result for several cells:
            // it goes, and applications calculate it again.
            const bool single = record.rows == 1 && record.columns == 1 && record.matrixRows == 0;
            // The source exists here because calculation() returned non-null, and it creates the
            // source together with the calculation.
            const auto cell = m_calculationSource->cellAt(index, anchor);
            if (!cell || cell->written)
                continue; // written over: the writer replaces the cell
            if (single) {
                // A fresh value whose attributes are nullopt leaves drop set, so the cached result
                // is removed.
                if (const auto fresh = calculation->resultToStore(index, *cell)) {
                    const auto attributes = resultAttributes(*fresh, record.resultType, nullDate(),
                                                             m_content.prefixes.office);
                    if (attributes) {
                        result.drop = false;
                        result.attributes = *attributes;
                        result.shown =
                            shownValue(*fresh, styles().cellStyle(layout.cells[record.cell].style),
                                       nullDate());
                    }
                } else if (!calculation->standsOnCache(index, *cell)) {
                    continue; // its cached result is its result
                }
            }
            // Repeated and array records always reach this point with drop set.
            results.push_back(std::move(result));
        }
    }
    // The results of all sheets are ordered together by their records' begin positions.
    std::sort(results.begin(), results.end(),
              [](const FormulaResult& a, const FormulaResult& b) { return a.begin < b.begin; });
    return results;
}

void OdsWorkbook::saveAs(const std::filesystem::path& fileName)
{
    std::vector<TableEdits> tables;
    for (const auto& sheet : m_sheets)
        if (!sheet->edits().empty())
            tables.push_back({&sheet->layout(), &sheet->edits()});
    // Formulas left in a changed document may depend on the written cells:
    // they store their fresh results (see formulaResults).
    std::vector<FormulaResult> results;
    if (!tables.empty())
        results = formulaResults();

    AtomicFile out(fileName);
    xlsx::ZipWriter zip(out);
    const auto& entries = m_zip.entries();
    const xlsx::ZipEntry* mimetype = m_zip.find("mimetype");
    // The old mimetype entry is copied only if it is the first entry and stored uncompressed;
    // otherwise a stored entry is written from the package type read at load.
    if (mimetype && &entries.front() == mimetype && mimetype->method == 0)
        zip.copyEntry(m_zip, *mimetype);
    else
        zip.addStoredEntry("mimetype", m_packageType);
    for (const auto& entry : entries) {
        // The mimetype entry is skipped wherever it sat, having been written first already.
        if (&entry == mimetype)
            continue;
        // m_contentName is the name as the entry stores it, so this comparison finds the entry
        // that was read.
        if (tables.empty() || entry.name != m_contentName) {
            zip.copyEntry(m_zip, entry);
            continue;
        }
        zip.beginEntry(entry.name);
        try {
            PartWindow content(m_zip, entry,
                               xlsx::PartStream::Checksum::Skip); // checked when it was read
            writeContent(content, m_content.prefixes, tables, results,
                         [&](std::string_view slice) { zip.append(slice); });
        } catch (const xlsx::XmlError& error) {
            fail(SpreadsheetError::Kind::Damaged,
                 std::string("A table row is not well-formed XML (") + error.what() + ").",
                 m_contentName);
        }
        zip.endEntry();
    }
    // commit comes only after the archive is finished, so an exception thrown earlier leaves it
    // uncalled.
    zip.finish();
    out.commit();
}

} // namespace phonalyx::spreadsheet::ods

// Saving an OdsWorkbook: the mimetype entry first and stored, as readers
// expect to find it at a fixed offset; content.xml rebuilt when a sheet was
// written; every other entry copied with its stored bytes.

#include "ContentWriter.h"
#include "OdsWorkbook.h"
#include "PartStream.h"
#include "spreadsheet/core/AtomicFile.h"
#include "spreadsheet/xlsx/ZipWriter.h"

namespace phonalyx::spreadsheet::ods {

void OdsWorkbook::saveAs(const std::filesystem::path& fileName)
{
    std::vector<TableEdits> tables;
    for (const auto& sheet : m_sheets)
        if (!sheet->edits().empty())
            tables.push_back({&sheet->layout(), &sheet->edits()});
    // Formulas left in a changed document may depend on the written cells.
    // The format has no "recalculate on load" flag; a formula cell without a
    // cached result is one that applications calculate when they load it, so
    // the remaining formulas lose theirs and keep their paragraphs, which
    // readers that never calculate show as before.
    std::vector<std::uint64_t> recalculate;
    if (!tables.empty())
        for (const auto& sheet : m_sheets)
            recalculate.insert(recalculate.end(), sheet->layout().formulaCells.begin(),
                               sheet->layout().formulaCells.end());

    AtomicFile out(fileName);
    xlsx::ZipWriter zip(out);
    const auto& entries = m_zip.entries();
    const xlsx::ZipEntry* mimetype = m_zip.find("mimetype");
    if (mimetype && &entries.front() == mimetype && mimetype->method == 0)
        zip.copyEntry(m_zip, *mimetype);
    else
        zip.addStoredEntry("mimetype", m_packageType);
    for (const auto& entry : entries) {
        if (&entry == mimetype)
            continue;
        if (tables.empty() || entry.name != m_contentName) {
            zip.copyEntry(m_zip, entry);
            continue;
        }
        zip.beginEntry(entry.name);
        try {
            PartStream content(m_zip, entry, false); // checked when it was read
            writeContent(content, m_content.prefixes, tables, recalculate,
                         [&](std::string_view slice) { zip.append(slice); });
        } catch (const xlsx::XmlError& error) {
            fail(SpreadsheetError::Kind::Damaged,
                 std::string("A table row is not well-formed XML (") + error.what() + ").",
                 m_contentName);
        }
        zip.endEntry();
    }
    zip.finish();
    out.commit();
}

} // namespace phonalyx::spreadsheet::ods

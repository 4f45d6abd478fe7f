// Saving an OoxmlWorkbook: every entry of the source package in its order,
// copied with its compressed bytes unless an edit must change it. An edit
// changes the sheets it wrote, the tables whose headers it renamed, the
// calculation chain (dropped, with its relationship and content type, when a
// formula goes) and the workbook part (asked to recalculate on open).

#include "OoxmlWorkbook.h"
#include "Relationships.h"
#include "XmlScanner.h"
#include "ZipWriter.h"
#include "spreadsheet/core/AtomicFile.h"

#include <map>

namespace phonalyx::spreadsheet::xlsx {

void OoxmlWorkbook::saveAs(const std::filesystem::path& fileName)
{
    bool changed = false;
    bool dropChain = false;
    bool formulasMayRemain = !m_calcChainPart.empty();
    std::map<std::string, OoxmlWorksheet*> sheetParts;
    std::map<std::string, const TablePart*> tableParts;
    for (const auto& sheet : m_sheets) {
        if (!sheet->loaded()) {
            formulasMayRemain = true;
            continue;
        }
        for (const auto& table : sheet->tables())
            if (table->changed())
                tableParts[lowerAscii(table->partName())] = table.get();
        if (!sheet->changed() && !sheet->formulasChanged()) {
            // Its formulas may show cells that were written elsewhere.
            formulasMayRemain = formulasMayRemain || sheet->hasFormulas();
            continue;
        }
        changed = true;
        sheetParts[lowerAscii(sheet->info().partName)] = sheet.get();
        dropChain = dropChain || sheet->removesFormulas();
        formulasMayRemain = formulasMayRemain || sheet->keepsFormulas();
    }
    dropChain = dropChain && !m_calcChainPart.empty();
    const bool recalculate = changed && formulasMayRemain;
    // Replaced texts must not stay readable in the saved file.
    const std::optional<std::string> strings =
        changed ? sharedStringsWithoutUnused() : std::nullopt;

    AtomicFile out(fileName);
    ZipWriter zip(out);
    try {
        for (const auto& entry : m_zip.entries()) {
            const std::string key = ZipReader::partKey(entry.name);
            if (const auto sheet = sheetParts.find(key); sheet != sheetParts.end()) {
                zip.beginEntry(entry.name);
                sheet->second->write(zip);
                zip.endEntry();
                // Memory follows the largest sheet, not the sum of them.
                sheet->second->release();
            } else if (const auto table = tableParts.find(key); table != tableParts.end()) {
                zip.addEntry(entry.name, table->second->rewritten());
            } else if (strings && key == lowerAscii(m_sharedStringsPart)) {
                zip.addEntry(entry.name, *strings);
            } else if (dropChain && key == lowerAscii(m_calcChainPart)) {
                continue;
            } else if ((recalculate || !m_renames.empty()) && key == lowerAscii(m_workbookPart)) {
                zip.addEntry(entry.name, rewrittenWorkbookPart(recalculate));
            } else if (dropChain && key == lowerAscii(m_workbookRelsPart)) {
                const std::string xml = m_zip.read(entry);
                std::vector<std::pair<std::size_t, std::size_t>> spans;
                for (const auto& r : parseRelationships(xml, m_workbookPart))
                    if (hasType(r, "calcChain"))
                        spans.emplace_back(r.begin, r.end);
                zip.addEntry(entry.name, withoutSpans(xml, spans));
            } else if (dropChain && key == "[content_types].xml") {
                const std::string xml = m_zip.read(entry);
                std::vector<std::pair<std::size_t, std::size_t>> spans;
                for (const auto& o : parseContentTypeOverrides(xml))
                    if (lowerAscii(o.partName) == lowerAscii(m_calcChainPart))
                        spans.emplace_back(o.begin, o.end);
                zip.addEntry(entry.name, withoutSpans(xml, spans));
            } else {
                zip.copyEntry(m_zip, entry);
            }
        }
    } catch (const XmlError& error) {
        throw SpreadsheetError(
            SpreadsheetError::Kind::Damaged, m_path.string(),
            std::string("The file is damaged: a package part is not well-formed (") + error.what() +
                ").");
    }
    zip.finish();
    out.commit();
}

} // namespace phonalyx::spreadsheet::xlsx

// Saving an OoxmlWorkbook: every entry of the source package, in its order,
// goes through the edit of its part or is copied with its compressed bytes
// as stored. Each edit lives beside the reader of its part:
//
//   sheets          OoxmlWorksheet::write (SheetWriter.cpp)
//   tables          TablePart::rewritten
//   workbook part   OoxmlWorkbook::rewrittenWorkbookPart
//   relationships   withoutRelationships (Relationships.h)
//   content types   withoutOverride (ContentTypes.h)
//
// A sheet changes when cells were written or its formulas follow a renamed
// table column; a table when a header it names was written. When a saved
// sheet loses a formula, the calculation chain goes, with its relationship
// and its content type. When cells changed and formulas remain, the
// workbook part asks for recalculation on open.

#include "ContentTypes.h"
#include "OoxmlWorkbook.h"
#include "PartStream.h"
#include "Relationships.h"
#include "XmlScanner.h"
#include "ZipWriter.h"
#include "spreadsheet/core/AsciiCase.h"
#include "spreadsheet/core/AtomicFile.h"

namespace phonalyx::spreadsheet::xlsx {

namespace {

using PartEdit = OoxmlWorkbook::PartEdit;

PartEdit replacedBy(std::function<std::string(const ZipEntry&)> content)
{
    return [content = std::move(content)](ZipWriter& zip, const ZipEntry& entry) {
        zip.addEntry(entry.name, content(entry));
    };
}

PartEdit dropped()
{
    return [](ZipWriter&, const ZipEntry&) {};
}

} // namespace

void OoxmlWorkbook::saveAs(const std::filesystem::path& fileName)
{
    try {
        const std::map<std::string, PartEdit> edits = partEdits();
        AtomicFile out(fileName);
        ZipWriter zip(out);
        for (const ZipEntry& entry : m_zip.entries()) {
            const auto edit = edits.find(ZipReader::partKey(entry.name));
            if (edit == edits.end()) {
                zip.copyEntry(m_zip, entry);
                continue;
            }
            try {
                edit->second(zip, entry);
            } catch (const XmlError& error) {
                throw damagedPart(m_path.string(), entry.name, error);
            }
        }
        zip.finish();
        out.commit();
    } catch (...) {
        rethrowAsSpreadsheetError(fileName.string(), SpreadsheetError::Kind::Unwritable);
    }
}

std::map<std::string, PartEdit> OoxmlWorkbook::partEdits() const
{
    std::map<std::string, PartEdit>
        edits; // by lower-case part name; the first edit of a part holds
    const auto edit = [&edits](const std::string& part, PartEdit change) {
        edits.emplace(asciiLowered(part), std::move(change));
    };

    bool cellsChanged = false;
    bool formulaRemoved = false;
    bool formulasMayRemain = !m_calcChainPart.empty();
    for (const auto& sheet : m_sheets) {
        if (!sheet->loaded()) {
            formulasMayRemain = true;
            continue;
        }
        for (const auto& table : sheet->tables())
            if (table->changed())
                edit(table->partName(), replacedBy([table = table.get()](const ZipEntry&) {
                         return table->rewritten();
                     }));
        if (!sheet->changed() && !sheet->formulasChanged()) {
            // Its formulas may show cells that were written elsewhere.
            formulasMayRemain = formulasMayRemain || sheet->hasFormulas();
            continue;
        }
        cellsChanged = true;
        formulaRemoved = formulaRemoved || sheet->removesFormulas();
        formulasMayRemain = formulasMayRemain || sheet->keepsFormulas();
        edit(sheet->info().partName,
             [this, sheet = sheet.get()](ZipWriter& zip, const ZipEntry& entry) {
                 zip.beginEntry(entry.name);
                 // The part the sheet was read from, read once more as it is written.
                 PartStream original(m_zip, partEntry(sheet->info().partName));
                 sheet->write(zip, original);
                 zip.endEntry();
                 // Memory follows the largest sheet, not the sum of them.
                 sheet->release();
             });
    }

    const bool dropChain = formulaRemoved && !m_calcChainPart.empty();
    if (dropChain)
        edit(m_calcChainPart, dropped());
    const bool recalculate = cellsChanged && formulasMayRemain;
    if (recalculate || !m_renames.empty())
        edit(m_workbookPart, replacedBy([this, recalculate](const ZipEntry&) {
                 return rewrittenWorkbookPart(recalculate);
             }));
    if (dropChain) {
        edit(m_workbookRelsPart, replacedBy([this](const ZipEntry& entry) {
                 return withoutRelationships(m_zip.read(entry), m_workbookPart, "calcChain");
             }));
        edit(std::string(kContentTypesPart), replacedBy([this](const ZipEntry& entry) {
                 return withoutOverride(m_zip.read(entry), m_calcChainPart);
             }));
    }
    // Replaced texts must not stay readable in the saved file.
    if (cellsChanged) {
        if (auto strings = sharedStringsWithoutUnused())
            edit(m_sharedStringsPart,
                 replacedBy([strings = std::move(*strings)](const ZipEntry&) { return strings; }));
    }
    return edits;
}

} // namespace phonalyx::spreadsheet::xlsx

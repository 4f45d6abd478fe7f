/*
 * Opens an Office Open XML package and builds the workbook from it. The constructor runs
 * readPackage, which checks the package and its content types and finds the main part. That leads
 * to readWorkbookPart, which maps the workbook's relationships, and then to readSheetList, which
 * makes one OoxmlWorksheet per worksheet. Styles and shared strings wait for prepareCellData, and
 * the calculation waits for its first use while keeping any earlier request to recalculate
 * everything. At save, rewrittenWorkbookPart splices the workbook XML kept in memory, and
 * sharedStringsWithoutUnused scans loaded and unread sheets to empty strings no cell uses any
 * longer.
 */
#include "OoxmlWorkbook.h"

#include "CellText.h"
#include "ContentTypes.h"
#include "Relationships.h"
#include "TablePart.h"
#include "UnusedSharedStrings.h"
#include "XmlScanner.h"
#include "XmlSplice.h"
#include "spreadsheet/core/AsciiCase.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace phonalyx::spreadsheet::xlsx {

namespace {

using Token = XmlScanner::Token;

// Children of <workbook> that come after calcPr, in schema order.
constexpr std::string_view kAfterCalcPr[] = {
    "oleSize",       "customWorkbookViews", "pivotCaches",       "smartTagPr", "smartTagTypes",
    "webPublishing", "fileRecoveryPr",      "webPublishObjects", "extLst"};

} // namespace

// m_zip is built from m_path, not from the moved-from argument; this works because m_path is
// declared before m_zip and so is initialised first.
OoxmlWorkbook::OoxmlWorkbook(std::filesystem::path path)
    : m_path(std::move(path))
    , m_zip(m_path)
{
    readPackage();
}

OoxmlWorkbook::~OoxmlWorkbook() = default;

// Always throws; every refusal carries the file path and, when given, the part at fault.
void OoxmlWorkbook::fail(SpreadsheetError::Kind kind, const std::string& what,
                         const std::string& part) const
{
    throw SpreadsheetError(kind, m_path.string(), what, part);
}

std::string OoxmlWorkbook::readPart(const std::string& partName) const
{
    return m_zip.read(partEntry(partName));
}

// A missing entry fails as Damaged, so the reference returned always names an entry that exists.
const ZipEntry& OoxmlWorkbook::partEntry(const std::string& partName) const
{
    const ZipEntry* entry = m_zip.find(partName);
    if (!entry)
        fail(SpreadsheetError::Kind::Damaged,
             "The file is damaged: its part \"" + partName + "\" is missing.", partName);
    return *entry;
}

// Only XmlError from parse becomes a damaged-part error naming the part; other exceptions, such as
// a SpreadsheetError thrown inside parse, pass through unchanged, and readPart fails first when
// the part is absent.
template <typename Parse>
auto OoxmlWorkbook::parsePart(const std::string& part, Parse&& parse) const
{
    const std::string xml = readPart(part);
    try {
        return parse(xml);
    } catch (const XmlError& error) {
        throw damagedPart(m_path.string(), part, error);
    }
}

void OoxmlWorkbook::readPackage()
{
    // Without both of these parts the archive is no OOXML package; a "mimetype" entry is what
    // tells an OpenDocument file apart from any other zip.
    if (!m_zip.find("[Content_Types].xml") || !m_zip.find("_rels/.rels")) {
        const bool openDocument = m_zip.find("mimetype") != nullptr;
        fail(SpreadsheetError::Kind::UnsupportedFormat,
             openDocument ? "The file is an OpenDocument file; its format is not supported."
                          : "The file is a zip archive but not an Office Open XML workbook; its "
                            "format is not supported.");
    }
    const auto packageRelationships = parsePart(
        "_rels/.rels", [](const std::string& xml) { return parseRelationships(xml, ""); });
    // The first internal officeDocument relationship gives the workbook part; external ones are
    // skipped because they point outside the package.
    for (const auto& r : packageRelationships) {
        if (hasType(r, "officeDocument") && !r.external) {
            m_workbookPart = r.target;
            break;
        }
    }
    if (m_workbookPart.empty())
        fail(SpreadsheetError::Kind::UnsupportedFormat,
             "The package has no main document; it is not a workbook.", "_rels/.rels");
    const std::string contentType =
        parsePart(std::string(kContentTypesPart), [&](const std::string& xml) {
            // The save edits the Override elements: a damaged one is refused
            // now, before any work is done, not when the result is saved.
            parseContentTypeOverrides(xml);
            return contentTypeOf(xml, m_workbookPart);
        });
    // A binary workbook is refused whether its content type or only its part name shows it, so a
    // part named with ".bin" fails here whatever its type says.
    if (contentType.find(".binary.") != std::string::npos || m_workbookPart.ends_with(".bin"))
        fail(SpreadsheetError::Kind::UnsupportedFormat,
             "The file is a binary workbook (.xlsb); its format is not supported.");
    // A content type mentioning neither spreadsheetml nor ms-excel, such as that of a
    // word-processing document, is not a workbook.
    if (contentType.find("spreadsheetml") == std::string::npos &&
        contentType.find("ms-excel") == std::string::npos)
        fail(SpreadsheetError::Kind::UnsupportedFormat,
             "The file is an Office Open XML document but not a workbook; its format is not "
             "supported.");
    readWorkbookPart();
}

void OoxmlWorkbook::readWorkbookPart()
{
    // The text stays in m_workbookXml because rewrittenWorkbookPart splices into it at save.
    m_workbookXml = readPart(m_workbookPart);
    m_workbookRelsPart = relationshipsPartOf(m_workbookPart);
    std::map<std::string, Relationship> byId;
    // The relationship part is optional; without it byId stays empty and readSheetList refuses the
    // first sheet as having no part.
    if (m_zip.find(m_workbookRelsPart)) {
        auto relationships = parsePart(m_workbookRelsPart, [&](const std::string& xml) {
            return parseRelationships(xml, m_workbookPart);
        });
        // A later styles, sharedStrings or calcChain relationship overrides an earlier one, while
        // emplace keeps the first relationship of a repeated id.
        for (auto& r : relationships) {
            if (hasType(r, "styles"))
                m_stylesPart = r.target;
            else if (hasType(r, "sharedStrings"))
                m_sharedStringsPart = r.target;
            else if (hasType(r, "calcChain"))
                m_calcChainPart = r.target;
            byId.emplace(r.id, std::move(r));
        }
    }
    // readSheetList scans the workbook XML itself, so its XML errors are reported against the
    // workbook part.
    try {
        readSheetList(byId);
    } catch (const XmlError& error) {
        throw damagedPart(m_path.string(), m_workbookPart, error);
    }
}

void OoxmlWorkbook::readSheetList(const std::map<std::string, Relationship>& byId)
{
    // position counts every sheet element, chart sheets included, because activeTab indexes all
    // tabs, while m_sheets holds only worksheets. Example: tabs Data, Chart1 (a chart sheet),
    // Summary with activeTab 1 give activePosition 1, the index Summary then takes, and
    // m_activeNonWorksheet "Chart1".
    XmlScanner scanner(m_workbookXml);
    std::size_t activeTab = 0;
    std::size_t position = 0;
    std::size_t activePosition = 0;
    std::set<std::string> names;
    bool activeSet = false;
    for (auto token = scanner.next(); token != Token::End; token = scanner.next()) {
        if (token != Token::StartTag)
            continue;
        const auto local = scanner.localName();
        if (local == "workbookPr") {
            // date1904 counts as set only for "1" or "true"; any other value keeps the 1900
            // system.
            const auto v = scanner.attribute("date1904").value_or("0");
            if (v == "1" || v == "true")
                m_dates = DateSystem::Date1904;
        } else if (local == "workbookView" && !activeSet) {
            const auto v = scanner.attribute("activeTab").value_or("0");
            std::from_chars(v.data(), v.data() + v.size(), activeTab);
            activeSet = true;
        } else if (local == "sheet") {
            const std::string name = unescaped(scanner.attribute("name").value_or(""));
            const std::string id = unescaped(scanner.attribute("id").value_or(""));
            const auto rel = byId.find(id);
            // A sheet with no name, or with an id that no workbook relationship has, is refused as
            // damaged.
            if (rel == byId.end() || name.empty())
                fail(SpreadsheetError::Kind::Damaged,
                     "The file is damaged: the sheet '" + name + "' has no part.", m_workbookPart);
            // Names are compared after ASCII lower-casing, so "Data" and "DATA" collide.
            if (!names.insert(asciiLowered(name)).second)
                fail(SpreadsheetError::Kind::Damaged,
                     "The file is damaged: two sheets are named '" + name + "'.", m_workbookPart);
            const bool worksheet = hasType(rel->second, "worksheet");
            if (position == activeTab) {
                activePosition = m_sheets.size();
                if (!worksheet)
                    m_activeNonWorksheet = name;
            }
            if (worksheet) {
                if (!m_zip.find(rel->second.target))
                    fail(SpreadsheetError::Kind::Damaged,
                         "The file is damaged: the part of sheet '" + name + "' is missing.",
                         rel->second.target);
                m_sheets.push_back(
                    std::make_unique<OoxmlWorksheet>(*this, SheetInfo{name, rel->second.target}));
            } else if (!rel->second.external && m_zip.find(rel->second.target)) {
                m_otherSheetParts.push_back(rel->second.target);
            }
            ++position;
        }
    }
    if (m_sheets.empty())
        fail(SpreadsheetError::Kind::Damaged, "The file is damaged: the workbook has no worksheet.",
             m_workbookPart);
    // An activeTab past the last tab leaves activePosition 0; a chart sheet as the last tab yields
    // m_sheets.size(), which min clamps to the last worksheet. m_sheets is not empty here, so
    // size() - 1 cannot wrap.
    m_active = std::min(activePosition, m_sheets.size() - 1);
}

// The pointers are owned by m_sheets; callers do not own them.
std::vector<Worksheet*> OoxmlWorkbook::worksheets()
{
    std::vector<Worksheet*> out;
    for (const auto& sheet : m_sheets)
        out.push_back(sheet.get());
    return out;
}

Worksheet& OoxmlWorkbook::activeSheet()
{
    // The active tab may be a chart sheet, which has no cells: no worksheet
    // stands in for it.
    if (!m_activeNonWorksheet.empty())
        throw SpreadsheetError(SpreadsheetError::Kind::NotAWorksheet, m_path.string(),
                               "The active sheet is a chart sheet, not a worksheet; it has no "
                               "cells.",
                               m_activeNonWorksheet);
    // m_active was clamped in readSheetList, so it indexes an existing worksheet.
    return *m_sheets[m_active];
}

WorkbookCalculation& OoxmlWorkbook::calculation()
{
    // The calculation is built on first use; a recalculateEverything asked before then is applied
    // now from m_recalculateAll.
    if (!m_calculation) {
        m_calculation = std::make_unique<WorkbookCalculation>(*this);
        if (m_recalculateAll)
            m_calculation->recalculateEverything();
    }
    return *m_calculation;
}

void OoxmlWorkbook::recalculateEverything()
{
    m_recalculateAll = true;
    if (m_calculation)
        m_calculation->recalculateEverything();
}

void OoxmlWorkbook::prepareCellData()
{
    // Runs its work once; worksheets call it before reading cells, since display text needs styles
    // and shared strings. Without a styles or shared-strings part, the member keeps its
    // default-constructed value.
    if (m_cellDataReady)
        return;
    if (!m_stylesPart.empty())
        m_styles = parsePart(m_stylesPart, [&](const std::string& xml) {
            try {
                return Styles(xml);
            } catch (const Styles::Refused& refused) {
                // A Styles refusal becomes a Damaged error naming the styles part, keeping its
                // message.
                throw SpreadsheetError(SpreadsheetError::Kind::Damaged, m_path.string(),
                                       std::string("The file is damaged: ") + refused.what(),
                                       m_stylesPart);
            }
        });
    if (!m_sharedStringsPart.empty())
        m_sharedStrings = parsePart(m_sharedStringsPart,
                                    [](const std::string& xml) { return SharedStrings(xml); });
    m_cellDataReady = true;
}

std::vector<std::unique_ptr<TablePart>> OoxmlWorkbook::tablesOf(const std::string& sheetPart) const
{
    std::vector<std::unique_ptr<TablePart>> tables;
    // A sheet without a relationship part has no tables; only internal table relationships whose
    // part exists are parsed, each TablePart keeping its part name.
    const std::string relsPart = relationshipsPartOf(sheetPart);
    if (!m_zip.find(relsPart))
        return tables;
    const auto relationships = parsePart(
        relsPart, [&](const std::string& xml) { return parseRelationships(xml, sheetPart); });
    for (const auto& r : relationships)
        if (hasType(r, "table") && !r.external && m_zip.find(r.target))
            tables.push_back(parsePart(r.target, [&](const std::string& xml) {
                return std::make_unique<TablePart>(r.target, xml);
            }));
    return tables;
}

void OoxmlWorkbook::renameStructuredReferences(const TablePart& table, const std::string& oldName,
                                               const std::string& newName)
{
    // Every sheet is told, not only the table's own, since formulas on any sheet may name the
    // table's columns; the rename is also kept so rewrittenWorkbookPart can apply it to defined
    // names.
    for (const auto& sheet : m_sheets)
        sheet->renameStructuredReferences(table, oldName, newName);
    m_renames.push_back({table.name(), oldName, newName});
}

std::optional<std::string> OoxmlWorkbook::sharedStringsWithoutUnused() const
{
    // When cell data was never prepared no sheet was read, so no cell was written over and no
    // string can have become unused.
    if (m_sharedStringsPart.empty() || !m_zip.find(m_sharedStringsPart) || !m_cellDataReady)
        return std::nullopt;
    // Only the strings whose cells were written over can have become unused;
    // the sheets not read are scanned for them until each is found in use.
    SharedStringUse use(m_sharedStrings.size());
    // Loaded sheets report each string as used or as written over; the unread sheets and the other
    // sheet parts are then scanned raw, and each loop stops as soon as no candidate is left
    // unused.
    for (const auto& sheet : m_sheets)
        if (sheet->loaded())
            sheet->markSharedStrings(use);
    for (const auto& sheet : m_sheets) {
        if (!use.anyUnused())
            return std::nullopt;
        if (!sheet->loaded())
            use.markUsedIn(readPart(sheet->info().partName));
    }
    for (const auto& part : m_otherSheetParts) {
        if (!use.anyUnused())
            return std::nullopt;
        use.markUsedIn(readPart(part));
    }
    if (!use.anyUnused())
        return std::nullopt;
    return use.withUnusedEmptied(readPart(m_sharedStringsPart));
}

std::string OoxmlWorkbook::rewrittenWorkbookPart(bool recalculate) const
{
    // Splices fullCalcOnLoad="1" into calcPr (or a new calcPr at its place
    // in the schema) when asked, and lets defined names follow renamed table
    // columns; the rest of the part stays as written.
    const std::string_view xml = m_workbookXml;
    // Edits hold offsets into xml; offsetOf relies on scanner views, attribute values included,
    // pointing into xml itself.
    std::vector<XmlSplice> edits;
    XmlScanner scanner(xml);
    // depth is 0 outside the root element and 1 among its children; the root's prefix is reused so
    // an inserted calcPr lands in the same namespace, e.g. "x:calcPr" under "x:workbook".
    int depth = 0;
    bool calcDone = !recalculate;
    std::string prefix;
    const auto insertCalcPr = [&](std::size_t at) {
        edits.push_back({at, at, "<" + prefix + "calcPr fullCalcOnLoad=\"1\"/>"});
        calcDone = true;
    };
    const auto offsetOf = [&](std::string_view inXml) {
        return static_cast<std::size_t>(inXml.data() - xml.data());
    };
    for (auto token = scanner.next(); token != Token::End; token = scanner.next()) {
        if (token == Token::EndTag) {
            // Reaching the root's end tag with calcPr neither found nor placed puts the new calcPr
            // just before it, as the last child.
            if (--depth == 0 && !calcDone)
                insertCalcPr(scanner.begin());
            continue;
        }
        if (token != Token::StartTag)
            continue;
        const auto local = scanner.localName();
        if (depth == 0) {
            prefix = std::string(scanner.prefix());
            if (!prefix.empty())
                prefix += ':';
        }
        // Among the root's children, an existing calcPr has its fullCalcOnLoad value replaced by
        // "1", or the attribute appended after its others. Failing that, the first child that the
        // schema puts after calcPr gets a new calcPr in front of it. Example: sheets,
        // definedNames, extLst and no calcPr put the insertion before extLst.
        if (depth == 1 && !calcDone) {
            bool after = false;
            for (const auto name : kAfterCalcPr)
                after = after || local == name;
            if (local == "calcPr") {
                if (const auto existing = scanner.attribute("fullCalcOnLoad")) {
                    const std::size_t valueAt = offsetOf(*existing);
                    edits.push_back({valueAt, valueAt + existing->size(), "1"});
                } else {
                    const std::string_view attrs = scanner.rawAttributes();
                    const std::size_t attrsEnd = offsetOf(attrs) + attrs.size();
                    edits.push_back({attrsEnd, attrsEnd, " fullCalcOnLoad=\"1\""});
                }
                calcDone = true;
            } else if (after) {
                insertCalcPr(scanner.begin());
            }
        }
        // The name's text runs from the end of its start tag to the start of its end tag; it is
        // unescaped, given each recorded rename in order, and re-escaped only if it changed, so
        // untouched names keep their bytes.
        if (local == "definedName" && !scanner.selfClosing() && !m_renames.empty()) {
            const std::size_t from = scanner.end();
            scanner.skipElement();
            const std::size_t to = scanner.begin();
            const std::string original = unescaped(xml.substr(from, to - from));
            std::string text = original;
            for (const auto& r : m_renames)
                text = xlsx::renameStructuredReferences(text, r.table, r.oldName, r.newName, false);
            if (text != original) {
                std::string escaped;
                appendXmlEscaped(escaped, text);
                edits.push_back({from, to, std::move(escaped)});
            }
            continue; // the end tag was consumed with the element
        }
        // Self-closing children open no level, so depth returns to 0 only at the root's own end
        // tag.
        if (!scanner.selfClosing())
            ++depth;
    }
    return spliced(xml, std::move(edits));
}

} // namespace phonalyx::spreadsheet::xlsx

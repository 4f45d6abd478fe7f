#include "OoxmlWorkbook.h"

#include "CellText.h"
#include "Relationships.h"
#include "TablePart.h"
#include "UnusedSharedStrings.h"
#include "XmlScanner.h"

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

OoxmlWorkbook::OoxmlWorkbook(std::filesystem::path path)
    : m_path(std::move(path))
    , m_zip(m_path)
{
    readPackage();
}

OoxmlWorkbook::~OoxmlWorkbook() = default;

void OoxmlWorkbook::fail(SpreadsheetError::Kind kind, const std::string& what) const
{
    throw SpreadsheetError(kind, m_path.string(), what);
}

std::string OoxmlWorkbook::readPart(const std::string& partName) const
{
    const ZipEntry* entry = m_zip.find(partName);
    if (!entry)
        fail(SpreadsheetError::Kind::Damaged,
             "The file is damaged: its part \"" + partName + "\" is missing.");
    return m_zip.read(*entry);
}

void OoxmlWorkbook::readPackage()
{
    if (!m_zip.find("[Content_Types].xml") || !m_zip.find("_rels/.rels")) {
        const bool openDocument = m_zip.find("mimetype") != nullptr;
        fail(SpreadsheetError::Kind::UnsupportedFormat,
             openDocument ? "The file is an OpenDocument file; its format is not supported."
                          : "The file is a zip archive but not an Office Open XML workbook; its "
                            "format is not supported.");
    }
    try {
        for (const auto& r : parseRelationships(readPart("_rels/.rels"), "")) {
            if (hasType(r, "officeDocument") && !r.external) {
                m_workbookPart = r.target;
                break;
            }
        }
        if (m_workbookPart.empty())
            fail(SpreadsheetError::Kind::UnsupportedFormat,
                 "The package has no main document; it is not a workbook.");
        const std::string contentType =
            contentTypeOf(readPart("[Content_Types].xml"), m_workbookPart);
        if (contentType.find(".binary.") != std::string::npos || m_workbookPart.ends_with(".bin"))
            fail(SpreadsheetError::Kind::UnsupportedFormat,
                 "The file is a binary workbook (.xlsb); its format is not supported.");
        if (contentType.find("spreadsheetml") == std::string::npos &&
            contentType.find("ms-excel") == std::string::npos)
            fail(SpreadsheetError::Kind::UnsupportedFormat,
                 "The file is an Office Open XML document but not a workbook; its format is not "
                 "supported.");
        readWorkbookPart();
    } catch (const XmlError& error) {
        fail(SpreadsheetError::Kind::Damaged,
             std::string("The file is damaged: a package part is not well-formed XML (") +
                 error.what() + ").");
    }
}

void OoxmlWorkbook::readWorkbookPart()
{
    m_workbookXml = readPart(m_workbookPart);
    m_workbookRelsPart = relationshipsPartOf(m_workbookPart);
    std::map<std::string, Relationship> byId;
    if (m_zip.find(m_workbookRelsPart)) {
        for (auto& r : parseRelationships(readPart(m_workbookRelsPart), m_workbookPart)) {
            if (hasType(r, "styles"))
                m_stylesPart = r.target;
            else if (hasType(r, "sharedStrings"))
                m_sharedStringsPart = r.target;
            else if (hasType(r, "calcChain"))
                m_calcChainPart = r.target;
            byId.emplace(r.id, std::move(r));
        }
    }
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
            if (rel == byId.end() || name.empty())
                fail(SpreadsheetError::Kind::Damaged,
                     "The file is damaged: the sheet '" + name + "' has no part.");
            if (!names.insert(lowerAscii(name)).second)
                fail(SpreadsheetError::Kind::Damaged,
                     "The file is damaged: two sheets are named '" + name + "'.");
            const bool worksheet = hasType(rel->second, "worksheet");
            if (position == activeTab) {
                activePosition = m_sheets.size();
                if (!worksheet)
                    m_activeNonWorksheet = name;
            }
            if (worksheet) {
                if (!m_zip.find(rel->second.target))
                    fail(SpreadsheetError::Kind::Damaged,
                         "The file is damaged: the part of sheet '" + name + "' is missing.");
                m_sheets.push_back(
                    std::make_unique<OoxmlWorksheet>(*this, SheetInfo{name, rel->second.target}));
            } else if (!rel->second.external && m_zip.find(rel->second.target)) {
                m_otherSheetParts.push_back(rel->second.target);
            }
            ++position;
        }
    }
    if (m_sheets.empty())
        fail(SpreadsheetError::Kind::Damaged,
             "The file is damaged: the workbook has no worksheet.");
    m_active = std::min(activePosition, m_sheets.size() - 1);
}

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
    return *m_sheets[m_active];
}

void OoxmlWorkbook::prepareCellData()
{
    if (m_cellDataReady)
        return;
    auto readXml = [&](const std::string& part, auto make) {
        try {
            make(readPart(part));
        } catch (const XmlError& error) {
            fail(SpreadsheetError::Kind::Damaged, "The file is damaged: its part \"" + part +
                                                      "\" is not well-formed (" + error.what() +
                                                      ").");
        }
    };
    if (!m_stylesPart.empty())
        readXml(m_stylesPart, [&](const std::string& xml) {
            try {
                m_styles = Styles(xml);
            } catch (const Styles::Refused& refused) {
                throw SpreadsheetError(SpreadsheetError::Kind::Damaged, m_path.string(),
                                       std::string("The file is damaged: ") + refused.what(),
                                       m_stylesPart);
            }
        });
    if (!m_sharedStringsPart.empty())
        readXml(m_sharedStringsPart,
                [&](const std::string& xml) { m_sharedStrings = SharedStrings(xml); });
    m_cellDataReady = true;
}

std::vector<std::unique_ptr<TablePart>> OoxmlWorkbook::tablesOf(const std::string& sheetPart) const
{
    std::vector<std::unique_ptr<TablePart>> tables;
    const std::string relsPart = relationshipsPartOf(sheetPart);
    if (!m_zip.find(relsPart))
        return tables;
    std::string part = relsPart;
    try {
        for (const auto& r : parseRelationships(readPart(relsPart), sheetPart)) {
            if (hasType(r, "table") && !r.external && m_zip.find(r.target)) {
                part = r.target;
                tables.push_back(std::make_unique<TablePart>(r.target, readPart(r.target)));
            }
        }
    } catch (const XmlError& error) {
        throw SpreadsheetError(SpreadsheetError::Kind::Damaged, m_path.string(),
                               "The table of sheet part \"" + sheetPart +
                                   "\" is damaged: " + error.what() + ".",
                               part);
    }
    return tables;
}

void OoxmlWorkbook::renameStructuredReferences(const TablePart& table, const std::string& oldName,
                                               const std::string& newName)
{
    for (const auto& sheet : m_sheets)
        sheet->renameStructuredReferences(table, oldName, newName);
    m_renames.push_back({table.name(), oldName, newName});
}

std::optional<std::string> OoxmlWorkbook::sharedStringsWithoutUnused() const
{
    if (m_sharedStringsPart.empty() || !m_zip.find(m_sharedStringsPart) || !m_cellDataReady)
        return std::nullopt;
    // Only the strings whose cells were written over can have become unused;
    // the sheets not read are scanned for them until each is found in use.
    SharedStringUse use(m_sharedStrings.size());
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
    std::string out;
    std::size_t at = 0;
    XmlScanner scanner(xml);
    int depth = 0;
    bool calcDone = !recalculate;
    std::string prefix;
    for (auto token = scanner.next(); token != Token::End; token = scanner.next()) {
        if (token == Token::EndTag) {
            if (--depth == 0 && !calcDone) {
                out.append(xml.substr(at, scanner.begin() - at));
                out += "<" + prefix + "calcPr fullCalcOnLoad=\"1\"/>";
                at = scanner.begin();
                calcDone = true;
            }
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
        if (depth == 1 && !calcDone) {
            bool after = false;
            for (const auto name : kAfterCalcPr)
                after = after || local == name;
            if (local == "calcPr") {
                const std::string_view attrs = scanner.rawAttributes();
                const auto existing = scanner.attribute("fullCalcOnLoad");
                out.append(xml.substr(at, scanner.begin() - at));
                if (existing) {
                    const std::size_t valueAt =
                        static_cast<std::size_t>(existing->data() - xml.data());
                    out.append(xml.substr(scanner.begin(), valueAt - scanner.begin()));
                    out += "1";
                    at = valueAt + existing->size();
                } else {
                    const std::size_t attrsEnd =
                        static_cast<std::size_t>(attrs.data() - xml.data()) + attrs.size();
                    out.append(xml.substr(scanner.begin(), attrsEnd - scanner.begin()));
                    out += " fullCalcOnLoad=\"1\"";
                    at = attrsEnd;
                }
                calcDone = true;
            } else if (after) {
                out.append(xml.substr(at, scanner.begin() - at));
                out += "<" + prefix + "calcPr fullCalcOnLoad=\"1\"/>";
                at = scanner.begin();
                calcDone = true;
            }
        }
        if (local == "definedName" && !scanner.selfClosing() && !m_renames.empty()) {
            const std::size_t from = scanner.end();
            scanner.skipElement();
            const std::size_t to = scanner.begin();
            const std::string original = unescaped(xml.substr(from, to - from));
            std::string text = original;
            for (const auto& r : m_renames)
                text = xlsx::renameStructuredReferences(text, r.table, r.oldName, r.newName, false);
            if (text != original) {
                out.append(xml.substr(at, from - at));
                appendXmlEscaped(out, text);
                at = to;
            }
            continue; // the end tag was consumed with the element
        }
        if (!scanner.selfClosing())
            ++depth;
    }
    out.append(xml.substr(at));
    return out;
}

} // namespace phonalyx::spreadsheet::xlsx

/*
 * Opens an OpenDocument package as a workbook and backs it with a formula calculation.
 * isOpenDocumentPackage sniffs a file by its mimetype entry or its manifest. The constructor then
 * checks the package type, reads content.xml with styles.xml into one worksheet per table, and
 * picks the active sheet from settings.xml, in that order. Problems are raised as SpreadsheetError
 * through fail, naming the part and, where known, the offset. The calculation and its source are
 * created lazily, and only when some table has formulas.
 */
#include "OdsWorkbook.h"

#include "PartWindow.h"

#include <pugixml.hpp>

#include <cstring>

namespace phonalyx::spreadsheet {

namespace {

// A shared prefix used only to sniff packages; checkPackage later demands one of the two
// spreadsheet types.
constexpr std::string_view kOpenDocument = "application/vnd.oasis.opendocument.";
constexpr std::string_view kSpreadsheet = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::string_view kSpreadsheetTemplate =
    "application/vnd.oasis.opendocument.spreadsheet-template";

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text made only of whitespace trims to an empty view.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

bool isOpenDocumentPackage(const std::filesystem::path& path)
{
    const xlsx::ZipReader zip(path);
    // A mimetype entry under 256 bytes decides on its own; any OpenDocument type passes here.
    if (const auto* mimetype = zip.find("mimetype"); mimetype && mimetype->size < 256)
        return trimmed(zip.read(*mimetype)).starts_with(kOpenDocument);
    // Without a usable mimetype, the presence of both the manifest and content.xml is taken as
    // enough.
    return zip.find("META-INF/manifest.xml") != nullptr && zip.find("content.xml") != nullptr;
}

std::unique_ptr<Workbook> openOdsWorkbook(const std::filesystem::path& path)
{
    return std::make_unique<ods::OdsWorkbook>(path);
}

} // namespace phonalyx::spreadsheet

namespace phonalyx::spreadsheet::ods {

namespace {

std::string_view localName(const char* qualified)
{
    const char* colon = std::strchr(qualified, ':');
    // Drops any namespace prefix, so the manifest and settings match elements whatever prefix they
    // were written with.
    return colon ? std::string_view(colon + 1) : std::string_view(qualified);
}

// The media type of the package as a whole, from its manifest.
std::string manifestMediaType(const pugi::xml_document& manifest)
{
    for (const auto& node : manifest.select_nodes(".//*")) {
        const pugi::xml_node entry = node.node();
        if (localName(entry.name()) != "file-entry")
            continue;
        std::string_view fullPath, mediaType;
        for (const auto& a : entry.attributes()) {
            if (localName(a.name()) == "full-path")
                fullPath = a.value();
            else if (localName(a.name()) == "media-type")
                mediaType = a.value();
        }
        // The entry whose full path is "/" describes the package itself; with none, the type is
        // empty.
        if (fullPath == "/")
            return std::string(mediaType);
    }
    return {};
}

} // namespace

OdsWorkbook::OdsWorkbook(std::filesystem::path path, const CellObserver& observe)
    : m_path(std::move(path))
    , m_zip(m_path)
{
    // The package is checked before the content is read, so an encrypted or foreign package fails
    // early.
    checkPackage();
    readContent(observe);
    readActiveSheet();
}

OdsWorkbook::~OdsWorkbook() = default;

void OdsWorkbook::fail(SpreadsheetError::Kind kind, const std::string& detail,
                       const std::string& part, std::optional<std::uint64_t> offset) const
{
    // Always throws, so callers need no code after it.
    throw SpreadsheetError(kind, m_path.string(), detail, part, offset);
}

std::string OdsWorkbook::readPart(const std::string& name, bool required)
{
    const xlsx::ZipEntry* entry = m_zip.find(name);
    if (!entry) {
        // A missing optional part reads as an empty string, the same as an empty part.
        if (required)
            fail(SpreadsheetError::Kind::Damaged, "The package has no " + name + ".", name);
        return {};
    }
    try {
        return m_zip.read(*entry);
    } catch (const SpreadsheetError& error) {
        // A damage error from the archive that names no part is thrown again with this part's
        // name, keeping its offset.
        if (error.kind() == SpreadsheetError::Kind::Damaged && error.part().empty())
            fail(error.kind(), error.detail(), name, error.offset());
        throw;
    }
}

void OdsWorkbook::checkPackage()
{
    // The manifest first: an encrypted package's parts cannot be read at all.
    const std::string manifestXml = readPart("META-INF/manifest.xml", false);
    pugi::xml_document manifest;
    std::string packageType;
    if (!manifestXml.empty()) {
        const auto parsed = manifest.load_buffer(manifestXml.data(), manifestXml.size());
        if (!parsed)
            fail(SpreadsheetError::Kind::Damaged,
                 std::string("The manifest is not well-formed XML (") + parsed.description() + ").",
                 "META-INF/manifest.xml", static_cast<std::uint64_t>(parsed.offset));
        // Any encryption-data element anywhere in the manifest counts as a password-protected
        // package.
        for (const auto& node : manifest.select_nodes(".//*"))
            if (localName(node.node().name()) == "encryption-data")
                fail(SpreadsheetError::Kind::Encrypted,
                     "The spreadsheet is protected by a password.", "META-INF/manifest.xml");
        packageType = manifestMediaType(manifest);
    }
    // A small mimetype entry overrides the type taken from the manifest.
    if (const xlsx::ZipEntry* mimetype = m_zip.find("mimetype"); mimetype && mimetype->size < 256)
        packageType = std::string(trimmed(readPart("mimetype", true)));
    if (packageType.empty() && manifestXml.empty())
        fail(SpreadsheetError::Kind::Damaged,
             "The package has neither a mimetype entry nor a manifest.");
    // An empty type, with a manifest that names none, also fails here as an unsupported format.
    if (packageType != kSpreadsheet && packageType != kSpreadsheetTemplate)
        fail(SpreadsheetError::Kind::UnsupportedFormat,
             "The package holds \"" + packageType + "\", not an OpenDocument spreadsheet.",
             "mimetype");
    m_packageType = packageType;
}

void OdsWorkbook::readContent(const CellObserver& observe)
{
    m_contentName = "content.xml";
    const xlsx::ZipEntry* entry = m_zip.find(m_contentName);
    if (!entry)
        fail(SpreadsheetError::Kind::Damaged, "The package has no content.xml.", m_contentName);
    // The name as the entry stores it is kept, and saveAs compares entries against it.
    m_contentName = entry->name;
    const std::string stylesXml = readPart("styles.xml", false);
    PartWindow part(m_zip, *entry);
    // Passed by reference, so a well-formedness error can report how far reading got.
    std::uint64_t offset = 0;
    try {
        m_content = ods::readContent(part, stylesXml, offset, observe);
    } catch (const xlsx::XmlError& error) {
        fail(SpreadsheetError::Kind::Damaged,
             std::string("The content part is not well-formed XML (") + error.what() + ").",
             m_contentName, offset);
    } catch (const DataStylesError& error) {
        fail(SpreadsheetError::Kind::Damaged,
             std::string("The styles are not well-formed XML (") + error.what() + ").",
             error.inStylesPart ? "styles.xml" : m_contentName, error.offset);
    } catch (const ContentError& error) {
        // Content recognised as some other kind of document is reported as unsupported, not
        // damaged.
        fail(error.otherDocument ? SpreadsheetError::Kind::UnsupportedFormat
                                 : SpreadsheetError::Kind::Damaged,
             error.what(), m_contentName, error.offset);
    }
    // One table with formulas is enough to keep stored values for all the tables.
    for (const auto& table : m_content.tables)
        m_hasFormulas = m_hasFormulas || !table.formulas.empty();
    for (auto& table : m_content.tables) {
        // Stored values are there for formulas to read.
        if (!m_hasFormulas) {
            // Emptying the values makes storedValue yield nullopt for every cell.
            table.values = {};
            table.valueTexts = {};
        }
        m_sheets.push_back(std::make_unique<OdsWorksheet>(*this, std::move(table)));
    }
    // The tables were moved into the worksheets; only their emptied shells are cleared here.
    m_content.tables.clear();
    if (m_sheets.empty())
        fail(SpreadsheetError::Kind::Damaged, "The spreadsheet has no sheets.", m_contentName);
}

void OdsWorkbook::readActiveSheet()
{
    const std::string settings = readPart("settings.xml", false);
    if (settings.empty())
        return;
    pugi::xml_document doc;
    // A settings part that does not parse leaves the first sheet active.
    if (!doc.load_buffer(settings.data(), settings.size()))
        return; // settings only choose the view; a broken one is not worth refusing
    for (const auto& node : doc.select_nodes(".//*")) {
        const pugi::xml_node item = node.node();
        if (localName(item.name()) != "config-item")
            continue;
        bool active = false;
        for (const auto& a : item.attributes())
            active = active || (localName(a.name()) == "name" &&
                                std::string_view(a.value()) == "ActiveTable");
        if (!active)
            continue;
        // The first ActiveTable item decides. If several sheets share its name, the last one wins;
        // if none has it, m_active stays as it was.
        const std::string_view name = item.text().get();
        for (std::size_t i = 0; i < m_sheets.size(); ++i)
            if (m_sheets[i]->name() == name)
                m_active = i;
        return;
    }
}

int OdsWorkbook::sheetIndex(const OdsWorksheet& sheet) const
{
    for (std::size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].get() == &sheet)
            return static_cast<int>(i);
    // An unknown sheet yields 0, the same index as the first sheet.
    return 0;
}

formula::WorkbookCalculation* OdsWorkbook::calculation()
{
    if (!m_hasFormulas)
        return nullptr;
    if (!m_calculation) {
        // The named expressions are copied into the source, since its constructor takes them by
        // value.
        m_calculationSource = std::make_unique<OdsCalculationSource>(*this, m_content.names);
        m_calculation = std::make_unique<formula::WorkbookCalculation>(*m_calculationSource);
        // The stored flag lets a calculation created after recalculateEverything was called still
        // recalculate everything.
        if (m_recalculateAll)
            m_calculation->recalculateEverything();
    }
    return m_calculation.get();
}

void OdsWorkbook::recalculateEverything()
{
    // Applies to the calculation now if it exists; otherwise calculation() applies it when the
    // calculation is created.
    m_recalculateAll = true;
    if (m_calculation)
        m_calculation->recalculateEverything();
}

std::vector<Worksheet*> OdsWorkbook::worksheets()
{
    std::vector<Worksheet*> sheets;
    for (const auto& sheet : m_sheets)
        sheets.push_back(sheet.get());
    return sheets;
}

Worksheet& OdsWorkbook::activeSheet()
{
    // Sheet 0 unless readActiveSheet found the named sheet.
    return *m_sheets[m_active];
}

} // namespace phonalyx::spreadsheet::ods

#include "BiffWorkbook.h"

#include "XlsCalculationSource.h"
#include "spreadsheet/core/AtomicFile.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/formula/WorkbookCalculation.h"

#include <algorithm>

namespace phonalyx::spreadsheet::xls {
namespace {

constexpr const char* kStreamName = "Workbook";

std::string shortString(const Record& r, std::size_t at, const RecordCursor::Damaged& damaged)
{
    if (r.length < at + 2)
        damaged("a name is cut off", r.offset);
    const std::uint8_t count = r.body[at];
    const bool wide = (r.body[at + 1] & 0x01) != 0;
    if (r.length < at + 2 + count * (wide ? 2u : 1u))
        damaged("a name is cut off", r.offset);
    std::string out;
    appendChars(r.body + at + 2, count, wide, out);
    return out;
}

} // namespace

BiffWorkbook::BiffWorkbook(std::filesystem::path path, CompoundFile file,
                           std::uint32_t workbookStream)
    : m_path(std::move(path))
    , m_file(std::move(file))
    , m_workbookId(workbookStream)
{
    m_stream = m_file.entries()[m_workbookId].content;
    readGlobals();
}

BiffWorkbook::~BiffWorkbook() = default;

formula::WorkbookCalculation& BiffWorkbook::calculation()
{
    if (!m_calculation) {
        m_calculationSource = std::make_unique<XlsCalculationSource>(*this);
        m_calculation = std::make_unique<formula::WorkbookCalculation>(*m_calculationSource);
        if (m_recalculateAll)
            m_calculation->recalculateEverything();
    }
    return *m_calculation;
}

XlsCalculationSource& BiffWorkbook::calculationSource()
{
    calculation();
    return *m_calculationSource;
}

void BiffWorkbook::recalculateEverything()
{
    m_recalculateAll = true;
    if (m_calculation)
        m_calculation->recalculateEverything();
}

void BiffWorkbook::damaged(const std::string& what, std::uint64_t offset) const
{
    throw SpreadsheetError(SpreadsheetError::Kind::Damaged, m_path.string(),
                           "The workbook is damaged: " + what + ".", kStreamName, offset);
}

RecordCursor::Damaged BiffWorkbook::damagedHandler() const
{
    return [this](const std::string& what, std::uint64_t offset) { damaged(what, offset); };
}

void BiffWorkbook::readGlobals()
{
    const auto handler = damagedHandler();
    RecordCursor cursor(m_stream, 0, handler);
    const Record bof = cursor.next();
    if (bof.type != rt::Bof || bof.length < 4)
        damaged("the Workbook stream does not begin with a BOF record", 0);
    const std::uint16_t version = readU16(bof.body);
    if (version != 0x0600) {
        const std::string name = version == 0x0500   ? "Excel 5.0/95 (BIFF5)"
                                 : version == 0x0400 ? "Excel 4.0 (BIFF4)"
                                 : version == 0x0300 ? "Excel 3.0 (BIFF3)"
                                                     : "an unknown Excel version";
        throw SpreadsheetError(SpreadsheetError::Kind::UnsupportedFormat, m_path.string(),
                               "This workbook was saved in the format of " + name +
                                   "; only Excel 97-2003 workbooks and later open.",
                               kStreamName, 0);
    }
    if (readU16(bof.body + 2) != 0x0005)
        damaged("the Workbook stream does not begin with the workbook globals", 0);

    struct Declared {
        std::string name;
        std::uint32_t offset;
        std::uint8_t type;
    };
    std::vector<Declared> declared;
    bool windowSeen = false;
    for (;;) {
        if (cursor.atEnd())
            damaged("the workbook globals have no EOF record", m_stream.size());
        const Record r = cursor.next();
        switch (r.type) {
        case rt::FilePass:
            throw SpreadsheetError(SpreadsheetError::Kind::Encrypted, m_path.string(),
                                   "The workbook is protected with a password; open it in the "
                                   "spreadsheet application and save it without one first.",
                                   kStreamName, r.offset);
        case rt::BoundSheet: {
            if (r.length < 8)
                damaged("a sheet entry is cut off", r.offset);
            m_boundSheets.push_back(r.offset);
            declared.push_back({shortString(r, 6, handler), readU32(r.body), r.body[5]});
            break;
        }
        case rt::Window1:
            if (!windowSeen && r.length >= 12)
                m_activeTab = readU16(r.body + 10);
            windowSeen = true;
            break;
        case rt::DateMode:
            if (r.length >= 2 && readU16(r.body) == 1)
                m_dates = DateSystem::Date1904;
            break;
        case rt::Format: {
            if (r.length < 5)
                damaged("a number format is cut off", r.offset);
            const std::uint16_t count = readU16(r.body + 2);
            const bool wide = (r.body[4] & 0x01) != 0;
            if (r.length < 5u + count * (wide ? 2u : 1u))
                damaged("a number format is cut off", r.offset);
            std::string code;
            appendChars(r.body + 5, count, wide, code);
            m_formatCodes[readU16(r.body)] = std::move(code);
            break;
        }
        case rt::Xf:
            if (r.length < 6)
                damaged("a cell format is cut off", r.offset);
            m_xfs.push_back({readU16(r.body + 2), (r.body[4] & 0x01) != 0});
            break;
        case rt::Sst: {
            std::vector<Record> pieces{r};
            while (cursor.peekType() == rt::Continue)
                pieces.push_back(cursor.next());
            m_sstBegin = r.offset;
            m_sstEnd = pieces.back().end();
            m_strings = SharedStringTable(std::move(pieces), handler);
            break;
        }
        case rt::ExtSst:
            m_extSst = r.offset;
            break;
        case rt::RecalcId:
            m_recalcId = r.offset;
            break;
        case rt::Name:
            m_links.readName(r);
            break;
        case rt::SupBook:
            m_links.readSupBook(r);
            break;
        case rt::ExternName:
            m_links.readExternName(r);
            break;
        case rt::ExternSheet: {
            std::vector<Record> pieces{r};
            while (cursor.peekType() == rt::Continue)
                pieces.push_back(cursor.next());
            m_links.readExternSheet(pieces);
            break;
        }
        default:
            break;
        }
        if (r.type == rt::Eof) {
            m_globalsEnd = r.end();
            break;
        }
    }

    std::vector<std::string> sheetNames;
    for (const auto& d : declared)
        sheetNames.push_back(d.name);
    m_links.setSheetNames(std::move(sheetNames));
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const auto& d = declared[i];
        const BiffWorksheet::Kind kind = d.type == 2   ? BiffWorksheet::Kind::Chart
                                         : d.type == 1 ? BiffWorksheet::Kind::MacroSheet
                                         : d.type == 6 ? BiffWorksheet::Kind::Module
                                                       : BiffWorksheet::Kind::Worksheet;
        auto sheet = std::make_unique<BiffWorksheet>(*this, d.name, d.offset);
        if (d.offset < m_globalsEnd || d.offset >= m_stream.size())
            damaged("the sheet '" + d.name + "' has a position outside the stream",
                    m_boundSheets[i]);
        sheet->load(kind);
        m_sheets.push_back(std::move(sheet));
    }
    m_referencesAtOpen.assign(m_strings.size(), 0);
    for (const auto& sheet : m_sheets)
        sheet->countStringReferences(m_referencesAtOpen);
}

std::vector<Worksheet*> BiffWorkbook::worksheets()
{
    std::vector<Worksheet*> out;
    for (const auto& sheet : m_sheets)
        if (sheet->kind() == BiffWorksheet::Kind::Worksheet)
            out.push_back(sheet.get());
    return out;
}

Worksheet& BiffWorkbook::activeSheet()
{
    const std::size_t tab = std::min(m_activeTab, m_sheets.empty() ? 0 : m_sheets.size() - 1);
    if (m_sheets.empty() || m_sheets[tab]->kind() != BiffWorksheet::Kind::Worksheet) {
        const std::string name = m_sheets.empty() ? std::string() : m_sheets[tab]->name();
        throw SpreadsheetError(SpreadsheetError::Kind::NotAWorksheet, m_path.string(),
                               "The active sheet '" + name +
                                   "' is a chart, macro or dialog sheet and holds no cells.",
                               name);
    }
    return *m_sheets[tab];
}

int BiffWorkbook::tabIndex(const BiffWorksheet& sheet) const
{
    for (std::size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].get() == &sheet)
            return static_cast<int>(i);
    return -1;
}

const NumberFormat& BiffWorkbook::numberFormat(std::uint16_t xf) const
{
    if (xf >= m_xfs.size())
        return m_general;
    const std::uint16_t id = m_xfs[xf].format;
    auto it = m_formats.find(id);
    if (it == m_formats.end()) {
        const auto code = m_formatCodes.find(id);
        it = m_formats
                 .emplace(id, code != m_formatCodes.end() ? NumberFormat(code->second)
                                                          : NumberFormat(builtinFormatCode(id)))
                 .first;
    }
    return it->second;
}

bool BiffWorkbook::locksCells(std::uint16_t xf) const
{
    return xf >= m_xfs.size() || m_xfs[xf].locked;
}

void BiffWorkbook::saveAs(const std::filesystem::path& fileName)
{
    const bool changed = std::any_of(m_sheets.begin(), m_sheets.end(),
                                     [](const auto& sheet) { return sheet->changed(); });
    std::string rebuilt;
    std::string_view content = m_stream;
    if (changed) {
        rebuilt = rebuildStream();
        content = rebuilt;
    }
    AtomicFile out(fileName);
    m_file.write(out, {{m_workbookId, content}});
    out.commit();
}

std::string BiffWorkbook::rebuildStream()
{
    // Strings of cells whose last reference went are emptied, so that the
    // replaced text does not stay in the file.
    std::vector<std::uint32_t> now(m_strings.size(), 0);
    for (const auto& sheet : m_sheets)
        sheet->countStringReferences(now);
    for (std::uint32_t i = 0; i < m_referencesAtOpen.size() && i < now.size(); ++i)
        if (m_referencesAtOpen[i] > 0 && now[i] == 0)
            m_strings.forget(i);
    std::uint32_t references = 0;
    for (const std::uint32_t n : now)
        references += n;

    bool formulasRemain = false;
    for (const auto& sheet : m_sheets)
        formulasRemain = formulasRemain || sheet->hasFormulas();

    std::string out;
    out.reserve(m_stream.size());
    std::vector<std::size_t> boundSheetAt;
    std::string extSst;
    bool sstWritten = false;
    RecordCursor cursor(m_stream, 0, damagedHandler());
    while (cursor.position() < m_globalsEnd) {
        const Record r = cursor.next();
        if (r.offset == m_sstBegin && m_sstBegin) {
            extSst = m_strings.write(out, static_cast<std::uint32_t>(out.size()), references);
            sstWritten = true;
            while (cursor.position() < m_sstEnd)
                cursor.next();
            continue;
        }
        if (r.type == rt::ExtSst && sstWritten) {
            appendRecord(out, rt::ExtSst, extSst);
            continue;
        }
        if (r.type == rt::Eof && !sstWritten && m_strings.size() > 0) {
            extSst = m_strings.write(out, static_cast<std::uint32_t>(out.size()), references);
            appendRecord(out, rt::ExtSst, extSst);
            sstWritten = true;
        }
        if (r.type == rt::BoundSheet)
            boundSheetAt.push_back(out.size());
        const std::size_t start = out.size();
        out.append(m_stream.substr(r.offset, 4u + r.length));
        if (r.type == rt::RecalcId && formulasRemain && r.length >= 8) {
            // [MS-XLS] 2.4.215 RecalcId: a dwBuild lower than the opening
            // application's calculation engine makes it recalculate every
            // formula on load; 0 is lower than any. The cells this save
            // wrote may feed formulas whose stored results are now stale.
            // (Without the record the engine is unknown and Excel
            // recalculates anyway.)
            writeU32(reinterpret_cast<std::uint8_t*>(out.data()) + start + 8, 0);
        }
    }

    for (std::size_t i = 0; i < m_sheets.size(); ++i) {
        const auto at = static_cast<std::uint32_t>(out.size());
        m_sheets[i]->write(out, at);
        if (i < boundSheetAt.size())
            writeU32(reinterpret_cast<std::uint8_t*>(out.data()) + boundSheetAt[i] + 4, at);
    }
    if (out.size() > 0xFFFFFFFFull)
        throw SpreadsheetError(
            SpreadsheetError::Kind::TooLarge, m_path.string(),
            "The saved workbook would exceed the 4 GB a Workbook stream can hold.", kStreamName);
    return out;
}

} // namespace phonalyx::spreadsheet::xls

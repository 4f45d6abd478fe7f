#include "spreadsheet/csv/CsvWorkbook.h"

#include "spreadsheet/core/AsciiCase.h"
#include "spreadsheet/core/AtomicFile.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/csv/CsvDocument.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace phonalyx::spreadsheet {
namespace detail {
namespace {

// Files beyond this size are refused rather than read into memory.
constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{1} << 31;

std::string readFile(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > kMaxFileSize)
        throw SpreadsheetError(SpreadsheetError::Kind::TooLarge, path.string(),
                               "The file is too large to open (more than 2 GB).");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SpreadsheetError(SpreadsheetError::Kind::Unreadable, path.string(),
                               "The file cannot be opened.");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        throw SpreadsheetError(SpreadsheetError::Kind::Unreadable, path.string(),
                               "The file cannot be read.");
    return std::move(bytes).str();
}

char delimiterFor(const std::filesystem::path& path)
{
    return asciiLowered(path.extension().string()) == ".csv" ? 0 : '\t';
}

// The sheet name the spreadsheet application gives a text file: its name
// without the extension, cut to the 31 characters a sheet name may have.
std::string sheetNameFor(const std::filesystem::path& path)
{
    constexpr int kMaxSheetNameLength = 31;
    const std::string stem = path.stem().string();
    int characters = 0;
    for (std::size_t i = 0; i < stem.size(); ++i) {
        const bool startsCharacter = (static_cast<unsigned char>(stem[i]) & 0xC0) != 0x80;
        if (startsCharacter && ++characters > kMaxSheetNameLength)
            return stem.substr(0, i);
    }
    return stem;
}

class CsvWorksheet final : public Worksheet {
public:
    CsvWorksheet(Workbook& workbook, std::string name, CsvDocument& document)
        : m_workbook(workbook)
        , m_name(std::move(name))
        , m_document(document)
    {}

    const std::string& name() const override { return m_name; }
    Workbook& workbook() override { return m_workbook; }

    CellRect usedRect() override
    {
        const auto& records = m_document.records();
        std::int32_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
        for (std::size_t r = 0; r < records.size(); ++r) {
            const auto& fields = records[r].fields;
            for (std::size_t f = 0; f < fields.size(); ++f) {
                if (fields[f].text.empty())
                    continue;
                const auto row = static_cast<std::int32_t>(r + 1);
                const auto column = static_cast<std::int32_t>(f + 1);
                if (firstRow == 0)
                    firstRow = row;
                lastRow = row;
                firstColumn = firstColumn == 0 ? column : std::min(firstColumn, column);
                lastColumn = std::max(lastColumn, column);
            }
        }
        if (firstRow == 0)
            return CellRect{};
        return CellRect{firstRow, firstColumn, lastRow, lastColumn};
    }

    std::string text(CellRef cell) override
    {
        const CsvField* field = find(cell);
        return field ? field->text : std::string();
    }

    void setValue(CellRef cell, std::string_view value) override
    {
        m_document.setField(static_cast<std::size_t>(cell.row - 1),
                            static_cast<std::size_t>(cell.column - 1), value);
    }

    void forEachNonEmptyCell(const CellRect& rect, const CellVisitor& visit) override
    {
        auto& records = m_document.records();
        const auto lastRecord =
            std::min(records.size(), static_cast<std::size_t>(std::max(rect.lastRow, 0)));
        for (auto r = static_cast<std::size_t>(rect.firstRow - 1); r < lastRecord; ++r) {
            const auto lastField = std::min(records[r].fields.size(),
                                            static_cast<std::size_t>(std::max(rect.lastColumn, 0)));
            for (auto f = static_cast<std::size_t>(rect.firstColumn - 1); f < lastField; ++f) {
                const std::string& text = records[r].fields[f].text;
                if (text.empty())
                    continue;
                const CellRef cell{static_cast<std::int32_t>(r + 1),
                                   static_cast<std::int32_t>(f + 1)};
                if (std::optional<std::string> written = visit(cell, text))
                    m_document.setField(r, f, *written);
            }
        }
    }

private:
    const CsvField* find(CellRef cell) const
    {
        const auto& records = m_document.records();
        if (cell.row < 1 || cell.column < 1 || static_cast<std::size_t>(cell.row) > records.size())
            return nullptr;
        const auto& fields = records[static_cast<std::size_t>(cell.row - 1)].fields;
        if (static_cast<std::size_t>(cell.column) > fields.size())
            return nullptr;
        return &fields[static_cast<std::size_t>(cell.column - 1)];
    }

    Workbook& m_workbook;
    std::string m_name;
    CsvDocument& m_document;
};

class CsvWorkbook final : public Workbook {
public:
    CsvWorkbook(std::filesystem::path path, CsvDocument document)
        : m_path(std::move(path))
        , m_document(std::move(document))
        , m_sheet(*this, sheetNameFor(m_path), m_document)
    {}

    const std::filesystem::path& path() const override { return m_path; }
    std::vector<Worksheet*> worksheets() override { return {&m_sheet}; }
    Worksheet& activeSheet() override { return m_sheet; }

    void saveAs(const std::filesystem::path& fileName) override
    {
        AtomicFile file(fileName);
        file.write(m_document.serialize());
        file.commit();
        m_path = fileName;
    }

private:
    std::filesystem::path m_path;
    CsvDocument m_document;
    CsvWorksheet m_sheet;
};

void checkDimensions(const std::filesystem::path& path, const CsvDocument& document)
{
    const auto& records = document.records();
    if (records.size() > static_cast<std::size_t>(kMaxRows))
        throw SpreadsheetError(SpreadsheetError::Kind::TooLarge, path.string(),
                               "The file has more lines than a worksheet has rows (1048576).");
    for (const CsvRecord& record : records) {
        if (record.fields.size() > static_cast<std::size_t>(kMaxColumns))
            throw SpreadsheetError(SpreadsheetError::Kind::TooLarge, path.string(),
                                   "A line has more fields than a worksheet has columns (16384).");
    }
}

} // namespace
} // namespace detail

std::unique_ptr<Workbook> openCsvWorkbook(const std::filesystem::path& path)
{
    const std::string bytes = detail::readFile(path);
    detail::CsvDocument document = detail::CsvDocument::parse(bytes, detail::delimiterFor(path));
    detail::checkDimensions(path, document);
    return std::make_unique<detail::CsvWorkbook>(path, std::move(document));
}

} // namespace phonalyx::spreadsheet

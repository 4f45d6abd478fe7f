#include "spreadsheet/core/Workbook.h"

#include "spreadsheet/core/AsciiCase.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/csv/CsvWorkbook.h"
#include "spreadsheet/ods/OpenDocument.h"
#include "spreadsheet/xls/XlsWorkbook.h"
#include "spreadsheet/xlsx/XlsxWorkbook.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace phonalyx::spreadsheet {
namespace {

enum class Content { Zip, Ole2, Text, Binary };

// Looks at the first bytes: a zip archive, an OLE2 compound file (the old
// binary formats), text, or anything else.
Content sniff(const std::filesystem::path& path)
{
    const std::string file = path.string();
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error)
        throw SpreadsheetError(SpreadsheetError::Kind::NotFound, file,
                               "There is no file at this path.");
    if (std::filesystem::is_directory(path, error))
        throw SpreadsheetError(SpreadsheetError::Kind::Unreadable, file,
                               "This is a folder, not a workbook.");
    // Devices and pipes could block or never end; a workbook is a file.
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
        throw SpreadsheetError(SpreadsheetError::Kind::Unreadable, file,
                               "This is a device or a pipe, not a workbook file.");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int code = errno;
        throw SpreadsheetError(SpreadsheetError::Kind::Unreadable, file,
                               std::string("The file cannot be opened (") + std::strerror(code) +
                                   ").");
    }
    std::array<char, 4096> head{};
    in.read(head.data(), head.size());
    if (in.bad())
        throw SpreadsheetError(SpreadsheetError::Kind::Unreadable, file,
                               "The file cannot be read.");
    const auto count = static_cast<std::size_t>(in.gcount());
    const std::string_view bytes(head.data(), count);

    if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06"))
        return Content::Zip;
    if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Content::Ole2;
    // Text never holds NUL bytes (UTF-16 text would; it is not supported).
    if (bytes.find('\0') != std::string_view::npos)
        return Content::Binary;
    return Content::Text;
}

[[noreturn]] void unsupported(const std::filesystem::path& path)
{
    throw SpreadsheetError(SpreadsheetError::Kind::UnsupportedFormat, path.string(),
                           "The format of this file is not supported.");
}

// The reader of the format the content shows; the extension tells formats
// apart that share a container.
std::unique_ptr<Workbook> openSniffed(const std::filesystem::path& path)
{
    const Content content = sniff(path);
    const std::string extension = asciiLowered(path.extension().string());
    const bool delimitedName = extension == ".csv" || extension == ".tsv" || extension == ".txt";
    const bool ooxmlName = extension == ".xlsx" || extension == ".xlsm" || extension == ".xltx" ||
                           extension == ".xltm";
    const bool legacyName = extension == ".xls" || extension == ".xlt";

    switch (content) {
    case Content::Zip:
        // .xlsb is a zip archive as well, but of another format.
        if (extension == ".xlsb")
            unsupported(path);
        if (isOpenDocumentPackage(path))
            return openOdsWorkbook(path);
        return openXlsxWorkbook(path);
    case Content::Text:
        if (extension == ".fods")
            throw SpreadsheetError(SpreadsheetError::Kind::UnsupportedFormat, path.string(),
                                   "Flat XML spreadsheets (.fods) are not supported; save it "
                                   "as .ods.");
        if (legacyName)
            refuseMisnamedXls(path);
        if (delimitedName)
            return openCsvWorkbook(path);
        if (ooxmlName)
            throw SpreadsheetError(SpreadsheetError::Kind::Damaged, path.string(),
                                   "The file is damaged: it is not a zip archive.");
        unsupported(path);
    case Content::Ole2: // also how an encrypted Office Open XML file is stored
        return openXlsWorkbook(path);
    case Content::Binary:
        if (legacyName)
            refuseMisnamedXls(path);
        if (ooxmlName)
            throw SpreadsheetError(SpreadsheetError::Kind::Damaged, path.string(),
                                   "The file is damaged: it is not a zip archive.");
        unsupported(path);
    }
    unsupported(path);
}

} // namespace

std::unique_ptr<Workbook> Workbook::open(const std::filesystem::path& path)
{
    try {
        return openSniffed(path);
    } catch (...) {
        rethrowAsSpreadsheetError(path.string(), SpreadsheetError::Kind::Damaged);
    }
}

Worksheet* Workbook::worksheetNamed(std::string_view name)
{
    for (Worksheet* sheet : worksheets())
        if (equalsIgnoringAsciiCase(sheet->name(), name))
            return sheet;
    return nullptr;
}

} // namespace phonalyx::spreadsheet

#include "XlsxWorkbook.h"

#include "OoxmlWorkbook.h"
#include "spreadsheet/core/SpreadsheetError.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace phonalyx::spreadsheet {

namespace {

// The first bytes of the file, which tell its format.
std::string readMagic(const std::filesystem::path& path)
{
    const auto unreadable = [&](const std::string& why) {
        return SpreadsheetError(SpreadsheetError::Kind::Unreadable, path.string(), why);
    };
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw unreadable("This is a folder, not a workbook.");
    if (!std::filesystem::exists(path, ec))
        throw unreadable("The file does not exist.");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw unreadable(std::string("The file cannot be opened: ") + std::strerror(errno) + ".");
    std::string magic(8, '\0');
    in.read(magic.data(), static_cast<std::streamsize>(magic.size()));
    magic.resize(static_cast<std::size_t>(in.gcount()));
    return magic;
}

} // namespace

std::unique_ptr<Workbook> openXlsxWorkbook(const std::filesystem::path& path)
{
    const std::string bytes = readMagic(path);
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0)
        throw SpreadsheetError(SpreadsheetError::Kind::UnsupportedFormat, path.string(),
                               "The file is an encrypted or legacy (.xls) workbook; its format is "
                               "not supported.");
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "PK\x03\x04", 4) != 0)
        throw SpreadsheetError(SpreadsheetError::Kind::UnsupportedFormat, path.string(),
                               "The file is not an Office Open XML workbook; its format is not "
                               "supported.");
    return std::make_unique<xlsx::OoxmlWorkbook>(path);
}

} // namespace phonalyx::spreadsheet

#include "XlsxWorkbook.h"

#include "OoxmlWorkbook.h"
#include "spreadsheet/core/SpreadsheetError.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace phonalyx::spreadsheet {

namespace {

std::string readWholeFile(const std::filesystem::path& path)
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
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    if (size < 0)
        throw unreadable("The file cannot be read.");
    if (static_cast<std::uint64_t>(size) > (std::uint64_t(2) << 30))
        throw SpreadsheetError(SpreadsheetError::Kind::Corrupt, path.string(),
                               "The file is larger than 2 GiB, more than a workbook can be.");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size))
        throw unreadable("The file cannot be read.");
    return bytes;
}

} // namespace

std::unique_ptr<Workbook> openXlsxWorkbook(const std::filesystem::path& path)
{
    std::string bytes = readWholeFile(path);
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0)
        throw SpreadsheetError(SpreadsheetError::Kind::UnsupportedFormat, path.string(),
                               "The file is an encrypted or legacy (.xls) workbook; its format is "
                               "not supported.");
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "PK\x03\x04", 4) != 0)
        throw SpreadsheetError(SpreadsheetError::Kind::UnsupportedFormat, path.string(),
                               "The file is not an Office Open XML workbook; its format is not "
                               "supported.");
    return std::make_unique<xlsx::OoxmlWorkbook>(path, std::move(bytes));
}

} // namespace phonalyx::spreadsheet

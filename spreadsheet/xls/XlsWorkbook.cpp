#include "spreadsheet/xls/XlsWorkbook.h"

#include "BiffWorkbook.h"
#include "CompoundFile.h"
#include "LittleEndian.h"
#include "spreadsheet/core/AsciiCase.h"
#include "spreadsheet/core/SpreadsheetError.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace phonalyx::spreadsheet {
namespace {

[[noreturn]] void unsupported(const std::filesystem::path& path, const std::string& detail,
                              std::string part = {})
{
    throw SpreadsheetError(SpreadsheetError::Kind::UnsupportedFormat, path.string(), detail,
                           std::move(part));
}

// The version a BIFF BOF record at the start of `bytes` names, or "".
std::string biffVersion(std::string_view bytes)
{
    if (bytes.size() < 8)
        return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    switch (xls::readU16(p)) {
    case 0x0009:
        return "Excel 2.x (BIFF2)";
    case 0x0209:
        return "Excel 3.0 (BIFF3)";
    case 0x0409:
        return "Excel 4.0 (BIFF4)";
    case 0x0809:
        switch (xls::readU16(p + 4)) {
        case 0x0500:
            return "Excel 5.0/95 (BIFF5)";
        case 0x0600:
            return "Excel 97-2003 (BIFF8) without its compound file";
        default:
            return {};
        }
    default:
        return {};
    }
}

} // namespace

std::unique_ptr<Workbook> openXlsWorkbook(const std::filesystem::path& path)
{
    xls::CompoundFile file = xls::CompoundFile::read(path);
    if (const auto id = file.rootStreamId("Workbook"))
        return std::make_unique<xls::BiffWorkbook>(path, std::move(file), *id);
    if (const auto* book = file.rootStream("Book")) {
        const std::string version = biffVersion(book->content);
        unsupported(path,
                    "This workbook was saved in the format of " +
                        (version.empty() ? std::string("Excel 5.0/95 (BIFF5)") : version) +
                        "; only Excel 97-2003 workbooks and later open.",
                    "Book");
    }
    if (file.rootStream("EncryptedPackage"))
        throw SpreadsheetError(SpreadsheetError::Kind::Encrypted, path.string(),
                               "The workbook is protected with a password; open it in the "
                               "spreadsheet application and save it without one first.",
                               "EncryptedPackage");
    if (file.rootStream("WordDocument"))
        unsupported(path, "This is a Word document, not a workbook.");
    if (file.rootStream("PowerPoint Document"))
        unsupported(path, "This is a PowerPoint presentation, not a workbook.");
    unsupported(path, "This compound file holds no workbook (no Workbook stream).");
}

void refuseMisnamedXls(const std::filesystem::path& path)
{
    std::array<char, 4096> head{};
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), head.size());
    const std::string_view bytes(head.data(), static_cast<std::size_t>(in.gcount()));
    if (const std::string version = biffVersion(bytes); !version.empty())
        unsupported(path, "This workbook was saved in the format of " + version +
                              "; only Excel 97-2003 workbooks and later open.");
    const std::string text = asciiLowered(bytes);
    if (text.find("<html") != std::string::npos ||
        text.find("<!doctype html") != std::string::npos ||
        text.find("<table") != std::string::npos)
        unsupported(path, "This is a web page (HTML) saved under an Excel workbook's name, not a "
                          "workbook.");
    if (text.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string::npos)
        unsupported(path, "This is an XML Spreadsheet 2003 file saved under an Excel workbook's "
                          "name; that format is not supported.");
    if (text.find("<?xml") != std::string::npos)
        unsupported(path, "This is an XML file saved under an Excel workbook's name, not a "
                          "workbook.");
    if (bytes.find('\0') == std::string_view::npos)
        unsupported(path, "This is a text file saved under an Excel workbook's name, not a "
                          "workbook; give it a .csv or .txt name to open it as delimited text.");
    unsupported(path, "This file holds no Excel workbook.");
}

} // namespace phonalyx::spreadsheet

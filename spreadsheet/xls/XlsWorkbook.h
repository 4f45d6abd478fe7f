#pragma once
// The legacy binary half of the spreadsheet engine: Excel 97-2003 workbooks
// and templates (.xls, .xlt), BIFF8 in a compound file.

#include "spreadsheet/core/Workbook.h"

#include <filesystem>
#include <memory>

namespace phonalyx::spreadsheet {

// Opens the compound file at `path` as a BIFF8 workbook. Throws
// SpreadsheetError naming the file: Encrypted for a password-protected
// workbook, UnsupportedFormat for Excel 5.0/95 and older or a compound file
// that holds no workbook, Damaged (with the stream and byte offset) for a
// broken one.
std::unique_ptr<Workbook> openXlsWorkbook(const std::filesystem::path& path);

// Refuses a file with a legacy Excel name that holds no compound file,
// saying what it holds instead (an older Excel version, a web page, text).
[[noreturn]] void refuseMisnamedXls(const std::filesystem::path& path);

} // namespace phonalyx::spreadsheet

#pragma once
// The Office Open XML half of the spreadsheet engine: .xlsx, .xlsm, .xltx and
// .xltm packages, transitional or strict.

#include "spreadsheet/core/Workbook.h"

#include <filesystem>
#include <memory>

namespace phonalyx::spreadsheet {

// Opens the workbook package at `path`, which Workbook::open has found to be
// a zip archive. Throws SpreadsheetError naming the file when it cannot be
// read, is damaged or is not a supported workbook.
std::unique_ptr<Workbook> openXlsxWorkbook(const std::filesystem::path& path);

} // namespace phonalyx::spreadsheet

#pragma once
// Delimited text (.csv, .tsv, .txt) opened as a workbook of one worksheet
// named after the file. A field's displayed text is its text; saving keeps
// the file's delimiter, quoting, line endings and byte-order mark.

#include "spreadsheet/core/Workbook.h"

#include <filesystem>
#include <memory>

namespace phonalyx::spreadsheet {

// Throws SpreadsheetError naming the file when it cannot be read.
std::unique_ptr<Workbook> openCsvWorkbook(const std::filesystem::path& path);

} // namespace phonalyx::spreadsheet

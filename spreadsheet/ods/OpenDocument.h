#pragma once
// The OpenDocument half of the spreadsheet engine: .ods and .ots packages.

#include "spreadsheet/core/Workbook.h"

#include <filesystem>
#include <memory>

namespace phonalyx::spreadsheet {

// Whether a zip package is an OpenDocument one (its mimetype entry or its
// manifest say so), whatever kind of document it holds.
bool isOpenDocumentPackage(const std::filesystem::path& path);

// Opens an OpenDocument spreadsheet or spreadsheet template. Throws
// SpreadsheetError naming the file: Encrypted, Damaged (with the part and
// offset), UnsupportedFormat for other OpenDocument content.
std::unique_ptr<Workbook> openOdsWorkbook(const std::filesystem::path& path);

} // namespace phonalyx::spreadsheet

#pragma once
// Small .xlsx workbooks for the conversion run's tests, written as a
// spreadsheet application would store them: named sheets of inline texts
// and an active sheet.

#include <QString>
#include <string>
#include <vector>

namespace phonalyx::test {

struct SheetContent {
    std::string name;
    std::vector<std::vector<std::string>> rows; // "" leaves the cell out
    bool protectedSheet = false;                // every cell locked
};

// Writes the workbook to `file`, making its folder when needed;
// `activeSheet` counts from 0.
void writeXlsx(const QString& file, const std::vector<SheetContent>& sheets, int activeSheet = 0);

// The displayed texts of sheet `sheetName` from A1 to the end of its used
// range, row by row.
std::vector<std::vector<std::string>> sheetTexts(const QString& file, const std::string& sheetName);

} // namespace phonalyx::test

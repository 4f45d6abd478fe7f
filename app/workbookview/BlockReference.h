#pragma once
// The text of a block in the prompt's reference box, and the block a typed
// reference names. References without a sheet name mean the active sheet.

#include "spreadsheet/core/CellRef.h"
#include "spreadsheet/core/Range.h"

#include <QString>
#include <optional>

namespace phonalyx::spreadsheet {
class Workbook;
class Worksheet;
} // namespace phonalyx::spreadsheet

namespace phonalyx {

// "B2:D9", "B2", whole columns as "A:C", whole rows as "2:5"; prefixed with
// the quoted sheet name and "!" when `sheetName` is not empty.
QString blockReferenceText(const QString& sheetName, const spreadsheet::CellRect& rect);

// The block that `text` names in `workbook`, or nullopt when it names no
// cells (malformed, or a sheet the workbook does not have).
std::optional<spreadsheet::Range> resolveBlockReference(spreadsheet::Workbook& workbook,
                                                        spreadsheet::Worksheet& activeSheet,
                                                        const QString& text);

} // namespace phonalyx

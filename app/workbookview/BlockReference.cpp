#include "BlockReference.h"

#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/core/Worksheet.h"

namespace phonalyx {

using spreadsheet::CellRect;
using spreadsheet::kMaxColumns;
using spreadsheet::kMaxRows;

namespace {

QString cornersText(const CellRect& rect)
{
    const bool wholeColumns = rect.firstRow == 1 && rect.lastRow == kMaxRows;
    const bool wholeRows = rect.firstColumn == 1 && rect.lastColumn == kMaxColumns;
    if (wholeRows)
        return QStringLiteral("%1:%2").arg(rect.firstRow).arg(rect.lastRow);
    if (wholeColumns)
        return QStringLiteral("%1:%2").arg(
            QString::fromStdString(spreadsheet::columnLetters(rect.firstColumn)),
            QString::fromStdString(spreadsheet::columnLetters(rect.lastColumn)));
    return QString::fromStdString(spreadsheet::toA1(rect));
}

} // namespace

QString blockReferenceText(const QString& sheetName, const CellRect& rect)
{
    if (sheetName.isEmpty())
        return cornersText(rect);
    return QString::fromStdString(spreadsheet::quoteSheetName(sheetName.toStdString())) +
           QLatin1Char('!') + cornersText(rect);
}

std::optional<spreadsheet::Range> resolveBlockReference(spreadsheet::Workbook& workbook,
                                                        spreadsheet::Worksheet& activeSheet,
                                                        const QString& text)
{
    const auto block = spreadsheet::parseBlockRef(text.trimmed().toStdString());
    if (!block)
        return std::nullopt;
    spreadsheet::Worksheet* sheet = &activeSheet;
    if (block->sheet) {
        sheet = workbook.worksheetNamed(*block->sheet);
        if (!sheet)
            return std::nullopt;
    }
    return spreadsheet::Range(*sheet, block->rect);
}

} // namespace phonalyx

#include "convert/ConversionScopes.h"

#include "convert/Keypad.h"

namespace phonalyx {
namespace {

using spreadsheet::CellRect;
using spreadsheet::CellRef;
using spreadsheet::Worksheet;

// The cell step over every non-empty cell of `rect`: its displayed text is
// replaced by the keypad digits of its letters.
void convertCells(Worksheet& sheet, const CellRect& rect, const CellObserver& observer)
{
    if (!observer) {
        sheet.forEachNonEmptyCell(rect, [&](CellRef, std::string_view text) {
            return std::optional<std::string>(LettersToKeypadDigits(text));
        });
        return;
    }
    // The observer hears of a cell once it is written, with what the cell
    // then holds: a table's header may hold other digits than those given
    // (kept unique, or a default name for an empty one). A cell whose write
    // fails is not reported.
    std::optional<CellRef> written;
    std::string writtenText;
    const auto report = [&] {
        if (written)
            observer(ConvertedCell{sheet, *written, writtenText, sheet.text(*written)});
        written.reset();
    };
    sheet.forEachNonEmptyCell(rect, [&](CellRef cell, std::string_view text) {
        report();
        written = cell;
        writtenText.assign(text);
        return std::optional<std::string>(LettersToKeypadDigits(text));
    });
    report();
}

// A1 to the last row and column of the used range, taken once before the scan.
void convertSheet(Worksheet& sheet, const CellObserver& observer)
{
    const CellRect used = sheet.usedRect();
    convertCells(sheet, CellRect{1, 1, used.lastRow, used.lastColumn}, observer);
}

} // namespace

void ConvertWorkbook(spreadsheet::Workbook& workbook, const CellObserver& observer)
{
    // Each sheet is let go once the next one begins, so that memory follows
    // the largest sheet rather than the sum of them (the last one is saved
    // straight away).
    Worksheet* previous = nullptr;
    for (Worksheet* sheet : workbook.worksheets()) {
        if (previous)
            previous->release();
        convertSheet(*sheet, observer);
        previous = sheet;
    }
}

void ConvertActiveSheet(spreadsheet::Workbook& workbook, const CellObserver& observer)
{
    convertSheet(workbook.activeSheet(), observer);
}

void ConvertBlock(spreadsheet::Workbook& /*workbook*/, const spreadsheet::Range& block,
                  const CellObserver& observer)
{
    convertCells(block.worksheet(), block.rect(), observer);
}

std::optional<spreadsheet::Range> AskForCellBlock(spreadsheet::Application& application)
{
    constexpr int kCellReference = 8;
    try {
        return application.inputBox("Highlight a block of cells with mouse", kCellReference);
    } catch (...) {
        // Probing routine: a failing prompt counts as no selection.
        return std::nullopt;
    }
}

} // namespace phonalyx

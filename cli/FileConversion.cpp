#include "cli/FileConversion.h"

#include "convert/ConversionScopes.h"
#include "convert/SpreadsheetAutomation.h"
#include "spreadsheet/core/SpreadsheetError.h"

#include <exception>

namespace phonalyx::cli {
namespace {

using spreadsheet::SpreadsheetError;

void convertScope(spreadsheet::Workbook& workbook, const ConvertOptions& options,
                  const CellObserver& observer)
{
    switch (options.scope) {
    case Scope::Entire:
        ConvertWorkbook(workbook, observer);
        return;
    case Scope::Active:
        ConvertActiveSheet(workbook, observer);
        return;
    case Scope::Block: {
        const spreadsheet::BlockRef& block = *options.block;
        // A block without a sheet name lies on the active sheet.
        spreadsheet::Worksheet* sheet =
            block.sheet ? workbook.worksheetNamed(*block.sheet) : &workbook.activeSheet();
        if (!sheet)
            throw SpreadsheetError(SpreadsheetError::Kind::BadReference, workbook.path().string(),
                                   "There is no worksheet named \"" + *block.sheet + "\".");
        ConvertBlock(workbook, spreadsheet::Range(*sheet, block.rect), observer);
        return;
    }
    }
}

// One line, whatever the path and the reason's text hold.
std::string failureLine(const std::string& path, const std::string& reason)
{
    return escapeText(path) + ": " + escapeText(reason);
}

} // namespace

std::string escapeText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

FileOutcome convertFile(const std::string& path, const ConvertOptions& options,
                        const LineSink& sink, RunRecord* record)
{
    constexpr std::size_t kChunk = 64 * 1024;
    FileOutcome outcome;
    CellObserver observer;
    if (options.dryRun) {
        const std::string escapedPath = escapeText(path);
        observer = [&, escapedPath](const ConvertedCell& cell) {
            std::string& lines = outcome.dryRunLines;
            lines += escapedPath;
            lines += '\t';
            lines += escapeText(cell.sheet.name());
            lines += '\t';
            lines += spreadsheet::toA1(cell.cell);
            lines += '\t';
            lines += escapeText(cell.text);
            lines += '\t';
            lines += escapeText(cell.digits);
            lines += '\n';
            if (sink && lines.size() >= kChunk)
                sink(lines);
        };
    }
    try {
        const std::filesystem::path source(path);
        std::optional<std::filesystem::path> target;
        if (options.outDir)
            target = *options.outDir / source.filename();
        if (target && record)
            record->checkResultFree(*target, source);
        const auto application = OpenWorkbookInExcel(path);
        spreadsheet::Workbook& workbook = application->workbook(application->workbooksCount());
        convertScope(workbook, options, observer);
        if (target) {
            workbook.saveAs(*target);
            if (record)
                record->resultSaved(*target, source);
        }
        application->quit();
    } catch (const SpreadsheetError& error) {
        // The engine's message names the file; say which one only when it is
        // another file (the save target), so every line starts with the path.
        outcome.failure =
            failureLine(path, error.file() == path ? error.message() : std::string(error.what()));
    } catch (const std::exception& error) {
        outcome.failure = failureLine(path, error.what());
    } catch (...) {
        outcome.failure = failureLine(path, "The conversion failed for an unknown reason.");
    }
    return outcome;
}

} // namespace phonalyx::cli

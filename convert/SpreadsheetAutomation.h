#pragma once
// Starting the spreadsheet application and checking for one the user already
// runs: the routines the conversion run and start-up call around the scopes.

#include "base/Prompts.h"
#include "spreadsheet/core/Application.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace phonalyx {

using ApplicationFactory = std::function<std::unique_ptr<spreadsheet::Application>()>;

// Creates an instance and releases it. When none can be created, shows the
// "Error 842001" message and returns false: the caller then ends the program.
bool CheckExcelInstalled(Prompts& prompts, const ApplicationFactory& createInstance = {});

// True when a desktop spreadsheet program (soffice.bin, gnumeric, or
// EXCEL.EXE under Wine) runs for the current user; false on any failure.
// `procRoot` lets tests supply their own process tree.
bool IsExcelRunning(const std::filesystem::path& procRoot = "/proc");

// When such a program runs, asks whether to go on anyway. True means stop
// (any answer but Yes); false when nothing runs or the user said Yes.
bool WarnIfExcelOpen(Prompts& prompts, const std::filesystem::path& procRoot = "/proc");

// A new application instance with the workbook at `path` open in it, as its
// last workbook. Throws SpreadsheetError when the workbook cannot be opened.
std::unique_ptr<spreadsheet::Application> OpenWorkbookInExcel(const std::filesystem::path& path);

} // namespace phonalyx

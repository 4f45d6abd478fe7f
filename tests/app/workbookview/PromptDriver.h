#pragma once
// Drives the block prompt while its local event loop runs: the test says what
// a user does once the prompt shows (drag in the grid, type, press OK), and
// the driver does it from a timer inside that loop.

#include "spreadsheet/core/CellRef.h"

#include <QString>
#include <functional>
#include <vector>

namespace phonalyx {
class BlockPrompt;
class WorkbookWindow;
} // namespace phonalyx

namespace phonalyx::test {

using PromptAction = std::function<void(BlockPrompt& prompt, WorkbookWindow& window)>;

// Runs each action in turn at the next showings of the block prompt; a
// prompt that does not show within a few seconds fails the test.
void whenBlockPromptShows(std::vector<PromptAction> actions);
void whenBlockPromptShows(PromptAction action);

// User gestures inside a shown prompt and its workbook window.
void dragBlock(WorkbookWindow& window, spreadsheet::CellRef from, spreadsheet::CellRef to);
void typeReference(BlockPrompt& prompt, const QString& text);
void pressOk(BlockPrompt& prompt);
void pressCancel(BlockPrompt& prompt);

} // namespace phonalyx::test

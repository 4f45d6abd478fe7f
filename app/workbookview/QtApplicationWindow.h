#pragma once
// The engine's application window on the desktop: a visible application
// shows its last workbook in a WorkbookWindow, and asks for a block of cells
// with a BlockPrompt beside it. The prompt waits in a local event loop, so
// the grid behind it stays usable with the mouse.

#include "spreadsheet/core/Application.h"

#include <QPointer>
#include <memory>

namespace phonalyx {

class WorkbookWindow;
class BlockPrompt;

class QtApplicationWindow final : public spreadsheet::ApplicationWindow {
public:
    QtApplicationWindow();
    ~QtApplicationWindow() override;

    void show(spreadsheet::Application& application) override;
    std::optional<spreadsheet::Range> askForRange(spreadsheet::Application& application,
                                                  const std::string& prompt) override;
    void close() override;

    // The window while it is shown, for tests and screenshots; else null.
    WorkbookWindow* workbookWindow() const noexcept { return m_window.get(); }

private:
    void placeBeside(BlockPrompt& prompt) const;

    std::unique_ptr<WorkbookWindow> m_window;
};

} // namespace phonalyx

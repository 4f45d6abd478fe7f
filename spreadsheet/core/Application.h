#pragma once
// One instance of the spreadsheet application: its open workbooks, its
// visibility and its block-selection prompt. Instances share no mutable
// state, so several may work at once on different threads.

#include "spreadsheet/core/Range.h"
#include "spreadsheet/core/Workbook.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace phonalyx::spreadsheet {

class Application;

// The window in which a visible application shows its workbook; the program
// supplies it (the engine itself needs no display).
class ApplicationWindow {
public:
    virtual ~ApplicationWindow() = default;
    virtual void show(Application& application) = 0;
    // Lets the user pick a block of cells; nullopt on Cancel.
    virtual std::optional<Range> askForRange(Application& application,
                                             const std::string& prompt) = 0;
    virtual void close() = 0;
};

class Application {
public:
    Application() = default;
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Workbooks: count, item (1-based) and open. Open adds the workbook last.
    int workbooksCount() const noexcept { return static_cast<int>(m_workbooks.size()); }
    Workbook& workbook(int index);
    Workbook& open(const std::filesystem::path& path);

    bool visible() const noexcept { return m_visible; }
    void setVisible(bool visible);

    // With type 8, asks for a block of cells in the application's window and
    // returns it, or nullopt when the user cancels or there is no window.
    std::optional<Range> inputBox(const std::string& prompt, int type);

    // Closes the window and every workbook, unsaved.
    void quit();

    void attachWindow(std::unique_ptr<ApplicationWindow> window);

private:
    std::vector<std::unique_ptr<Workbook>> m_workbooks;
    std::unique_ptr<ApplicationWindow> m_window;
    bool m_visible = false;
};

} // namespace phonalyx::spreadsheet

#include "spreadsheet/core/Application.h"

#include "spreadsheet/core/SpreadsheetError.h"

#include <string>

namespace phonalyx::spreadsheet {

Application::~Application()
{
    try {
        quit();
    } catch (...) {
        // A window that fails to close must not take the program with it.
    }
}

Workbook& Application::workbook(int index)
{
    if (index < 1 || index > workbooksCount())
        throw SpreadsheetError(SpreadsheetError::Kind::BadReference, {},
                               "There is no workbook number " + std::to_string(index) + ".");
    return *m_workbooks[static_cast<std::size_t>(index - 1)];
}

Workbook& Application::open(const std::filesystem::path& path)
{
    m_workbooks.push_back(Workbook::open(path));
    return *m_workbooks.back();
}

void Application::setVisible(bool visible)
{
    m_visible = visible;
    if (visible && m_window)
        m_window->show(*this);
}

std::optional<Range> Application::inputBox(const std::string& prompt, int type)
{
    constexpr int kCellReference = 8;
    if (type != kCellReference || !m_window)
        return std::nullopt;
    return m_window->askForRange(*this, prompt);
}

void Application::quit()
{
    if (m_window)
        m_window->close();
    m_window.reset();
    m_workbooks.clear();
    m_visible = false;
}

void Application::attachWindow(std::unique_ptr<ApplicationWindow> window)
{
    m_window = std::move(window);
    if (m_visible && m_window)
        m_window->show(*this);
}

} // namespace phonalyx::spreadsheet

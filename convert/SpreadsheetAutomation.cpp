#include "convert/SpreadsheetAutomation.h"

#include "convert/ProcessList.h"
#include "spreadsheet/core/AsciiCase.h"

#include <QStringList>
#include <algorithm>

namespace phonalyx {
namespace {

bool isSpreadsheetProgram(const std::string& name)
{
    if (name == "soffice.bin" || name == "gnumeric")
        return true;
    // Windows file names are compared without regard to case.
    return spreadsheet::equalsIgnoringAsciiCase(name, "EXCEL.EXE");
}

QString notInstalledText()
{
    const QStringList paragraphs{
        QStringLiteral("Error 842001. A normal instance of Excel could not be created."),
        QStringLiteral("1. Please make sure Excel is installed on this computer."),
        QStringLiteral("2. Please open Excel normally and make sure a blank spreadsheet opens "
                       "immediately without any interrupting window (such as an Excel file "
                       "recovery window)."),
        QStringLiteral("3. Please make sure that when you double-click on a XLS or XLSX file "
                       "that Excel opens normally without any interrupting messages."),
        QStringLiteral("4. All versions of Excel are supported by this software except for the "
                       "rare Excel Starter and Student editions."),
    };
    return paragraphs.join(QStringLiteral("\r\n\r\n"));
}

} // namespace

bool CheckExcelInstalled(Prompts& prompts, const ApplicationFactory& createInstance)
{
    bool created = false;
    try {
        const auto instance =
            createInstance ? createInstance() : std::make_unique<spreadsheet::Application>();
        created = instance != nullptr;
    } catch (...) {
        created = false;
    }
    if (created)
        return true;
    prompts.showMessage(
        Message{notInstalledText(), QString(), MessageIcon::None, MessageButtons::Ok});
    return false;
}

bool IsExcelRunning(const std::filesystem::path& procRoot)
{
    try {
        const std::vector<std::string> names = processNamesOfUser(procRoot, currentUserId());
        return std::any_of(names.begin(), names.end(), isSpreadsheetProgram);
    } catch (...) {
        return false;
    }
}

bool WarnIfExcelOpen(Prompts& prompts, const std::filesystem::path& procRoot)
{
    if (!IsExcelRunning(procRoot))
        return false;
    const QString text =
        QStringLiteral("Excel may be open. It is recommended that you close Excel first.") +
        QStringLiteral("\r") +
        QStringLiteral("Use Ctrl+Alt+Del > Task Manager > EXCEL.EXE if necessary.") +
        QStringLiteral("\r\n\r\n") + QStringLiteral("Would you like to proceed anyway?");
    const MessageAnswer answer =
        prompts.showMessage(Message{text, QString(), MessageIcon::None, MessageButtons::YesNo});
    return answer != MessageAnswer::Yes;
}

std::unique_ptr<spreadsheet::Application> OpenWorkbookInExcel(const std::filesystem::path& path)
{
    auto application = std::make_unique<spreadsheet::Application>();
    application->open(path);
    return application;
}

} // namespace phonalyx

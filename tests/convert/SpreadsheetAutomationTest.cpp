#include "convert/SpreadsheetAutomation.h"

#include "spreadsheet/core/SpreadsheetError.h"
#include "tests/support/ScriptedPrompts.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

// A /proc tree of this user's processes, built in a temporary folder.
class FakeProc {
public:
    std::filesystem::path root() const { return m_dir.path().toStdString(); }

    void add(const std::string& pid, const std::string& comm, std::string_view cmdline = {})
    {
        const std::filesystem::path dir = root() / pid;
        std::filesystem::create_directories(dir);
        if (!comm.empty())
            std::ofstream(dir / "comm") << comm << '\n';
        if (!cmdline.empty())
            std::ofstream(dir / "cmdline", std::ios::binary)
                .write(cmdline.data(), std::ssize(cmdline));
    }

private:
    QTemporaryDir m_dir;
};

TEST(SpreadsheetAutomation, FindsDesktopSpreadsheetProgramsOfThisUser)
{
    using namespace std::string_view_literals;
    struct Case {
        const char* pid;
        const char* comm;
        std::string_view cmdline;
        bool running;
    };
    const Case kCases[] = {
        {"100", "soffice.bin", "/usr/lib/libreoffice/program/soffice.bin\0--calc\0"sv, true},
        {"101", "gnumeric", "gnumeric\0book.xlsx\0"sv, true},
        {"102", "EXCEL.EXE", {}, true},
        {"103", "", "C:\\Program Files\\Microsoft Office\\Office16\\excel.exe\0"sv, true},
        {"104", "bash", "/bin/bash\0"sv, false},
        {"105", "soffice", "/usr/bin/soffice\0"sv, false}, // the launcher script alone
        {"106", "EXCEL.EXE.bak", {}, false},
        {"self", "soffice.bin", {}, false}, // not a process id
        {"107", "gnumeric-helper", {}, false},
    };
    for (const Case& c : kCases) {
        FakeProc proc;
        proc.add("1", "systemd", "/sbin/init\0"sv);
        proc.add(c.pid, c.comm, c.cmdline);
        EXPECT_EQ(IsExcelRunning(proc.root()), c.running) << c.pid << " " << c.comm;
    }
    EXPECT_FALSE(IsExcelRunning("/nonexistent/proc"));
}

const QString kWarning =
    QStringLiteral("Excel may be open. It is recommended that you close Excel first.\r"
                   "Use Ctrl+Alt+Del > Task Manager > EXCEL.EXE if necessary.\r\n\r\n"
                   "Would you like to proceed anyway?");

TEST(SpreadsheetAutomation, WarnIfExcelOpenAsksOnlyWhenOneRuns)
{
    FakeProc nothing;
    nothing.add("1", "bash");
    test::ScriptedPrompts prompts;
    EXPECT_FALSE(WarnIfExcelOpen(prompts, nothing.root()));
    EXPECT_TRUE(prompts.messages().empty());

    FakeProc running;
    running.add("42", "soffice.bin");
    struct Case {
        MessageAnswer answer;
        bool stop;
    };
    constexpr Case kCases[] = {{MessageAnswer::Yes, false}, {MessageAnswer::No, true}};
    for (const Case& c : kCases) {
        prompts.clear();
        prompts.answerMessage(c.answer);
        EXPECT_EQ(WarnIfExcelOpen(prompts, running.root()), c.stop);
        ASSERT_EQ(prompts.messages().size(), 1u);
        const Message& message = prompts.messages().front();
        EXPECT_EQ(message.text, kWarning);
        EXPECT_TRUE(message.caption.isEmpty()) << "the application title";
        EXPECT_EQ(message.icon, MessageIcon::None);
        EXPECT_EQ(message.buttons, MessageButtons::YesNo);
    }
}

TEST(SpreadsheetAutomation, CheckExcelInstalledTellsWhenNoInstanceStarts)
{
    const QString notInstalled = QStringLiteral(
        "Error 842001. A normal instance of Excel could not be created.\r\n\r\n"
        "1. Please make sure Excel is installed on this computer.\r\n\r\n"
        "2. Please open Excel normally and make sure a blank spreadsheet opens immediately "
        "without any interrupting window (such as an Excel file recovery window).\r\n\r\n"
        "3. Please make sure that when you double-click on a XLS or XLSX file that Excel opens "
        "normally without any interrupting messages.\r\n\r\n"
        "4. All versions of Excel are supported by this software except for the rare Excel "
        "Starter and Student editions.");
    struct Case {
        const char* name;
        ApplicationFactory factory;
        bool installed;
    };
    const Case kCases[] = {
        {"default", {}, true},
        {"created", [] { return std::make_unique<spreadsheet::Application>(); }, true},
        {"none", [] { return std::unique_ptr<spreadsheet::Application>(); }, false},
        {"throws", []() -> std::unique_ptr<spreadsheet::Application> { throw std::bad_alloc(); },
         false},
    };
    for (const Case& c : kCases) {
        test::ScriptedPrompts prompts;
        EXPECT_EQ(CheckExcelInstalled(prompts, c.factory), c.installed) << c.name;
        if (c.installed) {
            EXPECT_TRUE(prompts.messages().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(prompts.messages().size(), 1u) << c.name;
        EXPECT_EQ(prompts.messages().front().text, notInstalled);
        EXPECT_TRUE(prompts.messages().front().caption.isEmpty());
        EXPECT_EQ(prompts.messages().front().icon, MessageIcon::None);
        EXPECT_EQ(prompts.messages().front().buttons, MessageButtons::Ok);
    }
}

TEST(SpreadsheetAutomation, OpenWorkbookInExcelGivesAnInstanceWithTheWorkbookLast)
{
    QTemporaryDir dir;
    const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "b.csv";
    std::ofstream(path) << "ab\n";
    const auto application = OpenWorkbookInExcel(path);
    ASSERT_EQ(application->workbooksCount(), 1);
    EXPECT_EQ(application->workbook(1).path(), path);
    EXPECT_FALSE(application->visible());

    EXPECT_THROW(OpenWorkbookInExcel(path.parent_path() / "missing.csv"),
                 spreadsheet::SpreadsheetError);
}

} // namespace
} // namespace phonalyx

#include "spreadsheet/core/Application.h"

#include "spreadsheet/core/SpreadsheetError.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace phonalyx::spreadsheet {
namespace {

// Records what the application asks of its window and answers with a block
// of the first worksheet, or with nothing.
struct WindowLog {
    int shown = 0;
    int closed = 0;
    std::vector<std::string> prompts;
};

class FakeWindow final : public ApplicationWindow {
public:
    FakeWindow(WindowLog& log, std::optional<CellRect> answer)
        : m_log(log)
        , m_answer(answer)
    {}
    void show(Application&) override { ++m_log.shown; }
    std::optional<Range> askForRange(Application& application, const std::string& prompt) override
    {
        m_log.prompts.push_back(prompt);
        if (!m_answer)
            return std::nullopt;
        return Range(*application.workbook(1).worksheets().front(), *m_answer);
    }
    void close() override { ++m_log.closed; }

private:
    WindowLog& m_log;
    std::optional<CellRect> m_answer;
};

class ApplicationTest : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, std::string_view bytes)
    {
        const std::filesystem::path path = std::filesystem::path(m_dir.path().toStdString()) / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(ApplicationTest, OpenAddsEachWorkbookLast)
{
    Application application;
    EXPECT_EQ(application.workbooksCount(), 0);
    application.open(write("first.csv", "a\n"));
    Workbook& second = application.open(write("second.csv", "b\n"));
    EXPECT_EQ(application.workbooksCount(), 2);
    EXPECT_EQ(&application.workbook(2), &second);
    EXPECT_EQ(application.workbook(1).activeSheet().text(CellRef{1, 1}), "a");
    for (const int missing : {0, 3}) {
        try {
            application.workbook(missing);
            ADD_FAILURE() << "workbook " << missing;
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(error.kind(), SpreadsheetError::Kind::BadReference);
        }
    }
}

TEST_F(ApplicationTest, AFailedOpenAddsNothing)
{
    Application application;
    EXPECT_THROW(application.open(write("bad.xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")),
                 SpreadsheetError);
    EXPECT_EQ(application.workbooksCount(), 0);
}

TEST_F(ApplicationTest, InputBoxAsksTheWindowForCellReferencesOnly)
{
    WindowLog log; // outlives the application, whose window writes to it until the end
    Application application;
    application.open(write("book.csv", "a,b\n"));
    EXPECT_EQ(application.inputBox("Pick", 8), std::nullopt) << "no window to ask in";

    application.attachWindow(std::make_unique<FakeWindow>(log, CellRect{1, 1, 2, 2}));
    EXPECT_EQ(application.inputBox("Pick", 2), std::nullopt);
    const std::optional<Range> range = application.inputBox("Pick", 8);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->rect(), (CellRect{1, 1, 2, 2}));
    EXPECT_EQ(log.prompts, std::vector<std::string>{"Pick"});
}

TEST_F(ApplicationTest, CancelledSelectionGivesNothing)
{
    WindowLog log;
    Application application;
    application.attachWindow(std::make_unique<FakeWindow>(log, std::nullopt));
    EXPECT_EQ(application.inputBox("Pick", 8), std::nullopt);
}

TEST_F(ApplicationTest, VisibleShowsTheWindowAndQuitClosesEverything)
{
    WindowLog log;
    {
        Application application;
        application.attachWindow(std::make_unique<FakeWindow>(log, std::nullopt));
        application.open(write("book.csv", "a\n"));
        EXPECT_FALSE(application.visible());
        application.setVisible(true);
        EXPECT_TRUE(application.visible());
        EXPECT_EQ(log.shown, 1);
        application.quit();
        EXPECT_EQ(log.closed, 1);
        EXPECT_EQ(application.workbooksCount(), 0);
        EXPECT_FALSE(application.visible());
    }
    EXPECT_EQ(log.closed, 1) << "a quit application has no window left to close";
}

TEST_F(ApplicationTest, InstancesWorkAtOnceOnThreads)
{
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 8; ++i)
        files.push_back(write("book" + std::to_string(i) + ".csv", "cell" + std::to_string(i)));
    std::vector<std::string> texts(files.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < files.size(); ++i) {
            threads.emplace_back([&, i] {
                Application application;
                texts[i] = application.open(files[i]).activeSheet().text(CellRef{1, 1});
            });
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(texts[i], "cell" + std::to_string(i));
}

TEST_F(ApplicationTest, RangeKnowsItsSheetAndItsSize)
{
    Application application;
    Worksheet& sheet = application.open(write("book.csv", "a,b\nc,d\n")).activeSheet();
    const Range range(sheet, CellRect{1, 2, 2, 2});
    EXPECT_EQ(&range.worksheet(), &sheet);
    EXPECT_EQ(range.row(), 1);
    EXPECT_EQ(range.column(), 2);
    EXPECT_EQ(range.rowsCount(), 2);
    EXPECT_EQ(range.columnsCount(), 1);
}

} // namespace
} // namespace phonalyx::spreadsheet

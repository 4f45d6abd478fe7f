#include "app/workbookview/WorkbookWindow.h"

#include "tests/support/MemoryWorkbook.h"
#include "tests/app/workbookview/PromptDriver.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

using spreadsheet::CellRect;

class WorkbookWindowTest : public ::testing::Test {
protected:
    WorkbookWindowTest()
    {
        test::MemorySheet& first = book.addSheet("Names");
        first.put(1, 1, "Name");
        first.put(1, 2, "Phone");
        first.put(2, 1, "Flowers");
        first.put(2, 2, "1-800-FLOWERS");
        first.put(1000000, 3, "far down");
        test::MemorySheet& second = book.addSheet("My Sheet");
        second.put(1, 1, "second");
        book.setActive(1);
    }

    QString shown(int row, int column) const
    {
        QTableView* grid = window->grid();
        return grid->model()->index(row - 1, column - 1).data().toString();
    }

    QTabBar* tabs() const { return window->findChild<QTabBar*>(QStringLiteral("sheetTabs")); }

    void showWindow()
    {
        window = std::make_unique<WorkbookWindow>(book);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    test::MemoryWorkbook book{"Contacts.xlsx"};
    std::unique_ptr<WorkbookWindow> window;
};

TEST_F(WorkbookWindowTest, ShowsTheSheetsAsTabsWithTheActiveSheetInFront)
{
    showWindow();
    EXPECT_EQ(window->windowTitle(), "Contacts.xlsx");
    ASSERT_NE(tabs(), nullptr);
    ASSERT_EQ(tabs()->count(), 2);
    EXPECT_EQ(tabs()->tabText(0), "Names");
    EXPECT_EQ(tabs()->tabText(1), "My Sheet");
    EXPECT_EQ(tabs()->currentIndex(), 1);
    EXPECT_EQ(shown(1, 1), "second");

    tabs()->setCurrentIndex(0);
    EXPECT_EQ(&window->shownSheet(), &book.sheet(0));
    EXPECT_EQ(shown(2, 2), "1-800-FLOWERS");
    EXPECT_EQ(shown(3, 3), "");
}

TEST_F(WorkbookWindowTest, HeadersShowColumnLettersAndRowNumbersOfTheWholeSheet)
{
    showWindow();
    QAbstractItemModel* model = window->grid()->model();
    EXPECT_EQ(model->rowCount(), 1048576);
    EXPECT_EQ(model->columnCount(), 16384);
    struct Case {
        Qt::Orientation orientation;
        int section;
        const char* text;
    };
    const Case cases[] = {
        {Qt::Horizontal, 0, "A"},   {Qt::Horizontal, 25, "Z"},
        {Qt::Horizontal, 26, "AA"}, {Qt::Horizontal, 16383, "XFD"},
        {Qt::Vertical, 0, "1"},     {Qt::Vertical, 1048575, "1048576"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model->headerData(c.section, c.orientation).toString(), c.text) << c.text;
}

TEST_F(WorkbookWindowTest, NumbersSitAtTheRightOfTheirCellsAndTextAtTheLeft)
{
    struct Case {
        const char* text;
        Qt::Alignment alignment;
    };
    const Case cases[] = {
        {"12345", Qt::AlignRight},       {"1,234.50", Qt::AlignRight},
        {"-12.5%", Qt::AlignRight},      {"(1,234.00)", Qt::AlignRight},
        {"$7.00", Qt::AlignRight},       {"1.23457E+12", Qt::AlignRight},
        {"8/31/2021", Qt::AlignRight},   {"2021-08-31", Qt::AlignRight},
        {"12:30 PM", Qt::AlignRight},    {"Aug-31", Qt::AlignLeft},
        {"555-0142", Qt::AlignLeft},     {"1-800-FLOWERS", Qt::AlignLeft},
        {"+39 555 0199", Qt::AlignLeft}, {"12,34,5", Qt::AlignLeft},
    };
    test::MemorySheet& sheet = book.sheet(0);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        sheet.put(int(i) + 1, 5, cases[i].text);
    book.setActive(0);
    showWindow();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QVariant alignment =
            window->grid()->model()->index(int(i), 4).data(Qt::TextAlignmentRole);
        EXPECT_EQ(Qt::Alignment(alignment.toInt()) & Qt::AlignHorizontal_Mask, cases[i].alignment)
            << cases[i].text;
    }
}

TEST_F(WorkbookWindowTest, ColumnsOfTheUsedRangeWidenToTheirTexts)
{
    book.sheet(0).put(2, 1, "A name long enough to need a wider column");
    book.setActive(0);
    showWindow();
    QHeaderView* columns = window->grid()->horizontalHeader();
    EXPECT_GT(columns->sectionSize(0), columns->defaultSectionSize());
    EXPECT_EQ(columns->sectionSize(3), columns->defaultSectionSize()) << "outside the used range";

    tabs()->setCurrentIndex(1);
    EXPECT_EQ(columns->sectionSize(0), columns->defaultSectionSize())
        << "the other sheet's short text needs no more";
}

TEST_F(WorkbookWindowTest, ScrollingAMillionRowsAsksOnlyForTheCellsInView)
{
    book.setActive(0);
    showWindow();
    test::MemorySheet& sheet = book.sheet(0);
    sheet.resetTextReads();
    QTableView* grid = window->grid();
    grid->scrollTo(grid->model()->index(999999, 2), QAbstractItemView::PositionAtCenter);
    grid->viewport()->repaint();
    EXPECT_EQ(shown(1000000, 3), "far down");
    EXPECT_GT(sheet.textReads(), 0);
    EXPECT_LT(sheet.textReads(), 2000) << "a screenful of cells, not the sheet";
    EXPECT_GT(grid->verticalScrollBar()->value(), 0);
}

TEST_F(WorkbookWindowTest, DraggingWithTheMouseSelectsABlockAndReportsIt)
{
    book.setActive(0);
    showWindow();
    QSignalSpy selected(window.get(), &WorkbookWindow::blockSelected);
    test::dragBlock(*window, {2, 2}, {9, 4});

    EXPECT_EQ(window->selectedBlock(), (CellRect{2, 2, 9, 4}));
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected.last().at(1).value<CellRect>(), (CellRect{2, 2, 9, 4}));
    EXPECT_EQ(selected.last().at(0).value<spreadsheet::Worksheet*>(), &book.sheet(0));
}

TEST_F(WorkbookWindowTest, ClickingAColumnHeaderSelectsTheWholeColumn)
{
    showWindow();
    QHeaderView* header = window->grid()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(window->selectedBlock(), (CellRect{1, 2, 1048576, 2}));
}

TEST_F(WorkbookWindowTest, AnotherSheetStartsWithoutASelection)
{
    book.setActive(0);
    showWindow();
    window->selectBlock({1, 1, 2, 2});
    ASSERT_TRUE(window->selectedBlock());
    tabs()->setCurrentIndex(1);
    EXPECT_FALSE(window->selectedBlock());
    EXPECT_EQ(&window->shownSheet(), &book.sheet(1));
}

} // namespace
} // namespace phonalyx

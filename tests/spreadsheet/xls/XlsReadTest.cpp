// Reading BIFF8 workbooks: every kind of cell record shows the text the
// spreadsheet application shows, strings split across CONTINUE records read
// whole, and sheets are recognised by their kind.

#include "BiffBuilder.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"
#include "tests/spreadsheet/xlsx/TempDir.h"

#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet;
namespace biff = phonalyx::test::biff;

namespace {

std::unique_ptr<Workbook> openBuilt(const phonalyx::test::TempDir& dir, const biff::Workbook& book,
                                    const std::string& name = "book.xls")
{
    const auto path = dir / name;
    biff::writeFile(path, biff::compoundFile({{"Workbook", book.stream()}}));
    return Workbook::open(path);
}

// RK values: an integer shifted left by two with bit 1 set; or the high 30
// bits of a double; bit 0 divides by 100.
constexpr std::uint32_t rkInteger(std::int32_t v)
{
    return (static_cast<std::uint32_t>(v) << 2) | 0x02;
}

} // namespace

TEST(XlsRead, EachCellRecordShowsItsText)
{
    biff::Workbook book;
    book.strings = {"shared text", "second"};
    book.formats = {{164, "0.000"}, {165, "\"<\"@\">\""}};
    book.cellXfs = {{14, true}, {164, true}, {165, true}, {10, true}};
    const std::string sum("\x1E\x05\x00", 3); // any tokens: only the cached result shows
    biff::Sheet sheet{"Data", {}};
    sheet.cells = biff::labelSst(0, 0, 15, 0) + biff::labelSst(0, 1, 18, 1) +
                  biff::label(0, 2, 15, "inline") + biff::number(1, 0, 16, 39408.0) +
                  biff::number(1, 1, 17, 10.52) + biff::rk(1, 2, 15, rkInteger(-42)) +
                  biff::rk(1, 3, 15, rkInteger(1234) | 0x01) + biff::number(1, 4, 19, 0.256) +
                  biff::boolErr(2, 0, 15, 1, false) + biff::boolErr(2, 1, 15, 0x07, true) +
                  biff::boolErr(2, 2, 15, 0x2A, true) + biff::blank(2, 3, 15) +
                  biff::mulRk(3, 0, 15, {rkInteger(1), rkInteger(2), rkInteger(3)}) +
                  biff::mulBlank(3, 3, 5, 15) + biff::formulaNumber(4, 0, 17, 3.14159, sum) +
                  biff::formulaText(4, 1, 15, "cached", sum) + biff::formulaEmpty(4, 2, 15, sum);
    book.sheets = {sheet};
    phonalyx::test::TempDir dir;
    const auto workbook = openBuilt(dir, book);
    Worksheet& ws = workbook->activeSheet();

    const struct {
        const char* cell;
        const char* text;
    } cases[] = {
        {"A1", "shared text"}, {"B1", "<second>"}, {"C1", "inline"}, {"A2", "11/22/2007"},
        {"B2", "10.520"},      {"C2", "-42"},      {"D2", "12.34"},  {"E2", "25.60%"},
        {"A3", "TRUE"},        {"B3", "#DIV/0!"},  {"C3", "#N/A"},   {"D3", ""},
        {"A4", "1"},           {"B4", "2"},        {"C4", "3"},      {"E4", ""},
        {"A5", "3.142"},       {"B5", "cached"},   {"C5", ""},       {"Z99", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ws.text(*parseA1(c.cell)), c.text) << c.cell;
    EXPECT_EQ(ws.usedRect(), (CellRect{1, 1, 5, 6}));

    std::vector<std::string> visited;
    ws.forEachNonEmptyCell(ws.usedRect(), [&](CellRef cell, std::string_view) {
        visited.push_back(toA1(cell));
        return std::nullopt;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"A1", "B1", "C1", "A2", "B2", "C2", "D2", "E2",
                                                 "A3", "B3", "C3", "A4", "B4", "C4", "A5", "B5"}));
}

TEST(XlsRead, DatesFollowTheWorkbooksDateSystem)
{
    biff::Workbook book;
    book.date1904 = true;
    book.cellXfs = {{14, true}};
    book.sheets = {{"S", biff::number(0, 0, 16, 0.0) + biff::number(0, 1, 16, 36525.0)}};
    phonalyx::test::TempDir dir;
    const auto workbook = openBuilt(dir, book);
    EXPECT_EQ(workbook->activeSheet().text({1, 1}), "1/1/1904");
    EXPECT_EQ(workbook->activeSheet().text({1, 2}), "1/1/2004");
}

TEST(XlsRead, StringsSplitAcrossContinueRecordsReadWhole)
{
    // The second string starts 8-bit in the SST record and goes on as
    // UTF-16 in a CONTINUE record, which starts with its own option byte.
    biff::Bytes sst;
    sst.u32(3).u32(3).string("first");
    sst.u16(6).u8(0).raw("abc");
    biff::Bytes rest;
    rest.u8(1).u16(0x3B1).u16('d').u16(0x3B3);
    // A rich string whose formatting runs come whole after the split.
    rest.u16(2).u8(0x08).u16(1).raw("xy").u16(0).u16(1);
    biff::Workbook book;
    book.sstPieces = {sst.data, rest.data};
    book.sheets = {{"S", biff::labelSst(0, 0, 15, 0) + biff::labelSst(0, 1, 15, 1) +
                             biff::labelSst(0, 2, 15, 2)}};
    phonalyx::test::TempDir dir;
    const auto workbook = openBuilt(dir, book);
    EXPECT_EQ(workbook->activeSheet().text({1, 1}), "first");
    EXPECT_EQ(workbook->activeSheet().text({1, 2}), "abc\xCE\xB1"
                                                    "d\xCE\xB3");
    EXPECT_EQ(workbook->activeSheet().text({1, 3}), "xy");
}

TEST(XlsRead, ChartSheetsAreNotWorksheets)
{
    biff::Workbook book;
    book.sheets = {{"Data", biff::label(0, 0, 15, "x")}, {"Chart1", {}, true}};
    book.activeTab = 1;
    phonalyx::test::TempDir dir;
    const auto workbook = openBuilt(dir, book);
    ASSERT_EQ(workbook->worksheets().size(), 1u);
    EXPECT_EQ(workbook->worksheets()[0]->name(), "Data");
    try {
        workbook->activeSheet();
        FAIL() << "a chart sheet is no worksheet";
    } catch (const SpreadsheetError& e) {
        EXPECT_EQ(e.kind(), SpreadsheetError::Kind::NotAWorksheet);
        EXPECT_EQ(e.part(), "Chart1");
    }
}

TEST(XlsRead, TemplatesAndMisnamedContentOpenByContent)
{
    biff::Workbook book;
    book.sheets = {{"S", biff::label(0, 0, 15, "in a template")}};
    phonalyx::test::TempDir dir;
    EXPECT_EQ(openBuilt(dir, book, "t.xlt")->activeSheet().text({1, 1}), "in a template");
    // A legacy workbook under an .xlsx name still opens as what it is.
    EXPECT_EQ(openBuilt(dir, book, "really.xlsx")->activeSheet().text({1, 1}), "in a template");
}

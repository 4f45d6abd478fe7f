// Writing BIFF8 workbooks: written cells become shared strings (or blanks)
// that keep their format, formulas follow the same rules as in Office Open
// XML workbooks, and the saved stream is consistent for strict readers.

#include "BiffBuilder.h"
#include "StreamChecks.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/xls/CompoundFile.h"
#include "tests/spreadsheet/xlsx/TempDir.h"

#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet;
namespace biff = phonalyx::test::biff;

namespace {

struct Saved {
    std::unique_ptr<Workbook> book;
    std::string stream;
};

class XlsWrite : public ::testing::Test {
protected:
    std::unique_ptr<Workbook> build(const biff::Workbook& book,
                                    std::vector<std::pair<std::string, std::string>> extra = {})
    {
        extra.insert(extra.begin(), {"Workbook", book.stream()});
        biff::writeFile(m_dir / "in.xls", biff::compoundFile(extra));
        return Workbook::open(m_dir / "in.xls");
    }
    Saved saveAndReopen(Workbook& book)
    {
        const auto out = m_dir / "out.xls";
        book.saveAs(out);
        Saved saved{Workbook::open(out), biff::workbookStream(out)};
        EXPECT_EQ(biff::checkWorkbookStream(saved.stream), std::vector<std::string>{});
        return saved;
    }
    static std::vector<std::pair<std::uint16_t, std::string>> sheetRecords(const std::string& s)
    {
        return biff::sheetRecords(s);
    }
    static int count(const std::vector<std::pair<std::uint16_t, std::string>>& records,
                     std::uint16_t type)
    {
        return static_cast<int>(std::count_if(records.begin(), records.end(),
                                              [&](const auto& r) { return r.first == type; }));
    }
    static std::uint16_t u16(const std::string& s, std::size_t at)
    {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                          (static_cast<unsigned char>(s[at + 1]) << 8));
    }

    phonalyx::test::TempDir m_dir;
};

const std::string kTokens("\x1E\x07\x00", 3); // the number 7

} // namespace

TEST_F(XlsWrite, WrittenCellsReadBackAndKeepEverythingElse)
{
    biff::Workbook book;
    book.strings = {"keep", "change me"};
    book.cellXfs = {{10, true}};
    book.sheets = {
        {"One", biff::labelSst(0, 0, 15, 0) + biff::labelSst(0, 1, 16, 1) +
                    biff::mulRk(1, 0, 15, {0x06, 0x0A, 0x0E}) + biff::number(2, 0, 15, 2.5)},
        {"Two", biff::label(0, 0, 15, "untouched")},
    };
    const std::string summary(600, 'S');
    auto workbook = build(book, {{"\x05SummaryInformation", summary}});
    Worksheet& one = *workbook->worksheetNamed("One");
    one.setValue({1, 2}, "2263");                 // a shared string in place of another
    one.setValue({2, 2}, "");                     // blank, keeping the cell's format
    one.setValue({2, 3}, "9");                    // one cell in the middle of a MULRK
    one.setValue({40, 3}, "new row");             // a cell where there was none, in a new block
    one.setValue({3, 1}, std::string(9000, 'x')); // longer than one record

    const Saved saved = saveAndReopen(*workbook);
    Worksheet& again = *saved.book->worksheetNamed("One");
    const struct {
        const char* cell;
        std::string text;
    } cases[] = {
        {"A1", "keep"},
        {"B1", "2263"},
        {"A2", "1"},
        {"B2", ""},
        {"C2", "9"},
        {"C40", "new row"},
        {"A3", std::string(9000, 'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(again.text(*parseA1(c.cell)), c.text) << c.cell;
    EXPECT_EQ(saved.book->worksheetNamed("Two")->text({1, 1}), "untouched");

    // The written string replaced the old one, which no cell uses any more
    // and which is gone from the file.
    EXPECT_EQ(saved.stream.find("change me"), std::string::npos);
    // Every other stream is kept as it was.
    const auto file = xls::CompoundFile::read(m_dir / "out.xls");
    ASSERT_NE(file.rootStream("\x05SummaryInformation"), nullptr);
    EXPECT_EQ(file.rootStream("\x05SummaryInformation")->content, summary);

    // B2 is a BLANK with the XF it had.
    const auto records = sheetRecords(saved.stream);
    bool blankKept = false;
    for (const auto& [type, body] : records)
        if (type == 0x0201 && u16(body, 0) == 1 && u16(body, 2) == 1)
            blankKept = u16(body, 4) == 15;
    EXPECT_TRUE(blankKept);
}

TEST_F(XlsWrite, UnchangedSheetsAndSavesWithoutEditsAreCopiedWhole)
{
    biff::Workbook book;
    book.sheets = {{"A", biff::label(0, 0, 15, "a")}, {"B", biff::label(0, 0, 15, "b")}};
    auto workbook = build(book);
    workbook->saveAs(m_dir / "same.xls");
    EXPECT_EQ(biff::workbookStream(m_dir / "same.xls"), book.stream());

    workbook->worksheetNamed("A")->setValue({1, 1}, "2");
    const Saved saved = saveAndReopen(*workbook);
    const std::string before = book.stream();
    const std::string sheetB = before.substr(before.rfind(std::string("\x09\x08", 2)));
    EXPECT_EQ(saved.stream.substr(saved.stream.size() - sheetB.size()), sheetB);
}

TEST_F(XlsWrite, NewStringsStartNewContinueRecordsWhenTheSstIsFull)
{
    biff::Workbook book;
    std::string cells;
    for (int r = 0; r < 40; ++r)
        cells += biff::blank(r, 0, 15);
    book.sheets = {{"S", cells}};
    auto workbook = build(book);
    Worksheet& ws = workbook->activeSheet();
    // 40 distinct 300-character strings: the SST runs over 8224 bytes.
    for (int r = 1; r <= 40; ++r)
        ws.setValue({r, 1}, std::to_string(r) + std::string(300, static_cast<char>('0' + r % 10)));
    const Saved saved = saveAndReopen(*workbook);
    for (int r = 1; r <= 40; ++r)
        EXPECT_EQ(saved.book->activeSheet().text({r, 1}),
                  std::to_string(r) + std::string(300, static_cast<char>('0' + r % 10)));
    EXPECT_NE(saved.stream.find(std::string("\x3C\x00", 2)), std::string::npos);
}

TEST_F(XlsWrite, AnotherCellTakesOverASharedFormulaWhoseFirstCellIsWritten)
{
    // B1:B4 share one formula anchored at B1; B2's cached result is text,
    // so its STRING record must follow the shared formula it takes over.
    biff::Workbook book;
    std::string cells;
    for (int r = 0; r < 4; ++r) {
        cells += r == 1 ? biff::formulaText(r, 1, 15, "two", biff::ptgExp(0, 1))
                        : biff::formulaNumber(r, 1, 15, r + 1, biff::ptgExp(0, 1), true);
        if (r == 0)
            cells += biff::shrFmla(0, 3, 1, 1, 4, kTokens);
    }
    book.sheets = {{"S", cells}};
    auto workbook = build(book);
    workbook->activeSheet().setValue({1, 2}, "5");
    const Saved saved = saveAndReopen(*workbook);
    EXPECT_EQ(saved.book->activeSheet().text({1, 2}), "5");
    EXPECT_EQ(saved.book->activeSheet().text({2, 2}), "two");
    EXPECT_EQ(saved.book->activeSheet().text({3, 2}), "3");

    const auto records = sheetRecords(saved.stream);
    ASSERT_EQ(count(records, 0x04BC), 1);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto& [type, body] = records[k];
        if (type == 0x04BC) {
            // B2:B4 now, behind B2's formula, which names itself.
            EXPECT_EQ(u16(body, 0), 1);
            EXPECT_EQ(u16(body, 2), 3);
            ASSERT_EQ(records[k - 1].first, 0x0006);
            EXPECT_EQ(u16(records[k - 1].second, 0), 1);
            EXPECT_EQ(records[k + 1].first, 0x0207) << "B2's text after its shared formula";
        }
        if (type == 0x0006) {
            EXPECT_EQ(u16(body, 23), 1) << "every remaining cell refers to B2";
            EXPECT_EQ(u16(body, 25), 1);
        }
    }
}

TEST_F(XlsWrite, ArraysAndDataTablesBecomeTheirCachedValuesWhenOneCellIsWritten)
{
    biff::Workbook book;
    const std::string cells =
        biff::formulaNumber(0, 0, 15, 1, biff::ptgExp(0, 0)) + biff::array(0, 1, 0, 0, kTokens) +
        biff::formulaText(1, 0, 15, "two", biff::ptgExp(0, 0)) +
        biff::formulaNumber(3, 1, 15, 30, biff::ptgTbl(3, 1)) + biff::table(3, 4, 1, 1) +
        biff::formulaEmpty(4, 1, 15, biff::ptgTbl(3, 1)) +
        biff::formulaNumber(5, 0, 15, 7, kTokens);
    book.sheets = {{"S", cells}};
    auto workbook = build(book);
    Worksheet& ws = workbook->activeSheet();
    ws.setValue({2, 1}, "22");  // in the array
    ws.setValue({4, 2}, "333"); // the data table's first cell
    EXPECT_EQ(ws.text({1, 1}), "1");

    const Saved saved = saveAndReopen(*workbook);
    const struct {
        const char* cell;
        const char* text;
    } cases[] = {{"A1", "1"}, {"A2", "22"}, {"B4", "333"}, {"B5", ""}, {"A6", "7"}};
    for (const auto& c : cases)
        EXPECT_EQ(saved.book->activeSheet().text(*parseA1(c.cell)), c.text) << c.cell;
    const auto records = sheetRecords(saved.stream);
    EXPECT_EQ(count(records, 0x0221), 0);
    EXPECT_EQ(count(records, 0x0236), 0);
    EXPECT_EQ(count(records, 0x0006), 1) << "only the plain formula in A6 remains";
}

TEST_F(XlsWrite, RemainingFormulasAskForRecalculation)
{
    biff::Workbook book;
    book.sheets = {{"S", biff::formulaNumber(0, 0, 15, 7, kTokens) + biff::label(1, 0, 15, "x")}};
    auto workbook = build(book);
    workbook->activeSheet().setValue({2, 1}, "9");
    const Saved saved = saveAndReopen(*workbook);
    const auto at = saved.stream.find(std::string("\xC1\x01\x08\x00\xC1\x01", 6));
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(saved.stream.substr(at + 8, 4), std::string(4, '\0'));
}

TEST_F(XlsWrite, LockedCellsOnProtectedSheetsRefuseWrites)
{
    biff::Workbook book;
    book.cellXfs = {{0, false}};
    biff::Sheet sheet{"Locked", biff::label(0, 0, 15, "locked") + biff::label(0, 1, 16, "open")};
    sheet.protect = true;
    book.sheets = {sheet};
    auto workbook = build(book);
    Worksheet& ws = workbook->activeSheet();
    try {
        ws.setValue({1, 1}, "5");
        FAIL() << "a locked cell was written";
    } catch (const SpreadsheetError& e) {
        EXPECT_EQ(e.kind(), SpreadsheetError::Kind::ProtectedCell);
        EXPECT_EQ(e.part(), "Locked");
    }
    ws.setValue({1, 2}, "6736");
    const Saved saved = saveAndReopen(*workbook);
    EXPECT_EQ(saved.book->activeSheet().text({1, 1}), "locked");
    EXPECT_EQ(saved.book->activeSheet().text({1, 2}), "6736");
}

TEST_F(XlsWrite, CellsOutsideTheSheetAreRefused)
{
    biff::Workbook book;
    book.sheets = {{"S", biff::label(0, 0, 15, "x")}};
    auto workbook = build(book);
    for (const CellRef cell : {CellRef{65537, 1}, CellRef{1, 257}}) {
        try {
            workbook->activeSheet().setValue(cell, "1");
            FAIL() << toA1(cell);
        } catch (const SpreadsheetError& e) {
            EXPECT_EQ(e.kind(), SpreadsheetError::Kind::BadReference);
        }
    }
}

// Formulas of legacy workbooks calculated by the engine: a formula reading a
// cell written earlier in the walk shows its fresh result (through shared
// and array formulas and chains of formulas), a formula that cannot be
// calculated keeps its cached result, --recalculate trusts no cached result,
// and the save stores fresh results in the FORMULA and STRING records.

#include "BiffBuilder.h"
#include "StreamChecks.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"
#include "tests/spreadsheet/xlsx/ExternalChecks.h"
#include "tests/spreadsheet/xlsx/TempDir.h"

#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet;
namespace biff = phonalyx::test::biff;
using biff::Bytes;

namespace {

constexpr unsigned R = 0x8000, C = 0x4000; // relative row, relative column

std::string ref(unsigned row, unsigned col)
{
    return Bytes().u8(0x24).u16(row).u16(R | C | col).data;
}
std::string integer(unsigned v)
{
    return Bytes().u8(0x1E).u16(v).data;
}
std::string str(std::string_view s)
{
    return Bytes().u8(0x17).u8(static_cast<unsigned>(s.size())).u8(0).raw(s).data;
}

// Sheet "S":
//   A1 "flowers"  B1 =A1&"x" ("flowersx")  C1 =UPPER(B1) ("FLOWERSX")
//   D1 =Comment(A1), a macro function the engine does not know (4)
//   A2 2          B2 =A2*10, cached 99 on purpose
//   C2 =IF(A1="flowers","yes",0) ("yes")
//   A3 1, A4 2    B3:B4 share =A3+1 (2, 3)
//   E1:E2 the array formula =$A$3:$A$4*2 (2, 4)
//   B5 =UPPER(A1), C5 =Comment(A1): text results whose STRING record is
//   missing, so no result is stored
biff::Workbook calculationBook()
{
    auto withoutResult = [](int row, int col, const std::string& tokens) {
        std::string f = biff::formulaText(row, col, 15, "", tokens);
        f.resize(f.size() - 7); // the STRING record of the empty text
        return f;
    };
    biff::Workbook book;
    book.extraGlobals = biff::record(
        0x0018, Bytes().u16(0x0002).u8(0).u8(7).u16(0).u16(0).u16(0).u32(0).u8(0).raw("Comment"));
    const std::string arrayTokens =
        Bytes().u8(0x65).u16(2).u16(3).u16(0).u16(0).data + integer(2) + Bytes().u8(0x05).data;
    book.sheets = {biff::Sheet{
        "S",
        biff::label(0, 0, 15, "flowers") +
            biff::formulaText(0, 1, 15, "flowersx", ref(0, 0) + str("x") + Bytes().u8(0x08).data) +
            biff::formulaText(0, 2, 15, "FLOWERSX", ref(0, 1) + Bytes().u8(0x41).u16(113).data) +
            biff::formulaNumber(0, 3, 15, 4,
                                Bytes().u8(0x43).u32(1).data + ref(0, 0) +
                                    Bytes().u8(0x42).u8(2).u16(255).data) +
            biff::formulaNumber(0, 4, 15, 2, biff::ptgExp(0, 4)) +
            biff::array(0, 1, 4, 4, arrayTokens) + biff::number(1, 0, 15, 2) +
            biff::formulaNumber(1, 1, 15, 99, ref(1, 0) + integer(10) + Bytes().u8(0x05).data) +
            biff::formulaText(1, 2, 15, "yes",
                              ref(0, 0) + str("flowers") + Bytes().u8(0x0B).data + str("yes") +
                                  integer(0) + Bytes().u8(0x42).u8(3).u16(1).data) +
            biff::formulaNumber(1, 4, 15, 4, biff::ptgExp(0, 4)) + biff::number(2, 0, 15, 1) +
            biff::formulaNumber(2, 1, 15, 2, biff::ptgExp(2, 1), true) +
            biff::shrFmla(2, 3, 1, 1, 2,
                          Bytes().u8(0x2C).u16(0).u16(R | C | 0xFF).data + integer(1) +
                              Bytes().u8(0x03).data) +
            biff::number(3, 0, 15, 2) + biff::formulaNumber(3, 1, 15, 3, biff::ptgExp(2, 1), true) +
            withoutResult(4, 1, ref(0, 0) + Bytes().u8(0x41).u16(113).data) +
            withoutResult(4, 2,
                          Bytes().u8(0x43).u32(1).data + ref(0, 0) +
                              Bytes().u8(0x42).u8(2).u16(255).data)}};
    return book;
}

class XlsCalculation : public ::testing::Test {
protected:
    std::unique_ptr<Workbook> open()
    {
        biff::writeFile(m_dir / "in.xls",
                        biff::compoundFile({{"Workbook", calculationBook().stream()}}));
        return Workbook::open(m_dir / "in.xls");
    }
    std::string text(Workbook& book, const char* cell)
    {
        return book.activeSheet().text(*parseA1(cell));
    }
    phonalyx::test::TempDir m_dir;
};

} // namespace

TEST_F(XlsCalculation, CachedResultsStandUntilAPrecedentIsWritten)
{
    const auto book = open();
    EXPECT_EQ(text(*book, "B2"), "99");
    EXPECT_EQ(text(*book, "B1"), "flowersx");
    EXPECT_EQ(text(*book, "E2"), "4");
}

TEST_F(XlsCalculation, AFormulaWithoutAStoredResultIsCalculated)
{
    const auto book = open();
    EXPECT_EQ(text(*book, "B5"), "FLOWERS");
    try {
        text(*book, "C5");
        FAIL() << "an unknown function without a result showed something";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::CannotCalculate);
        EXPECT_NE(error.detail().find("C5"), std::string::npos) << error.detail();
    }
}

TEST_F(XlsCalculation, DependentsOfAWrittenCellShowFreshResults)
{
    const auto book = open();
    Worksheet& sheet = book->activeSheet();
    sheet.setValue({1, 1}, "abc");
    sheet.setValue({3, 1}, "10");
    const struct {
        const char* cell;
        const char* text;
    } cases[] = {
        {"B1", "abcx"},               // directly
        {"C1", "ABCX"},               // through B1
        {"C2", "0"},    {"D1", "4"},  // an unknown function: the cached result stands
        {"B2", "99"},                 // reads nothing written
        {"B3", "11"},                 // a cell of the shared formula
        {"B4", "3"},    {"E1", "20"}, // the array formula, cell by cell
        {"E2", "4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(*book, c.cell), c.text) << c.cell;
}

TEST_F(XlsCalculation, RecalculationTrustsNoCachedResult)
{
    const auto book = open();
    book->recalculateEverything();
    EXPECT_EQ(text(*book, "B2"), "20");
    EXPECT_EQ(text(*book, "E2"), "4");
    try {
        text(*book, "D1");
        FAIL() << "an unknown function calculated";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::CannotCalculate);
        EXPECT_EQ(error.file(), (m_dir / "in.xls").string());
        EXPECT_EQ(error.part(), "Workbook");
        EXPECT_NE(error.detail().find("D1"), std::string::npos) << error.detail();
        EXPECT_NE(error.detail().find("COMMENT"), std::string::npos) << error.detail();
    }
}

TEST_F(XlsCalculation, SavedFormulasStoreTheirFreshResults)
{
    const auto book = open();
    Worksheet& sheet = book->activeSheet();
    sheet.setValue({1, 1}, "abc");
    sheet.setValue({2, 1}, "5");
    const auto out = m_dir / "out.xls";
    book->saveAs(out);
    const std::string stream = biff::workbookStream(out);
    EXPECT_EQ(biff::checkWorkbookStream(stream), std::vector<std::string>{});

    // Read back from the cached results alone.
    const auto saved = Workbook::open(out);
    const struct {
        const char* cell;
        const char* text;
    } cases[] = {{"B1", "abcx"}, {"C1", "ABCX"}, {"B2", "50"}, {"C2", "0"}, {"D1", "4"}};
    for (const auto& c : cases)
        EXPECT_EQ(text(*saved, c.cell), c.text) << c.cell;

    // B1's text is in the STRING record after it; C2 turned from text to a
    // number and lost its STRING record.
    const auto records = biff::sheetRecords(stream);
    for (std::size_t k = 0; k + 1 < records.size(); ++k) {
        const auto& [type, body] = records[k];
        if (type != 0x0006)
            continue;
        const int row = static_cast<unsigned char>(body[0]);
        const int column = static_cast<unsigned char>(body[2]);
        if (row == 0 && column == 1) {
            ASSERT_EQ(records[k + 1].first, 0x0207);
            EXPECT_EQ(records[k + 1].second, Bytes().u16(4).u8(0).raw("abcx").data);
        }
        if (row == 1 && column == 2) {
            EXPECT_NE(records[k + 1].first, 0x0207);
        }
    }
    // An independent reader sees the new cached text.
    if (const auto xlrd = phonalyx::test::loadWithXlrd(out)) {
        EXPECT_EQ(xlrd->status, 0) << xlrd->output;
        EXPECT_NE(xlrd->output.find("S\t0\t1\tabcx"), std::string::npos) << xlrd->output;
        EXPECT_NE(xlrd->output.find("S\t0\t2\tABCX"), std::string::npos) << xlrd->output;
    }
}

// The formulas of a legacy workbook read back from its records: a cell's
// own tokens, shared and array formulas through their first cell, 3-D
// references and names through the globals' link tables, data tables left
// to their cached results, and a broken token stream named as damage.

#include "BiffBuilder.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/xls/BiffWorksheet.h"
#include "tests/spreadsheet/xlsx/TempDir.h"

#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet;
namespace biff = phonalyx::test::biff;
using biff::Bytes;

namespace {

constexpr unsigned R = 0x8000, C = 0x4000; // relative row, relative column

// A workbook "Data" (A1 = 2, A2 = 3) and "Calc", whose formulas refer to
// Data through the link tables and to the defined name Twice.
biff::Workbook formulaBook(std::string calcCells)
{
    biff::Workbook book;
    book.extraGlobals = biff::record(0x01AE, Bytes().u16(2).u16(0x0401)) +
                        biff::record(0x0017, Bytes().u16(1).u16(0).u16(0).u16(0)) +
                        // Twice = Data!$A$1*2
                        biff::record(0x0018, Bytes()
                                                 .u16(0)
                                                 .u8(0)
                                                 .u8(5)
                                                 .u16(10)
                                                 .u16(0)
                                                 .u16(0)
                                                 .u32(0)
                                                 .u8(0)
                                                 .raw("Twice")
                                                 .u8(0x3A)
                                                 .u16(0)
                                                 .u16(0)
                                                 .u16(0)
                                                 .u8(0x1E)
                                                 .u16(2)
                                                 .u8(0x05));
    book.sheets = {biff::Sheet{"Data", biff::number(0, 0, 15, 2) + biff::number(1, 0, 15, 3)},
                   biff::Sheet{"Calc", std::move(calcCells)}};
    return book;
}

std::unique_ptr<Workbook> openBuilt(const phonalyx::test::TempDir& dir, const biff::Workbook& book)
{
    const auto path = dir / "formulas.xls";
    biff::writeFile(path, biff::compoundFile({{"Workbook", book.stream()}}));
    return Workbook::open(path);
}

xls::BiffWorksheet& calcSheet(Workbook& book)
{
    return dynamic_cast<xls::BiffWorksheet&>(*book.worksheetNamed("Calc"));
}

} // namespace

TEST(XlsFormulas, CellsReadTheirFormulasBack)
{
    const std::string dataA1 = Bytes().u8(0x3A).u16(0).u16(0).u16(R | C).data;
    const std::string aboveRefN = Bytes().u8(0x2C).u16(0xFFFF).u16(R | C).data; // one row up
    const std::string dataA1A2 = Bytes().u8(0x3B).u16(0).u16(0).u16(1).u16(0).u16(0).data;
    std::string alwaysCalc = biff::formulaNumber(2, 2, 15, 46000, Bytes().u8(0x21).u16(74).data);
    alwaysCalc[4 + 14] = 0x01; // fAlwaysCalc
    const std::string cells =
        biff::formulaNumber(0, 0, 15, 4, dataA1 + Bytes().u8(0x1E).u16(2).u8(0x05).data) +
        biff::formulaNumber(0, 1, 15, 20, biff::ptgExp(0, 1)) +
        biff::array(0, 1, 1, 1, dataA1A2 + Bytes().u8(0x1E).u16(10).u8(0x05).data) +
        biff::formulaNumber(0, 2, 15, 4, Bytes().u8(0x23).u32(1).data) +
        biff::formulaNumber(1, 0, 15, 5, biff::ptgExp(1, 0), true) +
        biff::shrFmla(1, 2, 0, 0, 2, aboveRefN + Bytes().u8(0x1E).u16(1).u8(0x03).data) +
        biff::formulaText(1, 1, 15, "30", biff::ptgExp(0, 1)) +
        biff::formulaNumber(1, 2, 15, 9, biff::ptgTbl(1, 2)) + biff::table(1, 1, 2, 2) +
        biff::formulaNumber(2, 0, 15, 6, biff::ptgExp(1, 0), true) + alwaysCalc;
    phonalyx::test::TempDir dir;
    const auto book = openBuilt(dir, formulaBook(cells));
    xls::BiffWorksheet& calc = calcSheet(*book);

    const struct {
        const char* cell;
        const char* text;
        bool array;
        bool alwaysCalc;
    } cases[] = {
        {"A1", "Data!A1*2", false, false},
        {"A2", "A1+1", false, false}, // the shared formula of A2:A3
        {"A3", "A2+1", false, false},
        {"B1", "Data!$A$1:$A$2*10", true, false}, // the array formula of B1:B2
        {"B2", "Data!$A$1:$A$2*10", true, false},
        {"C1", "Twice", false, false},
        {"C3", "NOW()", false, true},
    };
    for (const auto& c : cases) {
        const auto formula = calc.storedFormula(*parseA1(c.cell));
        ASSERT_TRUE(formula) << c.cell;
        EXPECT_EQ(formula->text, c.text) << c.cell;
        EXPECT_EQ(formula->array, c.array) << c.cell;
        EXPECT_EQ(formula->alwaysCalc, c.alwaysCalc) << c.cell;
        if (c.array) {
            EXPECT_EQ(formula->arrayBlock, (CellRect{1, 2, 2, 2}));
        }
    }
    // A data table's cell is not read back: its cached result stands.
    const auto table = calc.storedFormula({2, 3});
    ASSERT_TRUE(table);
    EXPECT_EQ(table->text, "");
    EXPECT_NE(table->unreadable, "");
    EXPECT_FALSE(calc.storedFormula({4, 1})); // no cell
    EXPECT_FALSE(
        dynamic_cast<xls::BiffWorksheet&>(*book->worksheetNamed("Data")).storedFormula({1, 1}));
}

TEST(XlsFormulas, BrokenTokensAreDamageNamingTheCell)
{
    // D2 holds an addition without operands: reading it back, as its text
    // and for the calculation, fails naming the cell and the byte.
    const std::string broken = biff::formulaNumber(1, 3, 15, 7, Bytes().u8(0x03).data);
    const std::string cells =
        biff::formulaNumber(0, 0, 15, 1, Bytes().u8(0x1E).u16(1).data) + broken;
    phonalyx::test::TempDir dir;
    const auto book = openBuilt(dir, formulaBook(cells));
    xls::BiffWorksheet& calc = calcSheet(*book);
    EXPECT_THROW(calc.text({2, 4}), SpreadsheetError);
    try {
        calc.storedFormula({2, 4});
        FAIL() << "a broken formula read back";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::Damaged);
        EXPECT_EQ(error.part(), "Workbook");
        ASSERT_TRUE(error.offset());
        // The offset is the broken token's, inside D2's record.
        const std::string stream = formulaBook(cells).stream();
        EXPECT_EQ(stream.substr(*error.offset() - 22 - 4, broken.size()), broken);
        EXPECT_NE(std::string(error.what()).find("D2"), std::string::npos);
    }
}

TEST(XlsFormulas, AMissingSharedFormulaIsDamage)
{
    const std::string cells = biff::formulaNumber(0, 0, 15, 1, biff::ptgExp(5, 5), true);
    phonalyx::test::TempDir dir;
    const auto book = openBuilt(dir, formulaBook(cells));
    try {
        calcSheet(*book).storedFormula({1, 1});
        FAIL() << "a formula without its shared formula read back";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::Damaged);
    }
}

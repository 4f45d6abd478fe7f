// Formulas in workbooks: calculated when the file holds no result or asks
// for a full calculation, calculated again after a precedent is written,
// refreshed in the saved file, and refused clearly when they cannot be.

#include "TempDir.h"
#include "TestPackage.h"
#include "convert/Keypad.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/xlsx/XlsxWorkbook.h"

#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet;
using phonalyx::test::TempDir;
using phonalyx::test::WorkbookBuilder;

namespace {

std::unique_ptr<Workbook> openBuilt(const TempDir& dir, const WorkbookBuilder& builder)
{
    // Each call saves the builder over in.xlsx in the given directory and opens the workbook from
    // there.
    const auto path = dir / "in.xlsx";
    builder.save(path);
    return openXlsxWorkbook(path);
}

// Converts the cells of a block as the conversion does, in reading order.
void convert(Worksheet& sheet, CellRect block)
{
    // Returning a value from the callback writes it in place of the cell's content. For shown text
    // "ABC" that value is "222", as the tests below expect.
    sheet.forEachNonEmptyCell(block, [](CellRef, std::string_view text) {
        return std::optional<std::string>(phonalyx::LettersToKeypadDigits(text));
    });
}

std::string inlineText(const char* ref, const char* text)
{
    // The text goes in as is, without escaping, so it must already be valid XML character data.
    return std::string("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

} // namespace

TEST(XlsxCalculation, CalculatesFormulasWithoutAStoredResult)
{
    // As openpyxl writes them: the formula alone.
    TempDir dir;
    const auto book =
        openBuilt(dir, WorkbookBuilder().sheet("S", "<row r=\"1\">" + inlineText("A1", "abc") +
                                                        "<c r=\"B1\"><f>UPPER(A1)</f></c>"
                                                        "<c r=\"C1\"><f>LEN(A1)*2</f></c></row>"));
    auto& sheet = book->activeSheet();
    // No result is stored, so both cells are calculated on reading: UPPER("abc") gives ABC, and
    // LEN("abc")*2 gives 3 × 2 = 6.
    EXPECT_EQ(sheet.text({1, 2}), "ABC");
    EXPECT_EQ(sheet.text({1, 3}), "6");
    // CellRect takes first row, first column, last row and last column, so {1,2,1,2} is B1 alone.
    // After conversion B1 shows the digits written to it, not UPPER of A1 again.
    convert(sheet, CellRect{1, 2, 1, 2});
    EXPECT_EQ(sheet.text({1, 2}), "222");
}

TEST(XlsxCalculation, CalculatesPlaceholdersWhenTheWorkbookAsksForAFullCalculation)
{
    // As xlsxwriter writes them: a 0 in every formula and fullCalcOnLoad.
    TempDir dir;
    const auto book = openBuilt(dir, WorkbookBuilder()
                                         .calcPr("calcId=\"124519\" fullCalcOnLoad=\"1\"")
                                         .sheet("S", "<row r=\"1\">" + inlineText("A1", "abc") +
                                                         "<c r=\"B1\"><f>UPPER(A1)</f><v>0</v></c>"
                                                         "</row>"));
    auto& sheet = book->activeSheet();
    // The stored 0 is a placeholder, and fullCalcOnLoad says not to trust it. B1 shows ABC only if
    // it was calculated.
    EXPECT_EQ(sheet.text({1, 2}), "ABC");
    convert(sheet, CellRect{1, 2, 1, 2});
    EXPECT_EQ(sheet.text({1, 2}), "222");
}

TEST(XlsxCalculation, RecalculatesADependentAfterItsPrecedentsWereWritten)
{
    TempDir dir;
    const auto book = openBuilt(
        dir, WorkbookBuilder().sheet(
                 "S", "<row r=\"1\">" + inlineText("A1", "First") + inlineText("B1", "Last") +
                          inlineText("C1", "Full name") + "</row><row r=\"2\">" +
                          inlineText("A2", "John") + inlineText("B2", "Smith") +
                          "<c r=\"C2\" t=\"str\"><f>A2&amp;\" \"&amp;B2</f><v>John Smith</v></c>"
                          "<c r=\"D2\" t=\"str\"><f>C2&amp;\"!\"</f><v>John Smith!</v></c></row>"));
    auto& sheet = book->activeSheet();
    EXPECT_EQ(sheet.text({2, 3}), "John Smith"); // the stored result stands
    std::vector<std::string> seen;
    // Cells are visited from A2 to D2 in order, and each is seen with its text at that moment. A2
    // and B2 become 5646 and 76484, and C2 is then seen as "5646 76484", recalculated from those
    // written values rather than its stored John Smith.
    sheet.forEachNonEmptyCell(CellRect{2, 1, 2, 4}, [&](CellRef, std::string_view text) {
        seen.emplace_back(text);
        return std::optional<std::string>(phonalyx::LettersToKeypadDigits(text));
    });
    // C2 had no letters left to convert, so D2 sees it blank.
    const std::vector<std::string> expected = {"John", "Smith", "5646 76484", "!"};
    EXPECT_EQ(seen, expected);
}

TEST(XlsxCalculation, FormulasOverAVolatileOneShowTodaysResultBeforeAnyWrite)
{
    TempDir dir;
    const auto book = openBuilt(
        dir, WorkbookBuilder().sheet("S", "<row r=\"1\"><c r=\"A1\"><f>B1+1</f><v>44634</v></c>"
                                          "<c r=\"B1\"><f>TODAY()</f><v>44633</v></c>"
                                          "<c r=\"C1\"><f>A1-B1</f><v>1</v></c></row>"));
    auto& sheet = book->activeSheet();
    // B1 calls TODAY(), so its stored 44633 is not used. Its text is read as a serial day number.
    const double today = std::stod(sheet.text({1, 2}));
    EXPECT_GT(today, 46000); // calculated, not the stored 44633 of 2022
    // A1 reads the volatile B1, so its stored 44634 is dropped too and it shows today + 1 as a
    // whole number. C1, which is A1 − B1, gives 1 either way.
    EXPECT_EQ(sheet.text({1, 1}), std::to_string(static_cast<int>(today) + 1));
    EXPECT_EQ(sheet.text({1, 3}), "1");
}

TEST(XlsxCalculation, ExpandsSharedAndArrayFormulasPerCell)
{
    TempDir dir;
    const auto book = openBuilt(
        dir,
        WorkbookBuilder().sheet(
            "S", "<row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                 "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2</f></c>"
                 "<c r=\"C1\"><f t=\"array\" ref=\"C1:C3\">A1:A3*10</f></c></row>"
                 "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/></c>"
                 "<c r=\"C2\"/></row>"
                 "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/></c>"
                 "<c r=\"C3\"/></row>"));
    auto& sheet = book->activeSheet();
    // B1:B3 share the master A1*2, so B3 becomes A3*2 = 6. The array formula A1:A3*10 fills C1:C3,
    // giving 10 in C1 and 30 in C3, though C2 and C3 are empty cells in the file.
    EXPECT_EQ(sheet.text({3, 2}), "6");
    EXPECT_EQ(sheet.text({1, 3}), "10");
    EXPECT_EQ(sheet.text({3, 3}), "30");
}

TEST(XlsxCalculation, StoresFreshResultsOfTheFormulasItKeeps)
{
    TempDir dir;
    const auto book = openBuilt(
        dir, WorkbookBuilder().sheet("S", "<row r=\"1\">" + inlineText("A1", "abc") +
                                              "<c r=\"B1\" t=\"str\"><f>UPPER(A1)</f><v>ABC</v></c>"
                                              "<c r=\"C1\"><f>LEN(A1)</f><v>3</v></c></row>"));
    auto& sheet = book->activeSheet();
    // After A1 becomes wxyz, the saved sheet must hold UPPER's result WXYZ and LEN's result 4 in
    // the <v> of each kept formula, in exactly this markup.
    sheet.setValue({1, 1}, "wxyz");
    book->saveAs(dir / "out.xlsx");
    const auto parts = phonalyx::test::unzip(dir / "out.xlsx");
    const std::string& xml = parts.at("xl/worksheets/sheet1.xml");
    EXPECT_NE(xml.find("<c r=\"B1\" t=\"str\"><f>UPPER(A1)</f><v>WXYZ</v></c>"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<c r=\"C1\"><f>LEN(A1)</f><v>4</v></c>"), std::string::npos) << xml;
    const auto reopened = openXlsxWorkbook(dir / "out.xlsx");
    EXPECT_EQ(reopened->activeSheet().text({1, 2}), "WXYZ");
}

TEST(XlsxCalculation, FallsBackToStoredResultsOnlyWhereTheyExist)
{
    TempDir dir;
    const auto book = openBuilt(
        dir, WorkbookBuilder().sheet(
                 "S", "<row r=\"1\"><c r=\"A1\"><v>2</v></c>"
                      "<c r=\"B1\"><f>FUTUREFUNCTION(A1)</f><v>42</v></c>"
                      "<c r=\"C1\"><f>D1+1</f><v>7</v></c><c r=\"D1\"><f>C1+1</f><v>8</v></c>"
                      "<c r=\"E1\"><f>[1]Other!A1</f><v>5</v></c>"
                      "<c r=\"F1\"><f>FUTUREFUNCTION(A1)</f></c></row>"));
    auto& sheet = book->activeSheet();
    sheet.setValue({1, 1}, "3"); // every formula must be looked at again
    // B1 calls an unknown function and E1 reads an external workbook, so neither can be
    // calculated. Each shows its stored result, 42 and 5.
    EXPECT_EQ(sheet.text({1, 2}), "42");
    EXPECT_EQ(sheet.text({1, 5}), "5");
    // F1 calls the same unknown function but has no stored result. Reading it raises
    // CannotCalculate, naming the sheet part, the cell and the function.
    try {
        sheet.text({1, 6});
        FAIL() << "no error for a formula without a result";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::CannotCalculate);
        EXPECT_EQ(error.part(), "xl/worksheets/sheet1.xml");
        EXPECT_NE(error.detail().find("F1"), std::string::npos);
        EXPECT_NE(error.detail().find("FUTUREFUNCTION"), std::string::npos);
    }
}

TEST(XlsxCalculation, RecalculatingEverythingTrustsNoStoredResult)
{
    TempDir dir;
    const auto book = openBuilt(
        dir, WorkbookBuilder().sheet("S", "<row r=\"1\"><c r=\"A1\"><v>2</v></c>"
                                          "<c r=\"B1\"><f>A1*2</f><v>999</v></c>"
                                          "<c r=\"C1\"><f>FUTUREFUNCTION(A1)</f><v>42</v></c>"
                                          "</row>"));
    // After recalculateEverything no stored result counts. B1 is 2 × 2 = 4 despite its stored 999,
    // and C1 raises instead of showing 42.
    book->recalculateEverything();
    auto& sheet = book->activeSheet();
    EXPECT_EQ(sheet.text({1, 2}), "4");
    try {
        sheet.text({1, 3});
        FAIL() << "an unknown function fell back to its stored result";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::CannotCalculate);
        EXPECT_NE(error.detail().find("FUTUREFUNCTION"), std::string::npos);
    }
}

TEST(XlsxCalculation, UsesNamesTablesAndOtherSheets)
{
    TempDir dir;
    const auto book = openBuilt(
        dir,
        WorkbookBuilder()
            .definedNames("<definedNames><definedName name=\"Rate\">0.5</definedName>"
                          "<definedName name=\"Total\">Data!$B$2:$B$3</definedName>"
                          "</definedNames>")
            .sheet("Data", "<row r=\"1\">" + inlineText("A1", "Item") + inlineText("B1", "Qty") +
                               "</row><row r=\"2\">" + inlineText("A2", "x") +
                               "<c r=\"B2\"><v>4</v></c></row><row r=\"3\">" +
                               inlineText("A3", "y") + "<c r=\"B3\"><v>6</v></c></row>")
            .table(0, "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                      "main\" id=\"1\" name=\"Stock\" displayName=\"Stock\" ref=\"A1:B3\">"
                      "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Item\"/>"
                      "<tableColumn id=\"2\" name=\"Qty\"/></tableColumns></table>")
            .sheet("Sums", "<row r=\"1\"><c r=\"A1\"><f>SUM(Stock[Qty])*Rate</f></c>"
                           "<c r=\"B1\"><f>SUM(Total)+Data!B2</f></c>"
                           "<c r=\"C1\"><f>VLOOKUP(\"y\",Data!A2:B3,2,FALSE)</f></c></row>"));
    // worksheets()[1] is Sums. Stock[Qty] is B2:B3, so A1 is (4 + 6) × 0.5 = 5. B1 is SUM(Total) +
    // Data!B2 = 10 + 4 = 14. C1 finds y in A3 and returns its Qty, 6.
    auto& sums = *book->worksheets()[1];
    EXPECT_EQ(sums.text({1, 1}), "5");
    EXPECT_EQ(sums.text({1, 2}), "14");
    EXPECT_EQ(sums.text({1, 3}), "6");
}

TEST(XlsxCalculation, FollowsLongChainsAndRefusesCircularOnesWithoutAResult)
{
    // A running total down 5,000 rows, read from its far end first.
    std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    for (int r = 2; r <= 5000; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><f>A" +
                std::to_string(r - 1) + "+1</f></c></row>";
    rows += "<row r=\"5001\"><c r=\"B5001\"><f>C5001</f></c><c r=\"C5001\"><f>B5001</f></c></row>";
    TempDir dir;
    const auto book = openBuilt(dir, WorkbookBuilder().sheet("S", rows));
    auto& sheet = book->activeSheet();
    // Reaching A5000 takes calculating each of the 4,999 formulas above it: 1 + 4,999 = 5000.
    EXPECT_EQ(sheet.text({5000, 1}), "5000");
    try {
        // B5001 and C5001 read each other, and neither has a stored result. Reading B5001 must
        // raise CannotCalculate, and its detail must mention a circular reference.
        sheet.text({5001, 2});
        FAIL() << "a circular reference without a stored result gave a value";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::CannotCalculate);
        EXPECT_NE(error.detail().find("circular"), std::string::npos) << error.detail();
    }
}

TEST(XlsxCalculation, ScopesNamesByTheirPlaceAmongAllSheetsChartSheetsToo)
{
    // localSheetId 2 is the third sheet of the workbook, "Second"; the chart
    // sheet before it has no cells but still counts.
    TempDir dir;
    const auto book = openBuilt(
        dir, WorkbookBuilder()
                 .definedNames("<definedNames>"
                               "<definedName name=\"Rate\">10</definedName>"
                               "<definedName name=\"Rate\" localSheetId=\"2\">20</definedName>"
                               "<definedName name=\"Rate\" localSheetId=\"1\">30</definedName>"
                               "</definedNames>")
                 .sheet("First", "<row r=\"1\"><c r=\"A1\"><f>Rate</f></c></row>")
                 .chartSheet("Chart")
                 .sheet("Second", "<row r=\"1\"><c r=\"A1\"><f>Rate</f></c>"
                                  "<c r=\"B1\"><f>First!A1+Second!Rate</f></c></row>"));
    // worksheets() leaves out the chart sheet, so sheets[1] is Second.
    const auto sheets = book->worksheets();
    // First is sheet 0, which has no local Rate, so it reads the global 10. Second reads its local
    // 20, and its B1 adds First!A1's 10 to Second!Rate's 20. If the chart sheet were not counted,
    // Second would be sheet 1 and read 30, giving 30 and 40 instead.
    EXPECT_EQ(sheets[0]->text({1, 1}), "10");
    EXPECT_EQ(sheets[1]->text({1, 1}), "20");
    EXPECT_EQ(sheets[1]->text({1, 2}), "30");
}

TEST(XlsxCalculation, SubtotalsLeaveOutHiddenAndFilteredRowsAndOtherSubtotals)
{
    // Rows 3 (hidden by hand) and 6 (hidden under the filter of A5:A8).
    TempDir dir;
    std::string rows;
    for (int r = 1; r <= 8; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"" + (r == 3 || r == 6 ? " hidden=\"1\"" : "") +
                "><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) + "</v></c></row>";
    rows += "<row r=\"9\"><c r=\"A9\"><f>SUBTOTAL(9,A1:A8)</f></c>"
            "<c r=\"B9\"><f>SUBTOTAL(109,A1:A8)</f></c>"
            "<c r=\"C9\"><f>SUBTOTAL(9,A1:A9)</f></c>"
            "<c r=\"D9\"><f>AGGREGATE(9,5,A1:A8)</f></c>"
            "<c r=\"E9\"><f>SUM(A1:A8)</f></c>"
            "<c r=\"F9\"><f>FORMULATEXT(C9)</f></c></row>";
    // The autoFilter over A5:A8 puts row 6 under a filter. Row 3 is marked hidden and lies outside
    // that filter.
    const auto book =
        openBuilt(dir, WorkbookBuilder().sheet("S", rows, "<autoFilter ref=\"A5:A8\"/>"));
    auto& sheet = book->activeSheet();
    EXPECT_EQ(sheet.text({9, 1}), "30"); // 36 - 6
    EXPECT_EQ(sheet.text({9, 2}), "27"); // 36 - 6 - 3
    // C9's range takes in A9, which is itself a SUBTOTAL and is left out, so C9 gives 30 like A9.
    // AGGREGATE with option 5 leaves out hidden rows as well, giving 27. Plain SUM counts all
    // eight rows, 36, and FORMULATEXT shows C9's formula with its leading =.
    EXPECT_EQ(sheet.text({9, 3}), "30");
    EXPECT_EQ(sheet.text({9, 4}), "27");
    EXPECT_EQ(sheet.text({9, 5}), "36");
    EXPECT_EQ(sheet.text({9, 6}), "=SUBTOTAL(9,A1:A9)");
}

TEST(XlsxCalculation, SharedFormulaReferencesPastTheEdgeComeRound)
{
    // The master in B2 reads the cell above and to the left; its member in
    // B1 reads past the top edge, which the application counts from the
    // bottom: A1048576.
    TempDir dir;
    const auto book = openBuilt(
        dir,
        WorkbookBuilder().sheet(
            "S", "<row r=\"1\"><c r=\"A1\"><v>5</v></c><c r=\"B1\"><f t=\"shared\" si=\"0\"/></c>"
                 "</row><row r=\"2\"><c r=\"B2\"><f t=\"shared\" ref=\"B1:B2\" si=\"0\">A1+1</f>"
                 "</c></row><row r=\"1048576\"><c r=\"A1048576\"><v>41</v></c></row>"));
    auto& sheet = book->activeSheet();
    // B2 is 5 + 1 = 6, and B1, reading A1048576, is 41 + 1 = 42.
    EXPECT_EQ(sheet.text({2, 2}), "6");
    EXPECT_EQ(sheet.text({1, 2}), "42");
}

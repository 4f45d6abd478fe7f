// Writing cells and saving: the written values, the parts left byte for
// byte, and the rules that keep formulas, tables and the calculation chain
// valid. Each saved file also goes through the independent validator.

#include "ExternalChecks.h"
#include "TempDir.h"
#include "TestPackage.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/xlsx/OoxmlWorksheet.h"
#include "spreadsheet/xlsx/XlsxWorkbook.h"
#include "spreadsheet/xlsx/ZipReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet;
using phonalyx::test::readBytes;
using phonalyx::test::TempDir;
using phonalyx::test::unzip;
using phonalyx::test::WorkbookBuilder;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Each test gets its own temporary directory, holding the built input and the saved output.
class XlsxWrite : public ::testing::Test {
protected:
    // Writes the builder to m_in and opens it; calling it again in a loop overwrites the same
    // input file.
    std::unique_ptr<Workbook> open(const WorkbookBuilder& builder)
    {
        builder.save(m_in);
        return openXlsxWorkbook(m_in);
    }

    // Saves, checks the result with the validator and openpyxl, and returns its parts.
    std::map<std::string, std::string> save(Workbook& book)
    {
        // The validator and openpyxl are checked only when their calls return a result. The
        // returned map holds each saved part's bytes by name.
        book.saveAs(m_out);
        if (const auto check = phonalyx::test::validateAgainst(m_in, m_out)) {
            EXPECT_EQ(check->status, 0) << check->output;
        }
        if (const auto check = phonalyx::test::loadWithOpenpyxl(m_out)) {
            EXPECT_EQ(check->status, 0) << check->output;
        }
        return unzip(m_out);
    }

    std::unique_ptr<Workbook> reopen() { return openXlsxWorkbook(m_out); }

    // m_dir must stay declared before m_in and m_out: members are built in declaration order, and
    // their initialisers use m_dir.
    TempDir m_dir;
    std::filesystem::path m_in = m_dir / "in.xlsx";
    std::filesystem::path m_out = m_dir / "out.xlsx";
};

// Wraps cell markup in a numbered row element.
std::string row(int r, const std::string& cells)
{
    return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>";
}

} // namespace

TEST_F(XlsxWrite, WrittenTextReadsBackAndOtherPartsStayByteForByte)
{
    auto book = open(
        WorkbookBuilder()
            .sharedStrings({"<t>1-800-FLOWERS</t>"})
            .sheet("One",
                   row(1, "<c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>7</v></c>"))
            .sheet("Two", row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c>"))
            .part({"xl/media/image1.png", std::string("\x89PNG\r\n\x1a\n\0binary", 15), false}));
    // Writes A1 of sheet One; B1 there and sheet Two are not touched.
    book->worksheets()[0]->setValue({1, 1}, "3569377");
    save(*book);

    const auto reopened = reopen();
    EXPECT_EQ(reopened->worksheets()[0]->text({1, 1}), "3569377");
    EXPECT_EQ(reopened->worksheets()[0]->text({1, 2}), "7");
    // Sheet Two still finds its shared string, so the written cell's old string entry was not
    // taken from it.
    EXPECT_EQ(reopened->worksheets()[1]->text({1, 1}), "1-800-FLOWERS");

    // Every part but the written sheet and the workbook (asked to
    // recalculate, as the unread sheet may hold formulas) keeps its stored
    // bytes, compression included.
    const xlsx::ZipReader before(m_in);
    const xlsx::ZipReader after(m_out);
    // The parts must match one for one, in the same order, for the index comparison below.
    ASSERT_EQ(before.entries().size(), after.entries().size());
    for (std::size_t i = 0; i < before.entries().size(); ++i) {
        const auto& entry = before.entries()[i];
        EXPECT_EQ(after.entries()[i].name, entry.name);
        if (entry.name == "xl/worksheets/sheet1.xml" || entry.name == "xl/workbook.xml")
            continue;
        EXPECT_EQ(after.storedData(after.entries()[i]), before.storedData(entry)) << entry.name;
    }
}

// Thirty digits are stored as an inline string, not a number, so none are lost. The cell keeps
// s="1" and gains t="inlineStr".
TEST_F(XlsxWrite, TextKeepsEveryDigitAndTheCellItsStyle)
{
    auto book = open(WorkbookBuilder().sheet("S", row(1, "<c r=\"A1\" s=\"1\"><v>1.5</v></c>")));
    const std::string digits = "123456789012345678901234567890";
    book->activeSheet().setValue({1, 1}, digits);
    const auto parts = save(*book);
    EXPECT_THAT(
        parts.at("xl/worksheets/sheet1.xml"),
        HasSubstr("<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>" + digits + "</t></is></c>"));
    // No formula anywhere: nothing to recalculate.
    EXPECT_EQ(parts.at("xl/workbook.xml"), unzip(m_in).at("xl/workbook.xml"));
    EXPECT_EQ(reopen()->activeSheet().text({1, 1}), digits);
}

// Empty text drops the value and type but keeps the style, leaving a self-closing cell followed
// directly by B1.
TEST_F(XlsxWrite, EmptyTextLeavesABlankCellWithItsStyle)
{
    auto book = open(
        WorkbookBuilder()
            .sharedStrings({"<t>12345</t>"})
            .sheet("S",
                   row(1, "<c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2</v></c>")));
    book->activeSheet().setValue({1, 1}, "");
    const auto parts = save(*book);
    EXPECT_THAT(parts.at("xl/worksheets/sheet1.xml"),
                HasSubstr("<c r=\"A1\" s=\"1\"/><c r=\"B1\">"));
    EXPECT_EQ(reopen()->activeSheet().text({1, 1}), "");
}

// The first case drops vm and cm with the type. The second puts t first in the source, yet it is
// written last after r and s. The third and fourth use single quotes, spaces around "=" and tab or
// newline separators, all normalised. The fifth has a '>' inside an attribute value, so the tag
// cannot end at the first '>'.
TEST_F(XlsxWrite, AWrittenCellKeepsItsOtherAttributesHoweverTheyAreWritten)
{
    // The value's type and metadata go; every other attribute stays, as
    // written where it reads ` name="value"`, and in that form otherwise.
    struct Case {
        const char* startTag;
        const char* written;
    };
    const std::vector<Case> cases = {
        {"<c r=\"A1\" s=\"1\" t=\"s\" vm=\"2\" cm=\"3\">", "<c r=\"A1\" s=\"1\" t=\"inlineStr\">"},
        {"<c t=\"s\" r=\"A1\" s=\"1\">", "<c r=\"A1\" s=\"1\" t=\"inlineStr\">"},
        {"<c r='A1' s = \"1\"\n t=\"s\">", "<c r=\"A1\" s=\"1\" t=\"inlineStr\">"},
        {"<c\tr=\"A1\"\tt=\"s\"  s=\"1\">", "<c r=\"A1\" s=\"1\" t=\"inlineStr\">"},
        {"<c r=\"A1\" x14ac:dyDescent=\"0.25\" t=\"s\" ph=\"a>b\">",
         "<c r=\"A1\" x14ac:dyDescent=\"0.25\" ph=\"a>b\" t=\"inlineStr\">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startTag);
        auto book = open(WorkbookBuilder()
                             .sharedStrings({"<t>FLOWERS</t>"})
                             .sheet("S", row(1, std::string(c.startTag) + "<v>0</v></c>")));
        EXPECT_EQ(book->activeSheet().text({1, 1}), "FLOWERS");
        book->activeSheet().setValue({1, 1}, "3569377");
        // Saved with saveAs directly, so these cases skip the fixture's validator and openpyxl
        // checks.
        book->saveAs(m_out);
        EXPECT_THAT(unzip(m_out).at("xl/worksheets/sheet1.xml"),
                    HasSubstr(std::string(c.written) + "<is><t>3569377</t></is></c>"));
        EXPECT_EQ(reopen()->activeSheet().text({1, 1}), "3569377");
    }
}

// Leading and trailing spaces, markup characters, a carriage return, a control character and
// escape-like text must all survive the round trip.
TEST_F(XlsxWrite, TextThatXmlCannotCarryIsEscaped)
{
    auto book = open(WorkbookBuilder().sheet("S", row(1, "<c r=\"A1\"><v>1</v></c>")));
    const std::string text = std::string(" <a&b>\r\x01_x0041_ ");
    book->activeSheet().setValue({1, 1}, text);
    save(*book);
    EXPECT_EQ(reopen()->activeSheet().text({1, 1}), text);
}

// The x:note value holds a double quote, so the kept attribute keeps its single quotes on the
// rewritten A1. B1, not written, must still read its shared string.
TEST_F(XlsxWrite, KeptAttributesKeepTheirQuotes)
{
    // Single-quoted attributes, one holding a double quote, on a cell that is
    // rewritten and on one that is not.
    auto book = open(
        WorkbookBuilder()
            .sheet("S",
                   row(1, "<c r='A1' s='0' xmlns:x='urn:example' x:note='say \"hi\"'><v>1</v></c>"
                          "<c r='B1' x:note='say \"hi\"' xmlns:x='urn:example' t='s'><v>0</v></c>"))
            .sharedStrings({"<t>abc</t>"}));
    book->activeSheet().setValue({1, 1}, "22");
    const auto parts = save(*book);
    EXPECT_THAT(parts.at("xl/worksheets/sheet1.xml"), HasSubstr("x:note='say \"hi\"'"));
    const auto again = reopen();
    EXPECT_EQ(again->activeSheet().text({1, 1}), "22");
    EXPECT_EQ(again->activeSheet().text({1, 2}), "abc");
}

// The writes land to the left and right of B2, in a new row 1 before the rest, in the empty row 4,
// in a new row 5 between rows 4 and 6, and in row 9 past the end. The empty write at H8 adds
// nothing that reads as non-empty.
TEST_F(XlsxWrite, NewCellsAndRowsGoInOrder)
{
    auto book = open(WorkbookBuilder().sheet("S",
                                             row(2, "<c r=\"B2\"><v>1</v></c>") + "<row r=\"4\"/>" +
                                                 row(6, "<c r=\"A6\"><v>6</v></c>"),
                                             "", "<dimension ref=\"A2:B6\"/>"));
    auto& sheet = book->activeSheet();
    sheet.setValue({2, 1}, "left");
    sheet.setValue({2, 3}, "right");
    sheet.setValue({1, 1}, "top");
    sheet.setValue({4, 2}, "opened");
    sheet.setValue({5, 1}, "between");
    sheet.setValue({9, 9}, "last");
    sheet.setValue({8, 8}, "");
    // A write is readable before any save.
    EXPECT_EQ(sheet.text({2, 3}), "right");
    // The dimension grows from A2:B6 to A1:I9, taken from "top" in A1 and "last" in I9.
    EXPECT_THAT(save(*book).at("xl/worksheets/sheet1.xml"),
                HasSubstr("<dimension ref=\"A1:I9\"/>"));
    auto reopened = reopen();
    auto& again = reopened->activeSheet();
    std::vector<std::string> seen;
    again.forEachNonEmptyCell(again.usedRect(), [&](CellRef cell, std::string_view text) {
        seen.push_back(toA1(cell) + "=" + std::string(text));
        return std::nullopt;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"A1=top", "A2=left", "B2=1", "C2=right", "B4=opened",
                                              "A5=between", "A6=6", "I9=last"}));
}

// D2 is the master of the shared formula D2:D4. Emptying it hands the master to D3: its ref
// shrinks to D3:D4 and its text is the master formula shifted one row, B2*C2 to B3*C3. D4 stays a
// follower, and cached values are kept.
TEST_F(XlsxWrite, OverwrittenSharedFormulaMasterPassesToTheNextCell)
{
    const std::string cells =
        row(2, "<c r=\"B2\"><v>1</v></c><c r=\"C2\"><v>2</v></c>"
               "<c r=\"D2\"><f t=\"shared\" ref=\"D2:D4\" si=\"0\">B2*C2</f><v>2</v></c>") +
        row(3, "<c r=\"B3\"><v>3</v></c><c r=\"C3\"><v>4</v></c>"
               "<c r=\"D3\"><f t=\"shared\" si=\"0\"/><v>12</v></c>") +
        row(4, "<c r=\"B4\"><v>5</v></c><c r=\"C4\"><v>6</v></c>"
               "<c r=\"D4\"><f t=\"shared\" si=\"0\"/><v>30</v></c>");
    auto book = open(WorkbookBuilder()
                         .sheet("S", cells)
                         .calcChain("<c r=\"D2\" i=\"1\"/><c r=\"D3\"/><c r=\"D4\"/>"));
    book->activeSheet().setValue({2, 4}, "");
    const auto parts = save(*book);
    const auto& sheet = parts.at("xl/worksheets/sheet1.xml");
    EXPECT_THAT(
        sheet,
        HasSubstr("<c r=\"D3\"><f t=\"shared\" ref=\"D3:D4\" si=\"0\">B3*C3</f><v>12</v></c>"));
    EXPECT_THAT(sheet, HasSubstr("<c r=\"D4\"><f t=\"shared\" si=\"0\"/><v>30</v></c>"));
}

// Writing text over B1's formula leaves C1's B1*2 with a text operand, so C1 is saved as the error
// #VALUE! with t="e". The calculation chain goes, together with its relationship and content type,
// and the workbook asks for a full recalculation on load.
TEST_F(XlsxWrite, RemovedFormulaDropsTheChainAndAsksForRecalculation)
{
    auto book =
        open(WorkbookBuilder()
                 .sheet("S", row(1, "<c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1+1</f><v>2</v></c>"
                                    "<c r=\"C1\"><f>B1*2</f><v>4</v></c>"))
                 .calcChain("<c r=\"B1\" i=\"1\"/><c r=\"C1\"/>"));
    book->activeSheet().setValue({1, 2}, "digits");
    const auto parts = save(*book);
    EXPECT_EQ(parts.count("xl/calcChain.xml"), 0u);
    EXPECT_THAT(parts.at("xl/_rels/workbook.xml.rels"), Not(HasSubstr("calcChain")));
    EXPECT_THAT(parts.at("[Content_Types].xml"), Not(HasSubstr("calcChain")));
    EXPECT_THAT(parts.at("xl/workbook.xml"),
                HasSubstr("<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>"));
    EXPECT_THAT(parts.at("xl/worksheets/sheet1.xml"),
                HasSubstr("<c r=\"C1\" t=\"e\"><f>B1*2</f><v>#VALUE!</v></c>"));
}

// Lookup was read but never written, so its part stays byte for byte. Its cached "abc" is stale
// after Names!A1 changes, which the workbook's full-recalculation flag covers.
TEST_F(XlsxWrite, FormulaOnASheetReadButNotWrittenAsksForRecalculation)
{
    // No calculation chain, as LibreOffice and most libraries write them.
    auto book =
        open(WorkbookBuilder()
                 .sheet("Names", row(1, "<c r=\"A1\" t=\"inlineStr\"><is><t>abc</t></is></c>"))
                 .sheet("Lookup", row(1, "<c r=\"A1\" t=\"str\"><f>Names!A1</f><v>abc</v></c>")));
    const auto sheets = book->worksheets();
    EXPECT_EQ(sheets[1]->text({1, 1}), "abc");
    sheets[0]->setValue({1, 1}, "222");
    const auto parts = save(*book);
    EXPECT_THAT(parts.at("xl/workbook.xml"), HasSubstr("fullCalcOnLoad=\"1\""));
    EXPECT_EQ(parts.at("xl/worksheets/sheet2.xml"), unzip(m_in).at("xl/worksheets/sheet2.xml"));
}

// Writing A2 inside the array A1:A3 removes the whole array. A1 keeps its cached 1 as a plain
// value, A2 becomes an empty cell, A3 still reads 3, and the chain entry for the array goes too.
TEST_F(XlsxWrite, WritingIntoAnArrayFormulaReplacesItByItsValues)
{
    auto book = open(
        WorkbookBuilder()
            .sheet("S",
                   row(1, "<c r=\"A1\"><f t=\"array\" ref=\"A1:A3\">ROW(A1:A3)</f><v>1</v></c>") +
                       row(2, "<c r=\"A2\"><v>2</v></c>") + row(3, "<c r=\"A3\"><v>3</v></c>"))
            .calcChain("<c r=\"A1\" i=\"1\" a=\"1\"/>"));
    book->activeSheet().setValue({2, 1}, "");
    const auto parts = save(*book);
    const auto& sheet = parts.at("xl/worksheets/sheet1.xml");
    EXPECT_THAT(sheet, HasSubstr("<c r=\"A1\"><v>1</v></c>"));
    EXPECT_THAT(sheet, HasSubstr("<c r=\"A2\"/>"));
    EXPECT_EQ(parts.count("xl/calcChain.xml"), 0u);
    EXPECT_EQ(reopen()->activeSheet().text({3, 1}), "3");
}

// A1's empty cached string becomes an empty cell, losing cm and its type. A2's cached string
// becomes an inline string, and A3's empty cached string leaves only its style. The number in A4
// stays as it was. A6 lies outside A1:A5 and keeps t="str".
TEST_F(XlsxWrite, CellsOfAReplacedArrayOrSpillBecomePlainValuesOfTheirCachedType)
{
    auto book = open(WorkbookBuilder().sheet(
        "S", row(1, "<c r=\"A1\" cm=\"1\" t=\"str\"><f t=\"array\" ref=\"A1:A5\">B1:B5</f>"
                    "<v></v></c>") +
                 row(2, "<c r=\"A2\" t=\"str\"><v>x &amp; y</v></c>") +
                 row(3, "<c r=\"A3\" s=\"2\" t=\"str\"><v></v></c>") +
                 row(4, "<c r=\"A4\"><v>4</v></c>") + row(5, "<c r=\"A5\"><v>5</v></c>") +
                 row(6, "<c r=\"A6\" t=\"str\"><v>outside</v></c>")));
    book->activeSheet().setValue({5, 1}, "digits");
    const std::string sheet = save(*book).at("xl/worksheets/sheet1.xml");
    EXPECT_THAT(sheet, HasSubstr("<row r=\"1\"><c r=\"A1\"/></row>"));
    EXPECT_THAT(sheet, HasSubstr("<c r=\"A2\" t=\"inlineStr\"><is><t>x &amp; y</t></is></c>"));
    EXPECT_THAT(sheet, HasSubstr("<c r=\"A3\" s=\"2\"/>"));
    EXPECT_THAT(sheet, HasSubstr("<c r=\"A4\"><v>4</v></c>"));
    EXPECT_THAT(sheet, HasSubstr("<c r=\"A6\" t=\"str\"><v>outside</v></c>"));
    EXPECT_EQ(reopen()->activeSheet().text({2, 1}), "x & y");
}

// Only strings whose every reference was overwritten are emptied. Index 0, used only by A1,
// becomes <t/>. Indexes 2 and 3 are still used on sheets Two and Three, whose cell tags put t
// first or write it with spaces and single quotes, so they stay. Index 4, used by no cell, also
// stays.
TEST_F(XlsxWrite, ReplacedSharedStringsDoNotStayReadableInTheSavedFile)
{
    auto book = open(
        WorkbookBuilder()
            .sharedStrings({"<t>Secret Name</t>", "<t>kept</t>", "<t>on the other sheet</t>",
                            "<t>in single quotes</t>", "<r><t>never used</t></r>"})
            .sheet("One",
                   row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c>") +
                       row(2, "<c r=\"A2\" t=\"s\"><v>1</v></c>") +
                       row(3, "<c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\" t=\"s\"><v>3</v></c>"))
            .sheet("Two", row(1, "<c t=\"s\" r=\"B1\" s=\"0\"><v>2</v></c>"))
            .sheet("Three", row(1, "<c r=\"C1\" t = 's'><v>3</v></c>")));
    auto& sheet = *book->worksheets()[0];
    sheet.setValue({1, 1}, "7323");
    sheet.setValue({3, 1}, "66");
    sheet.setValue({3, 2}, "46");
    const auto parts = save(*book);
    EXPECT_THAT(parts.at("xl/sharedStrings.xml"),
                HasSubstr("<si><t/></si><si><t>kept</t></si><si><t>on the other sheet</t></si>"
                          "<si><t>in single quotes</t></si><si><r><t>never used</t></r></si>"));
    for (const auto& [name, bytes] : parts)
        EXPECT_THAT(bytes, Not(HasSubstr("Secret"))) << name;
    const auto saved = reopen();
    EXPECT_EQ(saved->worksheets()[0]->text({2, 1}), "kept");
    EXPECT_EQ(saved->worksheets()[1]->text({1, 2}), "on the other sheet");
    EXPECT_EQ(saved->worksheets()[2]->text({1, 3}), "in single quotes");
}

// Sheet One is written and then released; the save must still carry its write and leave it
// released. Reading it again parses the saved content, which now holds the written value.
TEST_F(XlsxWrite, ReleasedSheetsKeepWhatWasWrittenAndAreReadAgainWhenNeeded)
{
    auto book = open(
        WorkbookBuilder()
            .sharedStrings({"<t>Secret</t>", "<t>kept</t>"})
            .sheet("One",
                   row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><f>1+1</f><v>2</v></c>"))
            .sheet("Two", row(1, "<c r=\"A1\" t=\"s\"><v>1</v></c>")));
    auto one = book->worksheets()[0];
    // Refers to the same object as one, so parsed() follows what the workbook does with that
    // sheet.
    auto& parsedOne = dynamic_cast<xlsx::OoxmlWorksheet&>(*one);
    one->setValue({1, 1}, "732738");
    one->release();
    EXPECT_FALSE(parsedOne.parsed());
    book->worksheets()[1]->setValue({1, 2}, "new");
    const auto parts = save(*book);
    EXPECT_FALSE(parsedOne.parsed()) << "let go again once written";
    EXPECT_THAT(parts.at("xl/sharedStrings.xml"), HasSubstr("<si><t/></si><si><t>kept</t></si>"));
    EXPECT_THAT(parts.at("xl/workbook.xml"), HasSubstr("fullCalcOnLoad=\"1\""));
    EXPECT_EQ(one->text({1, 1}), "732738") << "read again with what was written";
    EXPECT_TRUE(parsedOne.parsed());
    const auto saved = reopen();
    EXPECT_EQ(saved->worksheets()[0]->text({1, 1}), "732738");
    EXPECT_EQ(saved->worksheets()[1]->text({1, 2}), "new");
}

// A1 is emptied, so its header becomes Column1. B1 is given Price while C1 still holds it, so it
// becomes Price2, and C1 then becomes 626. Every structured reference to Qty follows to Price2:
// the calculated column, formulas on both sheets and the defined name.
TEST_F(XlsxWrite, TableHeadersStayUniqueNamesAndReferencesFollow)
{
    const std::string table =
        "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"1\" "
        "name=\"Sales\" displayName=\"Sales\" ref=\"A1:C3\"><autoFilter ref=\"A1:C3\"/>"
        "<tableColumns count=\"3\"><tableColumn id=\"1\" name=\"Name\"/><tableColumn id=\"2\" "
        "name=\"Qty\"/>"
        "<tableColumn id=\"3\" name=\"Price\"><calculatedColumnFormula>Sales[[#This Row],[Qty]]*2"
        "</calculatedColumnFormula></tableColumn></tableColumns>"
        "<tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>";
    auto book = open(
        WorkbookBuilder()
            .sharedStrings({"<t>Name</t>", "<t>Qty</t>", "<t>Price</t>"})
            .sheet("S", row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                               "<c r=\"C1\" t=\"s\"><v>2</v></c>") +
                            row(2, "<c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c><c "
                                   "r=\"C2\"><v>3</v></c>") +
                            row(3, "<c r=\"A3\"><v>4</v></c><c r=\"B3\"><v>5</v></c><c "
                                   "r=\"C3\"><v>6</v></c>") +
                            row(5, "<c r=\"A5\"><f>SUM(Sales[Qty])</f><v>7</v></c>"))
            .sheet("Other", row(1, "<c r=\"A1\"><f>Sales[[#Totals],[Qty]]+1</f><v>0</v></c>"))
            .definedNames(
                "<definedNames><definedName name=\"q\">Sales[Qty]</definedName></definedNames>")
            .table(0, table));
    auto& sheet = book->activeSheet();
    sheet.setValue({1, 1}, "");      // an emptied header
    sheet.setValue({1, 2}, "Price"); // a duplicate
    sheet.setValue({1, 3}, "626");
    EXPECT_EQ(sheet.text({1, 1}), "Column1");
    EXPECT_EQ(sheet.text({1, 2}), "Price2");
    const auto parts = save(*book);
    EXPECT_THAT(
        parts.at("xl/tables/table1.xml"),
        HasSubstr("<tableColumn id=\"1\" name=\"Column1\"/><tableColumn id=\"2\" name=\"Price2\"/>"
                  "<tableColumn id=\"3\" name=\"626\"><calculatedColumnFormula>"
                  "Sales[[#This Row],[Price2]]*2</calculatedColumnFormula>"));
    EXPECT_THAT(parts.at("xl/worksheets/sheet1.xml"), HasSubstr("<f>SUM(Sales[Price2])</f>"));
    EXPECT_THAT(parts.at("xl/worksheets/sheet2.xml"),
                HasSubstr("<f>Sales[[#Totals],[Price2]]+1</f>"));
    EXPECT_THAT(parts.at("xl/workbook.xml"),
                HasSubstr("<definedName name=\"q\">Sales[Price2]</definedName>"));
}

// A1 has the default style and is refused as locked, while B1 in style 2 accepts the write. The
// error names the file, the sheet part and the cell.
TEST_F(XlsxWrite, LockedCellsOfAProtectedSheetRefuseTheWrite)
{
    auto book = open(WorkbookBuilder().sheet(
        "Guarded", row(1, "<c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>2</v></c>"),
        "<sheetProtection sheet=\"1\" objects=\"1\" scenarios=\"1\"/>"));
    auto& sheet = book->activeSheet();
    try {
        sheet.setValue({1, 1}, "x");
        FAIL() << "a locked cell was written";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::ProtectedCell);
        EXPECT_EQ(error.file(), m_in.string());
        EXPECT_EQ(error.part(), "xl/worksheets/sheet1.xml");
        EXPECT_THAT(error.detail(), HasSubstr("A1"));
    }
    // C3 holds no cell yet, and a new cell is refused as well.
    EXPECT_THROW(sheet.setValue({3, 3}, "new"), SpreadsheetError);
    sheet.setValue({1, 2}, "unlocked");
    save(*book);
    EXPECT_EQ(reopen()->activeSheet().text({1, 2}), "unlocked");
    EXPECT_EQ(reopen()->activeSheet().text({1, 1}), "1");
}

// The walk writes "x" into A1, then throws at the locked B1 and never reaches C1. A1 keeps its
// write, and B1 and C1 keep their values.
TEST_F(XlsxWrite, ConversionWalkStopsAtTheFirstErrorKeepingEarlierCells)
{
    auto book = open(
        WorkbookBuilder().sheet("S",
                                row(1, "<c r=\"A1\" s=\"2\"><v>1</v></c><c r=\"B1\"><v>2</v></c><c "
                                       "r=\"C1\" s=\"2\"><v>3</v></c>"),
                                "<sheetProtection sheet=\"1\"/>"));
    auto& sheet = book->activeSheet();
    EXPECT_THROW(sheet.forEachNonEmptyCell(
                     sheet.usedRect(), [](CellRef, std::string_view) { return std::string("x"); }),
                 SpreadsheetError);
    EXPECT_EQ(sheet.text({1, 1}), "x");
    EXPECT_EQ(sheet.text({1, 2}), "2");
    EXPECT_EQ(sheet.text({1, 3}), "3");
}

// The second save reads from the file the first one replaced. In the end the directory holds only
// in.xlsx, so no temporary file is left behind.
TEST_F(XlsxWrite, SavingOverTheSourceAndSavingTwice)
{
    auto book = open(WorkbookBuilder().sheet("S", row(1, "<c r=\"A1\"><v>1</v></c>")));
    book->activeSheet().setValue({1, 1}, "first");
    book->saveAs(m_in);
    book->activeSheet().setValue({1, 2}, "second");
    book->saveAs(m_in);
    const auto again = openXlsxWorkbook(m_in);
    EXPECT_EQ(again->activeSheet().text({1, 1}), "first");
    EXPECT_EQ(again->activeSheet().text({1, 2}), "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
}

// Nothing was written, so every part, the calculation chain included, must come back identical and
// no recalculation is asked for.
TEST_F(XlsxWrite, UnchangedWorkbookSavesItsPartsUnchanged)
{
    auto book = open(WorkbookBuilder()
                         .sheet("S", row(1, "<c r=\"A1\"><f>1+1</f><v>2</v></c>"))
                         .calcChain("<c r=\"A1\" i=\"1\"/>"));
    EXPECT_EQ(book->activeSheet().text({1, 1}), "2");
    save(*book);
    EXPECT_EQ(unzip(m_out), unzip(m_in));
}

// D3 lies in C2:D3, so only that array goes and C2 keeps its cached 1. F5 is beside E5:E6 and B9
// is outside A1:A9, so both arrays stay.
TEST_F(XlsxWrite, OnlyTheArrayFormulaThatHoldsAWrittenCellGoes)
{
    auto book = open(WorkbookBuilder().sheet(
        "S", row(1, "<c r=\"A1\"><f t=\"array\" ref=\"A1:A9\">ROW(A1:A9)</f><v>1</v></c>") +
                 row(2, "<c r=\"C2\"><f t=\"array\" ref=\"C2:D3\">A1:B2</f><v>1</v></c>") +
                 row(5, "<c r=\"E5\"><f t=\"array\" ref=\"E5:E6\">A1:A2</f><v>1</v></c><c "
                        "r=\"F5\"><v>5</v></c>") +
                 row(9, "<c r=\"B9\"><v>9</v></c>")));
    auto& sheet = book->activeSheet();
    sheet.setValue({3, 4}, "in C2:D3");
    sheet.setValue({5, 6}, "beside E5:E6");
    sheet.setValue({9, 2}, "below the others");
    const std::string xml = save(*book).at("xl/worksheets/sheet1.xml");
    EXPECT_THAT(xml, HasSubstr("<f t=\"array\" ref=\"A1:A9\">"));
    EXPECT_THAT(xml, HasSubstr("<c r=\"C2\"><v>1</v></c>"));
    EXPECT_THAT(xml, HasSubstr("<f t=\"array\" ref=\"E5:E6\">"));
}

// The sheet binds SpreadsheetML to the x prefix, so both the rewritten A1 and the new row 2 must
// use that prefix.
TEST_F(XlsxWrite, PrefixedSheetsGetPrefixedCells)
{
    auto parts = WorkbookBuilder().sheet("S", "").parts();
    for (auto& p : parts)
        if (p.name == "xl/worksheets/sheet1.xml")
            p.content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:worksheet "
                        "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                        "main\"><x:sheetData>"
                        "<x:row r=\"1\"><x:c r=\"A1\" "
                        "t=\"inlineStr\"><x:is><x:t>abc</x:t></x:is></x:c></x:row>"
                        "</x:sheetData></x:worksheet>";
    phonalyx::test::writeBytes(m_in, phonalyx::test::zipBytes(parts));
    auto book = openXlsxWorkbook(m_in);
    auto& sheet = book->activeSheet();
    EXPECT_EQ(sheet.text({1, 1}), "abc");
    sheet.setValue({1, 1}, "222");
    sheet.setValue({2, 2}, "new");
    const std::string xml = save(*book).at("xl/worksheets/sheet1.xml");
    EXPECT_THAT(xml, HasSubstr("<x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>222</x:t></x:is></x:c>"));
    EXPECT_THAT(xml, HasSubstr("<x:row r=\"2\"><x:c r=\"B2\" "
                               "t=\"inlineStr\"><x:is><x:t>new</x:t></x:is></x:c></x:row>"));
}

// Sheet S holds a formula in A1, so writing B1 is enough to set the flag. With no calcPr, it goes
// after sheets, or after definedNames and before extLst. An existing calcPr keeps calcId and has
// fullCalcOnLoad turned to 1.
TEST_F(XlsxWrite, RecalculationFlagGoesWhereTheSchemaWantsIt)
{
    const std::string head =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>";
    struct Case {
        std::string tail, expected;
    } cases[] = {
        {"</workbook>", "</sheets><calcPr fullCalcOnLoad=\"1\"/></workbook>"},
        {"<definedNames><definedName "
         "name=\"x\">S!$A$1</definedName></definedNames><extLst/></workbook>",
         "</definedNames><calcPr fullCalcOnLoad=\"1\"/><extLst/>"},
        {"<calcPr calcId=\"1\" fullCalcOnLoad=\"0\"/></workbook>",
         "<calcPr calcId=\"1\" fullCalcOnLoad=\"1\"/>"},
    };
    for (const auto& c : cases) {
        auto parts =
            WorkbookBuilder()
                .sheet("S", row(1, "<c r=\"A1\"><f>1+1</f><v>2</v></c><c r=\"B1\"><v>1</v></c>"))
                .parts();
        for (auto& p : parts)
            if (p.name == "xl/workbook.xml")
                p.content = head + c.tail;
        phonalyx::test::writeBytes(m_in, phonalyx::test::zipBytes(parts));
        auto book = openXlsxWorkbook(m_in);
        book->activeSheet().setValue({1, 2}, "x");
        EXPECT_THAT(save(*book).at("xl/workbook.xml"), HasSubstr(c.expected));
    }
}

// The defined name follows the header renamed to 779. No formula exists anywhere, so no
// recalculation is asked for.
TEST_F(XlsxWrite, DefinedNamesFollowARenamedColumnWithoutAnyFormula)
{
    const std::string table =
        "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"1\" "
        "name=\"T\" "
        "displayName=\"T\" ref=\"A1:A2\"><tableColumns count=\"1\"><tableColumn id=\"1\" "
        "name=\"Qty\"/>"
        "</tableColumns></table>";
    auto book =
        open(WorkbookBuilder()
                 .sheet("S", row(1, "<c r=\"A1\" t=\"inlineStr\"><is><t>Qty</t></is></c>") +
                                 row(2, "<c r=\"A2\"><v>1</v></c>"))
                 .definedNames(
                     "<definedNames><definedName name=\"q\">T[Qty]</definedName></definedNames>")
                 .table(0, table));
    book->activeSheet().setValue({1, 1}, "779");
    const auto workbook = save(*book).at("xl/workbook.xml");
    EXPECT_THAT(workbook, HasSubstr("<definedName name=\"q\">T[779]</definedName>"));
    EXPECT_THAT(workbook, Not(HasSubstr("fullCalcOnLoad")));
}

// B3 had the sum function, so the text "2" turns it into totalsRowLabel="2". Emptying C3 drops
// both the custom function and its formula, leaving an empty tableColumn, and the label in column
// 1 stays.
TEST_F(XlsxWrite, TextInATotalsCellReplacesItsFunctionByALabel)
{
    const std::string table =
        "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"1\" "
        "name=\"T\" "
        "displayName=\"T\" ref=\"A1:C3\" totalsRowCount=\"1\"><tableColumns count=\"3\">"
        "<tableColumn id=\"1\" name=\"Name\" totalsRowLabel=\"Total\"/>"
        "<tableColumn id=\"2\" name=\"Qty\" totalsRowFunction=\"sum\"/>"
        "<tableColumn id=\"3\" name=\"Price\" "
        "totalsRowFunction=\"custom\"><totalsRowFormula>MAX(T[Price])"
        "</totalsRowFormula></tableColumn></tableColumns></table>";
    auto book =
        open(WorkbookBuilder()
                 .sheet("S", row(1, "<c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c>"
                                    "<c r=\"B1\" t=\"inlineStr\"><is><t>Qty</t></is></c>"
                                    "<c r=\"C1\" t=\"inlineStr\"><is><t>Price</t></is></c>") +
                                 row(2, "<c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c><c "
                                        "r=\"C2\"><v>3</v></c>") +
                                 row(3, "<c r=\"A3\" t=\"inlineStr\"><is><t>Total</t></is></c>"
                                        "<c r=\"B3\"><f>SUBTOTAL(109,T[Qty])</f><v>2</v></c>"
                                        "<c r=\"C3\"><f>MAX(T[Price])</f><v>3</v></c>"))
                 .table(0, table));
    auto& sheet = book->activeSheet();
    sheet.setValue({3, 2}, "2");
    sheet.setValue({3, 3}, "");
    const auto part = save(*book).at("xl/tables/table1.xml");
    EXPECT_THAT(part, HasSubstr("<tableColumn id=\"2\" name=\"Qty\" totalsRowLabel=\"2\"/>"));
    EXPECT_THAT(part, HasSubstr("<tableColumn id=\"3\" name=\"Price\"></tableColumn>"));
    EXPECT_THAT(part, HasSubstr("<tableColumn id=\"1\" name=\"Name\" totalsRowLabel=\"Total\"/>"));
}

// A sheet is read, and read again at the save, a slice of its part at a
// time: rows, markup and text longer than a slice, and cells far past the
// first slice, read and save as they do in a small sheet.
TEST_F(XlsxWrite, SheetsLargerThanTheSlicesTheyAreReadInReadAndSaveWhole)
{
    // Builds an inline-string cell at the given reference, used both to write the input and to
    // find the expected markup.
    const auto textCell = [](CellRef at, const std::string& text) {
        return "<c r=\"" + toA1(at) + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    std::string manyRows, wideRow, small;
    for (int r = 1; r <= 40000; ++r)
        manyRows += row(r, textCell({r, 1}, "Row " + std::to_string(r) + " FLOWERS") + "<c r=\"B" +
                               std::to_string(r) + "\"><v>" + std::to_string(r) + ".5</v></c>");
    // kMaxColumns cells of 150 characters each make one row far longer than a slice.
    for (int c = 1; c <= kMaxColumns; ++c)
        wideRow += textCell({2, c}, std::string(150, 'w'));
    wideRow = row(1, textCell({1, 1}, "top")) + row(2, wideRow) +
              row(3, textCell({3, 1}, "Row 3 FLOWERS"));
    small = row(1, textCell({1, 1}, "top")) + row(3, textCell({3, 1}, "Row 3 FLOWERS"));
    // 3 << 20 is 3,145,728 characters, for a comment before sheetData and for text in an extLst
    // after it.
    const std::string longComment = "<!--" + std::string(3 << 20, '-') + " -->";
    const std::string longText =
        "<extLst><ext uri=\"x\">" + std::string(3 << 20, 't') + "</ext></extLst>";
    struct Case {
        const char* name;
        std::string sheetData, before, after;
        CellRef first, last;
        std::string firstText, lastText;
    };
    const Case cases[] = {
        {"many rows", manyRows, "", "", {1, 1}, {40000, 1}, "Row 1 FLOWERS", "Row 40000 FLOWERS"},
        {"a row longer than a slice",
         wideRow,
         "",
         "",
         {2, kMaxColumns},
         {3, 1},
         std::string(150, 'w'),
         "Row 3 FLOWERS"},
        {"markup and text longer than a slice",
         small,
         longComment,
         longText,
         {1, 1},
         {3, 1},
         "top",
         "Row 3 FLOWERS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The builder takes the markup after sheetData before the markup before it, hence c.after
        // ahead of c.before.
        auto book = open(WorkbookBuilder().sheet("S", c.sheetData, c.after, c.before));
        auto& sheet = book->activeSheet();
        EXPECT_EQ(sheet.text(c.first), c.firstText);
        EXPECT_EQ(sheet.text(c.last), c.lastText);
        sheet.setValue(c.first, "1");
        sheet.setValue(c.last, "7");
        book->saveAs(m_out);
        std::string expected = unzip(m_in).at("xl/worksheets/sheet1.xml");
        // The expected part is the input with only the two written cells replaced, so any other
        // change anywhere in the saved sheet fails the comparison.
        for (const auto& [at, digits] : {std::pair(c.first, "1"), std::pair(c.last, "7")}) {
            // Picks the original text of whichever of the two cells is being replaced.
            const std::string was = textCell(at, at == c.first ? c.firstText : c.lastText);
            const auto where = expected.find(was);
            ASSERT_NE(where, std::string::npos);
            expected.replace(where, was.size(), textCell(at, digits));
        }
        // EXPECT_TRUE on the comparison keeps a failure from printing both multi-megabyte parts.
        EXPECT_TRUE(unzip(m_out).at("xl/worksheets/sheet1.xml") == expected);
    }
}

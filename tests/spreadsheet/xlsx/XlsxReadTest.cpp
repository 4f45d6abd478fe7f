// Reading workbooks: the sheets, the active one, the used range and the
// displayed text of every kind of cell.

#include "TempDir.h"
#include "TestPackage.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/xlsx/OoxmlWorksheet.h"
#include "spreadsheet/xlsx/XlsxWorkbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

using namespace phonalyx::spreadsheet;
using phonalyx::test::TempDir;
using phonalyx::test::WorkbookBuilder;

namespace {

// Always writes in.xlsx in the given directory, so each built workbook needs its own TempDir.
std::unique_ptr<Workbook> openBuilt(const TempDir& dir, const WorkbookBuilder& builder)
{
    const auto path = dir / "in.xlsx";
    builder.save(path);
    return openXlsxWorkbook(path);
}

// Pairs come out in the order forEachNonEmptyCell visits the cells. Returning std::nullopt gives
// no new value; a returned string, as in the threaded test, is what gets written into the cell.
std::vector<std::pair<std::string, std::string>> visibleCells(Worksheet& sheet, CellRect rect)
{
    std::vector<std::pair<std::string, std::string>> out;
    sheet.forEachNonEmptyCell(rect, [&](CellRef cell, std::string_view text) {
        out.emplace_back(toA1(cell), std::string(text));
        return std::nullopt;
    });
    return out;
}

} // namespace

// Covers each storage form: a shared-string index, a rich-text item whose runs are joined, an
// inline string with an entity, numbers, booleans shown as TRUE and FALSE, an error code, and
// formulas with cached results. K1 has no cached value, so its text is calculated from J1: 2*3
// gives 6. L1 is styled but has no value, so it is left out of the visited cells.
TEST(XlsxRead, DisplaysEveryKindOfCell)
{
    TempDir dir;
    const auto book = openBuilt(
        dir, WorkbookBuilder()
                 .sharedStrings({"<t>1-800-FLOWERS</t>", "<r><t>Rich </t></r><r><t>text</t></r>"})
                 .sheet("Data", "<row r=\"1\">"
                                "<c r=\"A1\" t=\"s\"><v>0</v></c>"
                                "<c r=\"B1\" t=\"s\"><v>1</v></c>"
                                "<c r=\"C1\" t=\"inlineStr\"><is><t>inline &amp; more</t></is></c>"
                                "<c r=\"D1\"><v>12345</v></c>"
                                "<c r=\"E1\"><v>0.5</v></c>"
                                "<c r=\"F1\" t=\"b\"><v>1</v></c>"
                                "<c r=\"G1\" t=\"b\"><v>0</v></c>"
                                "<c r=\"H1\" t=\"e\"><v>#DIV/0!</v></c>"
                                "<c r=\"I1\" t=\"str\"><f>A1&amp;\"x\"</f><v>1-800-FLOWERSx</v></c>"
                                "<c r=\"J1\"><f>1+1</f><v>2</v></c>"
                                "<c r=\"K1\"><f>J1*3</f></c>"
                                "<c r=\"L1\" s=\"2\"/>"
                                "</row>"));
    auto& sheet = book->activeSheet();
    const std::pair<std::string, std::string> expected[] = {
        {"A1", "1-800-FLOWERS"},
        {"B1", "Rich text"},
        {"C1", "inline & more"},
        {"D1", "12345"},
        {"E1", "0.5"},
        {"F1", "TRUE"},
        {"G1", "FALSE"},
        {"H1", "#DIV/0!"},
        {"I1", "1-800-FLOWERSx"},
        {"J1", "2"},
        {"K1", "6"}, // no stored result: calculated
    };
    EXPECT_EQ(visibleCells(sheet, sheet.usedRect()),
              std::vector(std::begin(expected), std::end(expected)));
    // CellRef is {row, column}, so {1, 11} is K1.
    EXPECT_EQ(sheet.text({1, 11}), "6");
    // L1 carries only a style and reads as empty; a cell far outside the data at 213 also reads as
    // empty rather than failing.
    EXPECT_EQ(sheet.text({1, 12}), "");
    EXPECT_EQ(sheet.text({5, 5}), "");
    // CellRect is {top row, left column, bottom row, right column}. The styled but empty L1 still
    // stretches the used range to column 12, although visibleCells never reports it.
    EXPECT_EQ(sheet.usedRect(), (CellRect{1, 1, 1, 12}));
}

// Style 4's format decorates text of every storage kind (shared, inline and cached formula string)
// with its text section. The number -7 in the same style shows without it.
TEST(XlsxRead, TextOfEveryKindGoesThroughTheFormatsTextSection)
{
    TempDir dir;
    const auto book = openBuilt(
        dir, WorkbookBuilder()
                 .sharedStrings({"<t>Ann</t>"})
                 .sheet("Data", "<row r=\"1\">"
                                "<c r=\"A1\" s=\"4\" t=\"s\"><v>0</v></c>"
                                "<c r=\"B1\" s=\"4\" t=\"inlineStr\"><is><t>Bob</t></is></c>"
                                "<c r=\"C1\" s=\"4\" t=\"str\"><f>\"Cy\"</f><v>Cy</v></c>"
                                "<c r=\"D1\" s=\"4\"><v>-7</v></c>"
                                "</row>"));
    auto& sheet = book->activeSheet();
    const std::pair<std::string, std::string> expected[] = {
        {"A1", "Tel: Ann"}, {"B1", "Tel: Bob"}, {"C1", "Tel: Cy"}, {"D1", "-7"}};
    EXPECT_EQ(visibleCells(sheet, sheet.usedRect()),
              std::vector(std::begin(expected), std::end(expected)));
}

// A cell without r takes the column after the previous cell, so the cell after C3 is D3. A row
// without r takes the row number after the previous row, and its first cell starts at column A.
// Together these give rows 3 to 4 and columns 1 to 4.
TEST(XlsxRead, CellsWithoutReferencesFollowTheirNeighbours)
{
    TempDir dir;
    const auto book = openBuilt(
        dir,
        WorkbookBuilder().sheet("S", "<row r=\"3\"><c r=\"C3\"><v>1</v></c><c><v>2</v></c></row>"
                                     "<row><c><v>3</v></c></row>"));
    auto& sheet = book->activeSheet();
    EXPECT_EQ(sheet.text({3, 4}), "2");
    EXPECT_EQ(sheet.text({4, 1}), "3");
    EXPECT_EQ(sheet.usedRect(), (CellRect{3, 1, 4, 4}));
}

// The cases cover spaces inside tags, an entity in a str value, and both forms of an empty value,
// which must read as empty text. They also cover absolute and lower-case references, which are
// normalised to B2, and the last column, XFD.
TEST(XlsxRead, ValuesAndReferencesReadTheSameHoweverTheyAreWritten)
{
    // The usual forms take a quicker way than the rest; both must agree.
    struct Case {
        const char* cell;
        const char* at;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"<c r=\"B2\"><v>12</v></c>", "B2", "12"},
        {"<c r=\"B2\"><v >12</v ></c>", "B2", "12"},
        {"<c r=\"B2\" t=\"str\"><v>a &amp; b</v></c>", "B2", "a & b"},
        {"<c r=\"B2\"><v></v></c>", "B2", ""},
        {"<c r=\"B2\"><v/></c>", "B2", ""},
        {"<c r=\"$B$2\"><v>7</v></c>", "B2", "7"},
        {"<c r=\"b2\"><v>7</v></c>", "B2", "7"},
        {"<c r=\"XFD2\"><v>7</v></c>", "XFD2", "7"},
    };
    for (const auto& c : cases) {
        // Labels any failure with the cell markup of the current case.
        SCOPED_TRACE(c.cell);
        // A fresh directory per case, since openBuilt always writes the same file name.
        TempDir dir;
        std::unique_ptr<Workbook> book;
        // Turns a SpreadsheetError into a failure of this case instead of letting the exception
        // end the test.
        try {
            book = openBuilt(dir, WorkbookBuilder().sheet("S", std::string("<row r=\"2\">") +
                                                                   c.cell + "</row>"));
            auto& sheet = book->activeSheet();
            const auto at = parseA1(c.at);
            // ASSERT_TRUE returns from the whole test body, not just from this loop pass.
            ASSERT_TRUE(at);
            EXPECT_EQ(sheet.text(*at), c.text);
        } catch (const SpreadsheetError& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// Visiting the whole sheet yields row 2 before row 5, with cells left to right up to XFD2. The
// rectangle {2, 2, 4, 3} covers rows 2 to 4 and columns B to C, so it yields C2 alone.
TEST(XlsxRead, VisitsOnlyTheRectangleInRowOrder)
{
    TempDir dir;
    // Rows stored out of order are still visited row by row.
    const auto book = openBuilt(
        dir,
        WorkbookBuilder().sheet("S", "<row r=\"5\"><c r=\"A5\"><v>5</v></c></row>"
                                     "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"C2\"><v>3</v></c>"
                                     "<c r=\"XFD2\"><v>4</v></c></row>"));
    auto& sheet = book->activeSheet();
    using Cells = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(visibleCells(sheet, {1, 1, kMaxRows, kMaxColumns}),
              (Cells{{"A2", "2"}, {"C2", "3"}, {"XFD2", "4"}, {"A5", "5"}}));
    EXPECT_EQ(visibleCells(sheet, {2, 2, 4, 3}), (Cells{{"C2", "3"}}));
    // XFD2 carries the used range out to kMaxColumns, and A5 carries it down to row 5.
    EXPECT_EQ(sheet.usedRect(), (CellRect{2, 1, 5, kMaxColumns}));
}

// A sheet with no cells reports the single cell A1, not an empty rectangle.
TEST(XlsxRead, EmptySheetUsesA1)
{
    TempDir dir;
    const auto book = openBuilt(dir, WorkbookBuilder().sheet("Empty", ""));
    EXPECT_EQ(book->activeSheet().usedRect(), (CellRect{1, 1, 1, 1}));
}

// activeTab(1) selects the second tab, so activeSheet must be the same object as worksheets()[1].
TEST(XlsxRead, SheetsInOrderWithTheActiveOne)
{
    TempDir dir;
    const auto book = openBuilt(
        dir, WorkbookBuilder().sheet("One", "").sheet("Two", "").sheet("Three", "").activeTab(1));
    const auto sheets = book->worksheets();
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0]->name(), "One");
    EXPECT_EQ(sheets[2]->name(), "Three");
    EXPECT_EQ(&book->activeSheet(), sheets[1]);
}

// Reading a cell of sheet Two loads that sheet alone; sheet One, never read, stays unloaded.
TEST(XlsxRead, ParsesOnlyTheSheetsThatAreRead)
{
    TempDir dir;
    const auto book =
        openBuilt(dir, WorkbookBuilder()
                           .sheet("One", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")
                           .sheet("Two", "<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"));
    const auto sheets = book->worksheets();
    EXPECT_EQ(sheets[1]->text({1, 1}), "2");
    // A dynamic_cast to a reference throws std::bad_cast if the sheet is not an OoxmlWorksheet.
    EXPECT_FALSE(dynamic_cast<xlsx::OoxmlWorksheet&>(*sheets[0]).loaded());
    EXPECT_TRUE(dynamic_cast<xlsx::OoxmlWorksheet&>(*sheets[1]).loaded());
}

// Each thread opens its own workbook from the same input, appends "!" to every cell and saves its
// own output file. With 300 rows of two non-empty cells each, every thread must see 600 cells.
TEST(XlsxRead, WorkbooksConvertOnSeveralThreadsAtOnce)
{
    TempDir dir;
    std::string rows;
    for (int r = 1; r <= 300; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                "\" t=\"inlineStr\"><is><t>ABC</t></is></c><c r=\"B" + std::to_string(r) +
                "\" s=\"1\"><v>" + std::to_string(r) + ".5</v></c></row>";
    WorkbookBuilder().sheet("S", rows).save(dir / "in.xlsx");
    std::vector<std::thread> threads;
    // Sized before any thread starts, so the vector never reallocates under them; each thread
    // increments only its own slot.
    std::vector<int> converted(4, 0);
    for (std::size_t t = 0; t < converted.size(); ++t) {
        // t is captured by value, because the loop variable changes before the threads run.
        threads.emplace_back([&, t] {
            const auto book = openXlsxWorkbook(dir / "in.xlsx");
            auto& sheet = book->activeSheet();
            sheet.forEachNonEmptyCell(sheet.usedRect(), [&](CellRef, std::string_view text) {
                ++converted[t];
                return std::string(text) + "!";
            });
            book->saveAs(dir / ("out" + std::to_string(t) + ".xlsx"));
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Runs only after every join, when all counters and output files are complete.
    for (std::size_t t = 0; t < converted.size(); ++t) {
        EXPECT_EQ(converted[t], 600);
        const auto book = openXlsxWorkbook(dir / ("out" + std::to_string(t) + ".xlsx"));
        EXPECT_EQ(book->activeSheet().text({300, 1}), "ABC!");
    }
}

// worksheets() leaves the chart sheet out, giving two worksheets, while activeTab counts every
// tab. activeSheet must therefore throw NotAWorksheet naming the chart sheet, rather than return
// the worksheet at that position in worksheets().
TEST(XlsxRead, ActiveChartSheetIsAnErrorNamingItNotAnotherWorksheet)
{
    struct Case {
        const char* name;
        WorkbookBuilder book;
    };
    const Case cases[] = {
        {"between worksheets",
         WorkbookBuilder().sheet("One", "").chartSheet("Chart1").sheet("Two", "").activeTab(1)},
        {"last",
         WorkbookBuilder().sheet("One", "").sheet("Two", "").chartSheet("Chart1").activeTab(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto book = openBuilt(dir, c.book);
        EXPECT_EQ(book->worksheets().size(), 2u);
        try {
            book->activeSheet();
            ADD_FAILURE() << "a worksheet stood in for the chart sheet";
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(error.kind(), SpreadsheetError::Kind::NotAWorksheet);
            // The error carries the opened path and, as its part, the chart sheet's name.
            EXPECT_EQ(error.file(), (dir / "in.xlsx").string());
            EXPECT_EQ(error.part(), "Chart1");
        }
    }
}

TEST(XlsxRead, PackagesAsOtherWritersLayThemOut)
{
    using phonalyx::test::PackagePart;
    // The byte-order mark written in front of the content types part.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string mainType =
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
    // Content types with a byte-order mark and a namespace prefix.
    const auto prefixedTypes = [&](const std::string& types) {
        std::string out = types;
        out.insert(0, bom);
        // Adds a "ct:" prefix to the start and end tags of Types, Default and Override. After each
        // insert the search resumes past the new prefix.
        for (const char* name : {"Types", "Default", "Override"}) {
            for (std::size_t at = 0;
                 (at = out.find(std::string("<") + name, at)) != std::string::npos;)
                out.insert(at + 1, "ct:"), at += 4;
            for (std::size_t at = 0;
                 (at = out.find(std::string("</") + name, at)) != std::string::npos;)
                out.insert(at + 2, "ct:"), at += 5;
        }
        // Only the first plain xmlns, the root's default namespace, becomes the ct prefix's
        // namespace.
        out.replace(out.find("xmlns="), 6, "xmlns:ct=");
        return out;
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<PackagePart>&)> change;
    };
    // Each case rewrites the parts the builder produced before they are zipped. The first uses
    // backslash separators in every name but the root relationships, and a lower-case content
    // types name. The second adds the byte-order mark and prefixes. The third gives the workbook a
    // content type only through a Default for its extension.
    const Case cases[] = {
        {"names with backslashes and lower-case content types",
         [](std::vector<PackagePart>& parts) {
             for (auto& part : parts) {
                 if (part.name == "[Content_Types].xml")
                     part.name = "[content_types].xml";
                 else if (part.name != "_rels/.rels")
                     std::replace(part.name.begin(), part.name.end(), '/', '\\');
             }
         }},
        {"content types with a byte-order mark and a prefix",
         [&](std::vector<PackagePart>& parts) {
             for (auto& part : parts)
                 if (part.name == "[Content_Types].xml")
                     part.content = prefixedTypes(part.content);
         }},
        {"the workbook's type given by its extension",
         [&](std::vector<PackagePart>& parts) {
             for (auto& part : parts) {
                 if (part.name == "[Content_Types].xml") {
                     const auto at = part.content.find("<Override PartName=\"/xl/workbook.xml\"");
                     // Erases from the Override start to the end of its "/>", which is why the two
                     // extra characters are added.
                     part.content.erase(at, part.content.find("/>", at) + 2 - at);
                     part.content.insert(part.content.find("<Default"),
                                         "<Default Extension=\"wb\" ContentType=\"" + mainType +
                                             "\"/>");
                     part.content = prefixedTypes(part.content);
                 } else if (part.name == "xl/workbook.xml") {
                     part.name = "xl/workbook.wb";
                 } else if (part.name == "xl/_rels/workbook.xml.rels") {
                     part.name = "xl/_rels/workbook.wb.rels";
                 } else if (part.name == "_rels/.rels") {
                     const auto at = part.content.find("xl/workbook.xml");
                     // 15 is the length of "xl/workbook.xml", the target the root relationships
                     // point at.
                     part.content.replace(at, 15, "xl/workbook.wb");
                 }
             }
         }},
    };
    // For each layout, the workbook must open, read A1, take a new value and save. Every part name
    // is kept exactly as the input wrote it, and the saved file must read back the new value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto parts =
            WorkbookBuilder()
                .sheet("S", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ab</t></is></c>"
                            "</row>")
                .parts();
        c.change(parts);
        phonalyx::test::writeBytes(dir / "in.xlsx", phonalyx::test::zipBytes(parts));
        const auto book = openXlsxWorkbook(dir / "in.xlsx");
        auto& sheet = book->activeSheet();
        EXPECT_EQ(sheet.text({1, 1}), "ab");
        sheet.setValue({1, 1}, "22");
        book->saveAs(dir / "out.xlsx");
        const auto saved = phonalyx::test::unzip(dir / "out.xlsx");
        // unzip maps each part name to its bytes, so a count of 1 means the name survived
        // unchanged.
        for (const auto& part : parts)
            EXPECT_EQ(saved.count(part.name), 1u) << part.name << " keeps its name";
        EXPECT_EQ(openXlsxWorkbook(dir / "out.xlsx")->activeSheet().text({1, 1}), "22");
    }
}

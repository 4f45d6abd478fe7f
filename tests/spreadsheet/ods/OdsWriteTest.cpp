// Writing cells and saving OpenDocument spreadsheets: the written values,
// repeated runs split around them, merges, protection, formulas, blank
// results, and the entries a save leaves byte for byte.

#include "OdsPackage.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/ods/OpenDocument.h"
#include "tests/spreadsheet/xlsx/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet;
using phonalyx::test::OdsBuilder;
using phonalyx::test::readBytes;
using phonalyx::test::row;
using phonalyx::test::textCell;
using phonalyx::test::unzip;
using phonalyx::test::valueCell;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class OdsWrite : public ::testing::Test {
protected:
    std::unique_ptr<Workbook> open(const OdsBuilder& builder)
    {
        builder.save(m_in);
        return Workbook::open(m_in);
    }

    // Saves and returns the saved content.xml.
    std::string save(Workbook& book)
    {
        book.saveAs(m_out);
        return unzip(m_out).at("content.xml");
    }

    std::unique_ptr<Workbook> reopen() { return Workbook::open(m_out); }

    // Every cell's text in rows 1..rows, columns 1..columns, as "A1=x" lines.
    static std::vector<std::string> grid(Worksheet& sheet, int rows, int columns)
    {
        std::vector<std::string> cells;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c)
                cells.push_back(toA1(CellRef{r, c}) + "=" + sheet.text({r, c}));
        return cells;
    }

    phonalyx::test::TempDir m_dir;
    std::filesystem::path m_in = m_dir / "in.ods";
    std::filesystem::path m_out = m_dir / "out.ods";
};

const std::string kStyles =
    "<style:style style:name=\"ce1\" style:family=\"table-cell\" "
    "style:parent-style-name=\"Default\"><style:text-properties fo:font-weight=\"bold\"/>"
    "</style:style><style:style style:name=\"open\" style:family=\"table-cell\" "
    "style:parent-style-name=\"Default\"><style:table-cell-properties style:cell-protect=\"none\"/>"
    "</style:style>";

} // namespace

TEST_F(OdsWrite, RepeatedRunsSplitAroundTheWrittenCell)
{
    // Three rows of the same five cells, stored once.
    const std::string run = "<table:table-cell table:style-name=\"ce1\" "
                            "table:number-columns-repeated=\"5\" office:value-type=\"string\">"
                            "<text:p>abc</text:p></table:table-cell>";
    const auto book = open(OdsBuilder().automaticStyles(kStyles).table(
        "Sheet1",
        row(run, 3) + row("<table:table-cell table:number-columns-repeated=\"5\"/>", 1048573)));
    const auto before = grid(book->activeSheet(), 4, 6);
    book->activeSheet().setValue({2, 3}, "222");
    const std::string content = save(*book);

    const auto again = reopen();
    auto expected = before;
    expected[1 * 6 + 2] = "C2=222";
    EXPECT_EQ(grid(again->activeSheet(), 4, 6), expected);
    // Row 1, row 2 split in three runs of cells, row 3; the style stays.
    EXPECT_THAT(content, HasSubstr("table:number-columns-repeated=\"2\""));
    EXPECT_THAT(content, HasSubstr("<table:table-cell table:style-name=\"ce1\" "
                                   "office:value-type=\"string\"><text:p>222</text:p>"));
    EXPECT_THAT(content, Not(HasSubstr("table:number-rows-repeated=\"3\"")));
    EXPECT_THAT(content, HasSubstr("table:number-rows-repeated=\"1048573\""));
}

TEST_F(OdsWrite, WrittenCellsLoseValueAndFormulaButKeepStyleSpanAndNote)
{
    const std::string cells =
        // A merged anchor with a note, and the cell it covers.
        "<table:table-cell table:style-name=\"ce1\" table:number-columns-spanned=\"2\" "
        "table:number-rows-spanned=\"1\" office:value-type=\"float\" office:value=\"5\">"
        "<office:annotation><text:p>note</text:p></office:annotation><text:p>5</text:p>"
        "</table:table-cell><table:covered-table-cell/>"
        // A formula with its cached result, and a number whose result is blank.
        "<table:table-cell table:formula=\"of:=[.A1]*2\" office:value-type=\"float\" "
        "office:value=\"10\"><text:p>10</text:p></table:table-cell>" +
        valueCell("float", "7", "7", "ce1");
    // A formula left alone, on another sheet.
    const std::string other = "<table:table-cell table:formula=\"of:=[Sheet1.C1]\" "
                              "office:value-type=\"float\" office:value=\"10\" "
                              "calcext:value-type=\"float\"><text:p>10</text:p></table:table-cell>";
    const auto book = open(OdsBuilder()
                               .automaticStyles(kStyles)
                               .table("Sheet1", row(cells))
                               .table("Other", row(other, 2)));
    Worksheet& sheet = book->activeSheet();
    sheet.setValue({1, 1}, "digits 1");
    sheet.setValue({1, 3}, "20");
    sheet.setValue({1, 4}, "");
    const std::string content = save(*book);

    EXPECT_THAT(content, HasSubstr("<table:table-cell table:style-name=\"ce1\" "
                                   "table:number-columns-spanned=\"2\" "
                                   "table:number-rows-spanned=\"1\" office:value-type=\"string\">"
                                   "<office:annotation><text:p>note</text:p></office:annotation>"
                                   "<text:p>digits 1</text:p></table:table-cell>"
                                   "<table:covered-table-cell/>"));
    EXPECT_THAT(content, Not(HasSubstr("of:=[.A1]*2")));
    EXPECT_THAT(content, HasSubstr("<table:table-cell table:style-name=\"ce1\"/>"));
    // The remaining formula, repeated over two rows, stores one result for
    // both: it loses it, so that applications calculate it on load; its
    // paragraph stays for those that never do.
    EXPECT_THAT(content, HasSubstr("<table:table-row table:number-rows-repeated=\"2\">"
                                   "<table:table-cell table:formula=\"of:=[Sheet1.C1]\">"
                                   "<text:p>10</text:p></table:table-cell></table:table-row>"));
    const auto again = reopen();
    EXPECT_EQ(grid(again->activeSheet(), 1, 4),
              (std::vector<std::string>{"A1=digits 1", "B1=", "C1=20", "D1="}));
    // Without a cached result it is calculated from the written cell.
    EXPECT_EQ(again->worksheetNamed("Other")->text({2, 1}), "20");
}

TEST_F(OdsWrite, ProtectedSheetRefusesLockedCellsOnly)
{
    const auto book = open(OdsBuilder().automaticStyles(kStyles).table(
        "Locked", row(textCell("a") + textCell("b", "open") + textCell("c", "ce1")), true));
    Worksheet& sheet = book->activeSheet();
    sheet.setValue({1, 2}, "2");
    for (const CellRef cell : {CellRef{1, 1}, CellRef{1, 3}, CellRef{5, 5}}) {
        try {
            sheet.setValue(cell, "1");
            ADD_FAILURE() << toA1(cell) << " was written";
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(error.kind(), SpreadsheetError::Kind::ProtectedCell);
            EXPECT_EQ(error.part(), "Locked");
        }
    }
    // A walk stops at the first locked cell; what it wrote before stays.
    std::vector<std::string> visited;
    EXPECT_THROW(sheet.forEachNonEmptyCell(sheet.usedRect(),
                                           [&](CellRef cell, std::string_view) {
                                               visited.push_back(toA1(cell));
                                               return std::optional<std::string>("9");
                                           }),
                 SpreadsheetError);
    EXPECT_EQ(visited, (std::vector<std::string>{"A1"}));
    EXPECT_EQ(sheet.text({1, 2}), "2");
}

TEST_F(OdsWrite, CellsBeyondTheStoredTableAreAdded)
{
    const auto book = open(OdsBuilder().table("Sheet1", row(textCell("a"))));
    Worksheet& sheet = book->activeSheet();
    sheet.setValue({1, 4}, "14");
    sheet.setValue({3, 2}, "32");
    sheet.setValue({4, 1}, "");
    save(*book);
    const auto again = reopen();
    EXPECT_EQ(grid(again->activeSheet(), 4, 4),
              (std::vector<std::string>{"A1=a", "B1=", "C1=", "D1=14", "A2=", "B2=", "C2=", "D2=",
                                        "A3=", "B3=32", "C3=", "D3=", "A4=", "B4=", "C4=", "D4="}));
}

TEST_F(OdsWrite, WrittenTextKeepsSpacesBreaksAndMarkup)
{
    const auto book = open(OdsBuilder().table("Sheet1", row(textCell("a"))));
    const std::string value = "  two  spaces\tand <b>&\nnext line ";
    book->activeSheet().setValue({1, 1}, value);
    save(*book);
    EXPECT_EQ(reopen()->activeSheet().text({1, 1}), value);
}

TEST_F(OdsWrite, SaveKeepsOtherEntriesAndPutsMimetypeFirst)
{
    OdsBuilder builder;
    builder.table("Sheet1", row(textCell("abc")))
        .activeTable("Sheet1")
        .part({"Pictures/1.png", "not really a picture", false})
        .part({"meta.xml", "<office:document-meta/>"});
    const auto book = open(builder);
    book->activeSheet().setValue({1, 1}, "222");
    save(*book);

    const std::string bytes = readBytes(m_out);
    // The mimetype entry first, stored, with no extra field.
    ASSERT_GT(bytes.size(), 38u + 46u);
    EXPECT_EQ(bytes.substr(30, 8), "mimetype");
    EXPECT_EQ(bytes[8], 0);
    EXPECT_EQ(bytes.substr(38, 46), "application/vnd.oasis.opendocument.spreadsheet");
    const auto in = unzip(m_in);
    const auto out = unzip(m_out);
    ASSERT_EQ(in.size(), out.size());
    for (const auto& [name, content] : in) {
        if (name != "content.xml") {
            EXPECT_EQ(out.at(name), content) << name;
        }
    }

    // Saving over the source is safe; unchanged workbooks save unchanged.
    const auto unchanged = Workbook::open(m_in);
    unchanged->saveAs(m_in);
    EXPECT_EQ(unzip(m_in), in);
}

TEST_F(OdsWrite, ContentLargerThanTheReadingWindowRoundTrips)
{
    // About 4 MB of content: tags and rows cross the 1 MB slices the part
    // inflates in, at load and at save.
    std::string body;
    const int rows = 20000;
    for (int r = 1; r <= rows; ++r) {
        const std::string text = "Row " + std::to_string(r) + std::string(r % 97, 'x');
        body += row(textCell(text) + valueCell("float", std::to_string(r), std::to_string(r)) +
                    "<table:table-cell table:formula=\"of:=[.B" + std::to_string(r) +
                    "]\" office:value-type=\"float\" office:value=\"" + std::to_string(r) +
                    "\"><text:p>" + std::to_string(r) + "</text:p></table:table-cell>");
    }
    const auto book = open(OdsBuilder().table("Big", body));
    Worksheet& sheet = book->activeSheet();
    EXPECT_EQ(sheet.usedRect(), (CellRect{1, 1, rows, 3}));
    EXPECT_EQ(sheet.text({12345, 1}), "Row 12345" + std::string(12345 % 97, 'x'));
    // Column A written everywhere; the formulas of column C stay.
    sheet.forEachNonEmptyCell({1, 1, rows, 1}, [](CellRef cell, std::string_view) {
        return std::optional<std::string>(std::to_string(cell.row * 7));
    });
    const std::string content = save(*book);
    // Their precedents were not written: their cached results stand.
    EXPECT_THAT(content, HasSubstr("table:formula=\"of:=[.B19999]\" office:value-type=\"float\" "
                                   "office:value=\"19999\"><text:p>19999<"));
    const auto again = reopen();
    Worksheet& saved = again->activeSheet();
    for (const int r : {1, 4681, 9999, 14000, rows}) {
        EXPECT_EQ(saved.text({r, 1}), std::to_string(r * 7));
        EXPECT_EQ(saved.text({r, 2}), std::to_string(r));
        EXPECT_EQ(saved.text({r, 3}), std::to_string(r));
    }
}

TEST_F(OdsWrite, CellsWrittenDuringAWalkReadBackAtOnce)
{
    // The conversion reports each cell with what it then holds, before the
    // walk has ended.
    const auto book = open(OdsBuilder().table("Sheet1", row(textCell("abc") + textCell("def"), 1)));
    Worksheet& sheet = book->activeSheet();
    std::vector<std::string> seen;
    sheet.forEachNonEmptyCell({1, 1, 1, 2}, [&](CellRef cell, std::string_view) {
        if (cell.column == 2)
            seen.push_back(sheet.text({1, 1}));
        return std::optional<std::string>("2" + std::to_string(cell.column));
    });
    EXPECT_EQ(seen, std::vector<std::string>{"21"});
    EXPECT_EQ(grid(sheet, 1, 2), (std::vector<std::string>{"A1=21", "B1=22"}));
}

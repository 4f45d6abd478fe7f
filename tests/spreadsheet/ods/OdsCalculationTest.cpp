// Formulas of OpenDocument spreadsheets calculated: cells without a cached
// result, dependents read after their precedents were written, fresh
// results stored when saving, what cannot be calculated, and calculating
// everything afresh.

#include "OdsPackage.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"
#include "tests/spreadsheet/xlsx/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet;
using phonalyx::test::OdsBuilder;
using phonalyx::test::row;
using phonalyx::test::textCell;
using phonalyx::test::unzip;
using phonalyx::test::valueCell;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A formula cell; `cached` is its whole cached result ("" for none), as
// ` office:value-type="float" office:value="3"><text:p>3</text:p` would be.
std::string formulaCell(const std::string& formula, const std::string& cached = {},
                        const std::string& extra = {})
{
    std::string escaped;
    for (const char c : formula)
        escaped += c == '&' ? "&amp;" : c == '"' ? "&quot;" : std::string(1, c);
    const std::string start = "<table:table-cell table:formula=\"" + escaped + "\"" + extra;
    if (cached.empty())
        return start + "/>";
    return start + cached + "</table:table-cell>";
}

std::string cachedNumber(const std::string& n)
{
    return " office:value-type=\"float\" office:value=\"" + n + "\"><text:p>" + n + "</text:p>";
}

std::string cachedText(const std::string& text)
{
    return " office:value-type=\"string\" office:string-value=\"" + text + "\"><text:p>" + text +
           "</text:p>";
}

class OdsCalculation : public ::testing::Test {
protected:
    std::unique_ptr<Workbook> open(const OdsBuilder& builder)
    {
        builder.save(m_in);
        return Workbook::open(m_in);
    }

    // Converts every cell of `rect` as the conversion does: letters to their
    // keypad digits, other characters dropped.
    static void convert(Worksheet& sheet, const CellRect& rect)
    {
        sheet.forEachNonEmptyCell(rect, [](CellRef, std::string_view text) {
            std::string digits;
            for (const char c : text) {
                static const char keypad[] = "22233344455566677778889999";
                if (c >= 'a' && c <= 'z')
                    digits += keypad[c - 'a'];
                else if (c >= 'A' && c <= 'Z')
                    digits += keypad[c - 'A'];
            }
            return std::optional<std::string>(digits);
        });
    }

    phonalyx::test::TempDir m_dir;
    std::filesystem::path m_in = m_dir / "in.ods";
    std::filesystem::path m_out = m_dir / "out.ods";
};

TEST_F(OdsCalculation, FormulasWithoutCachedResultsShowTheirCalculatedResults)
{
    const std::string data =
        row(textCell("abc") + valueCell("float", "2", "2") + formulaCell("of:=UPPER([.A1])") +
            formulaCell("of:=SUM([.B1:.B3];[$Other.A1])") + formulaCell("of:=Rate*[.B2]") +
            formulaCell("of:=SUBTOTAL(109;[.B1:.B3])")) +
        row(textCell("") + valueCell("float", "3", "3")) +
        "<table:table-row table:visibility=\"collapse\">" + textCell("") +
        valueCell("float", "5", "5") + "</table:table-row>" +
        "<table:named-expressions><table:named-range table:name=\"Rate\" "
        "table:base-cell-address=\"$Data.$A$1\" table:cell-range-address=\"$Other.$B$1\"/>"
        "</table:named-expressions>";
    const std::string other =
        row(valueCell("float", "10", "10") + valueCell("float", "0.5", "0.5"));
    // An array formula filling two cells.
    const std::string arrays =
        row(valueCell("float", "1", "1") + formulaCell("of:=[.A1:.A2]*10", {},
                                                       " table:number-matrix-columns-spanned=\"1\" "
                                                       "table:number-matrix-rows-spanned=\"2\"")) +
        row(valueCell("float", "4", "4") + "<table:table-cell/>");
    const auto book =
        open(OdsBuilder().table("Data", data).table("Other", other).table("Arrays", arrays));
    Worksheet& sheet = *book->worksheetNamed("Data");
    EXPECT_EQ(sheet.text({1, 3}), "ABC");
    EXPECT_EQ(sheet.text({1, 4}), "20");
    EXPECT_EQ(sheet.text({1, 5}), "1.5");
    EXPECT_EQ(sheet.text({1, 6}), "5"); // the collapsed row is left out
    Worksheet& array = *book->worksheetNamed("Arrays");
    EXPECT_EQ(array.text({1, 2}), "10");
    EXPECT_EQ(array.text({2, 2}), "40");
    // A walk offers the calculated texts too.
    std::vector<std::string> seen;
    sheet.forEachNonEmptyCell({1, 3, 1, 4}, [&](CellRef, std::string_view text) {
        seen.emplace_back(text);
        return std::nullopt;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"ABC", "20"}));
}

TEST_F(OdsCalculation, LikeFormulasDownAColumnReadTheirOwnRows)
{
    // Formulas that read alike relative to their cells, one that does not,
    // and a formula cell repeated over two rows, whose text names the same
    // cell from both.
    const std::string column = row(valueCell("float", "2", "2") + formulaCell("of:=[.A1]*2")) +
                               row(valueCell("float", "3", "3") + formulaCell("of:=[.A2]*2")) +
                               row(valueCell("float", "4", "4") + formulaCell("of:=[.A1]*2")) +
                               row(valueCell("float", "5", "5") + formulaCell("of:=[.A4]*2")) +
                               row(textCell("") + formulaCell("of:=[.A2]+1"), 2);
    const auto book = open(OdsBuilder().table("Column", column));
    Worksheet& sheet = book->activeSheet();
    std::vector<std::string> shown;
    for (int r = 1; r <= 6; ++r)
        shown.push_back(sheet.text({r, 2}));
    EXPECT_EQ(shown, (std::vector<std::string>{"4", "6", "4", "10", "4", "4"}));
    sheet.setValue({2, 1}, "7");
    EXPECT_EQ(sheet.text({2, 2}), "14");
    EXPECT_EQ(sheet.text({6, 2}), "8");
}

TEST_F(OdsCalculation, FormulasNamingNoCellOfTheirOwnCalculateAtTheirOwnCells)
{
    // The same texts in other rows and columns, each calculated where it stands.
    std::string rows;
    for (int r = 1; r <= 3; ++r)
        rows += row((r == 1 ? valueCell("float", "5", "5") : textCell("")) +
                    formulaCell("of:=ROW()*10+COLUMN()") + formulaCell("of:=ROW()*10+COLUMN()") +
                    formulaCell(r % 2 == 1 ? "of:=[.$A$1]+1" : "of:=TRUE()"));
    const auto book = open(OdsBuilder().table("Fixed", rows));
    Worksheet& sheet = book->activeSheet();
    const auto shown = [&] {
        std::vector<std::string> out;
        for (int r = 1; r <= 3; ++r)
            for (int c = 2; c <= 4; ++c)
                out.push_back(sheet.text({r, c}));
        return out;
    };
    EXPECT_EQ(shown(),
              (std::vector<std::string>{"12", "13", "6", "22", "23", "TRUE", "32", "33", "6"}));
    sheet.setValue({1, 1}, "9");
    EXPECT_EQ(sheet.text({3, 4}), "10");
}

TEST_F(OdsCalculation, DependentsReadAfterTheirPrecedentsWereWrittenShowFreshResults)
{
    // A full name after the first and last names, and a count of it, with
    // their cached results; a formula on another sheet reading the first.
    const std::string data = row(textCell("ann") + textCell("lee") +
                                 formulaCell("of:=[.A1]&\" \"&[.B1]", cachedText("ann lee")) +
                                 formulaCell("of:=LEN([.C1])", cachedNumber("7")));
    const std::string other = row(formulaCell("of:=[$Data.A1]&\"!\"", cachedText("ann!")));
    const auto book = open(OdsBuilder().table("Data", data).table("Other", other));
    Worksheet& sheet = *book->worksheetNamed("Data");
    // The cached results stand until something they read changes.
    EXPECT_EQ(sheet.text({1, 3}), "ann lee");

    std::vector<std::string> seen;
    sheet.forEachNonEmptyCell({1, 1, 1, 4}, [&](CellRef cell, std::string_view text) {
        seen.emplace_back(text);
        return cell.column <= 2 ? std::optional<std::string>(cell.column == 1 ? "266" : "533")
                                : std::nullopt;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"ann", "lee", "266 533", "7"}));
    EXPECT_EQ(book->worksheetNamed("Other")->text({1, 1}), "266!");
    sheet.setValue({1, 2}, "x");
    EXPECT_EQ(sheet.text({1, 3}), "266 x");
    EXPECT_EQ(sheet.text({1, 4}), "5");
}

TEST_F(OdsCalculation, SavedFormulasStoreTheirFreshResults)
{
    const std::string dateStyle =
        "<number:date-style style:name=\"d\"><number:year number:style=\"long\"/>"
        "<number:text>-</number:text><number:month number:style=\"long\"/>"
        "<number:text>-</number:text><number:day number:style=\"long\"/></number:date-style>"
        "<style:style style:name=\"date\" style:family=\"table-cell\" "
        "style:parent-style-name=\"Default\" style:data-style-name=\"d\"/>";
    const std::string data =
        row(textCell("abc") + valueCell("float", "21", "21") +
            formulaCell("of:=[.A1]&\"-\"&[.B1]", cachedText("abc-21")) +
            formulaCell("of:=[.B1]*2", cachedNumber("42")) +
            formulaCell("of:=[.B1]>30", " office:value-type=\"boolean\" "
                                        "office:boolean-value=\"false\"><text:p>FALSE</text:p>") +
            formulaCell("of:=DATE(2024;1;[.B1])",
                        " office:value-type=\"date\" office:date-value=\"2024-01-21\">"
                        "<text:p>2024-01-21</text:p>",
                        " table:style-name=\"date\"") +
            formulaCell("of:=LEN([.C2])", cachedNumber("3")));
    const auto book = open(OdsBuilder().automaticStyles(dateStyle).table(
        "Data", data + row(textCell("") + textCell("") + textCell("xyz"))));
    Worksheet& sheet = book->activeSheet();
    sheet.setValue({1, 1}, "222");
    sheet.setValue({1, 2}, "31");
    book->saveAs(m_out);
    const std::string content = unzip(m_out).at("content.xml");

    EXPECT_THAT(content, HasSubstr("table:formula=\"of:=[.A1]&amp;&quot;-&quot;&amp;[.B1]\" "
                                   "office:value-type=\"string\" office:string-value=\"222-31\">"
                                   "<text:p>222-31</text:p>"));
    EXPECT_THAT(content, HasSubstr("table:formula=\"of:=[.B1]*2\" office:value-type=\"float\" "
                                   "office:value=\"62\"><text:p>62</text:p>"));
    EXPECT_THAT(content, HasSubstr("office:value-type=\"boolean\" office:boolean-value=\"true\">"
                                   "<text:p>TRUE</text:p>"));
    EXPECT_THAT(content, HasSubstr("office:value-type=\"date\" office:date-value=\"2024-01-31\">"
                                   "<text:p>2024-01-31</text:p>"));
    // A formula whose precedents stayed keeps its cached result as stored.
    EXPECT_THAT(content, HasSubstr("table:formula=\"of:=LEN([.C2])\" office:value-type=\"float\" "
                                   "office:value=\"3\"><text:p>3</text:p>"));
    EXPECT_THAT(content, Not(HasSubstr("abc-21")));

    const auto again = Workbook::open(m_out);
    Worksheet& saved = again->activeSheet();
    EXPECT_EQ(saved.text({1, 3}), "222-31");
    EXPECT_EQ(saved.text({1, 4}), "62");
    EXPECT_EQ(saved.text({1, 6}), "2024-01-31");
}

TEST_F(OdsCalculation, WhatCannotBeCalculatedKeepsItsCachedResultOrFailsNamingTheCell)
{
    const std::string data =
        row(valueCell("float", "1", "1") +
            // A function the engine does not know, another document, both cached.
            formulaCell("of:=ORG.OPENOFFICE.WEEKS([.A1];9)", cachedNumber("7")) +
            formulaCell("of:=['file:///tmp/other.ods'#$Sheet1.A1]", cachedNumber("8")) +
            formulaCell("of:=[.A1]+1", cachedNumber("99")) +
            // The unknown function without a result.
            formulaCell("of:=ORG.OPENOFFICE.WEEKS([.A1];9)")) +
        // A cell repeated: each of its cells keeps the cached result.
        row(textCell("") + formulaCell("of:=ORG.OPENOFFICE.WEEKS(1;9)", cachedNumber("6"),
                                       " table:number-columns-repeated=\"2\""));
    const auto book = open(OdsBuilder().table("Data", data));
    Worksheet& sheet = book->activeSheet();
    EXPECT_EQ(sheet.text({1, 2}), "7");
    EXPECT_EQ(sheet.text({1, 3}), "8");
    EXPECT_EQ(sheet.text({1, 4}), "99"); // the cached result stands while nothing changed
    EXPECT_EQ(sheet.text({2, 2}), "6");
    EXPECT_EQ(sheet.text({2, 3}), "6");
    try {
        sheet.text({1, 5});
        FAIL() << "no error for a formula that cannot be calculated";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::CannotCalculate);
        EXPECT_EQ(error.file(), m_in.string());
        EXPECT_EQ(error.part(), "content.xml");
    }

    // A written precedent: the formula that cannot be calculated loses its
    // cached result in the saved file, for applications to calculate.
    sheet.setValue({1, 1}, "2");
    EXPECT_EQ(sheet.text({1, 4}), "3");
    book->saveAs(m_out);
    const std::string content = unzip(m_out).at("content.xml");
    EXPECT_THAT(content, HasSubstr("table:formula=\"of:=ORG.OPENOFFICE.WEEKS([.A1];9)\">"));

    // Calculating everything trusts no cached result and falls back on none.
    const auto fresh = Workbook::open(m_in);
    fresh->recalculateEverything();
    EXPECT_EQ(fresh->activeSheet().text({1, 4}), "2");
    EXPECT_THROW(fresh->activeSheet().text({1, 2}), SpreadsheetError);
    EXPECT_THROW(fresh->activeSheet().text({2, 3}), SpreadsheetError);
}

} // namespace

// Workbooks made by other programs: each one converts with every cell in
// scope, the converted cells read back as written, every part the
// conversion does not need keeps its stored bytes, and the result passes the
// validator and loads in openpyxl.

#include "ExternalChecks.h"
#include "TempDir.h"
#include "TestPackage.h"
#include "convert/Keypad.h"
#include "spreadsheet/xlsx/XlsxWorkbook.h"
#include "spreadsheet/xlsx/ZipReader.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RenderedCells.h"

#include <gtest/gtest.h>

#include <set>

using namespace phonalyx::spreadsheet;

namespace {

struct Written {
    std::string sheet;
    CellRef cell;
    std::string value;
};

// The parts a full conversion may rewrite (shared strings no cell uses any more
// are emptied); everything else must stay as stored.
bool mayChange(const std::string& name)
{
    return name.starts_with("xl/worksheets/sheet") || name == "xl/workbook.xml" ||
           name == "xl/sharedStrings.xml" || name == "xl/calcChain.xml" ||
           name == "xl/_rels/workbook.xml.rels" || name == "[Content_Types].xml" ||
           name.starts_with("xl/tables/");
}

// Where LibreOffice's rendering differs from what the application shows;
// each with the reason.
bool knownDifference(const std::string& file, const std::string& sheet, const std::string& cell,
                     const std::string& ours, const std::string& libreOffice)
{
    // LibreOffice builds pivot tables afresh, with its own labels and formats.
    if (file == "WithChartSheet.xlsx" && sheet != "Sheet1")
        return true;
    // LibreOffice calculates structured references to this table as errors
    // (Err:50x); the application's cached results stand.
    if (file == "StructuredReferences.xlsx" && libreOffice.starts_with("Err:"))
        return true;
    // LibreOffice's TYPE of a formula cell is 8; the application gives the
    // type of its value.
    if (file == "ErrorTypes.xlsx" && libreOffice == "8")
        return true;
    // LibreOffice keeps the _x000D_ escapes of a cached text; the application
    // reads them as carriage returns.
    if (libreOffice.find("_x000D_") != std::string::npos)
        return true;
    // A user-defined function (Comment) LibreOffice does not know.
    if (file == "comments_stress_test.xlsx" && libreOffice == "#NAME?" && ours.empty())
        return true;
    // LibreOffice shows Arabic-Indic digits on a right-to-left sheet; the
    // General format shows ASCII digits.
    if (file == "right-to-left.xlsx" && ours == "123")
        return true;
    // Formulas on TODAY(): LibreOffice formats the ones that read a date as
    // dates, where the cells' own General format shows the serial number.
    if (file == "threaded_comments_none.xlsx" && (cell == "C2" || cell == "C4"))
        return true;
    // A nine-digit fraction LibreOffice leaves as a decimal.
    if (file == "threaded_comments_none.xlsx" && cell == "F8")
        return ours == " 480894/3901729  ";
    return phonalyx::test::sameGeneralNumber(ours, libreOffice);
}

} // namespace

TEST(XlsxRealWorkbooks, ShowWhatLibreOfficeRendered)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(fixtures);
    int compared = 0;
    for (const auto& item : std::filesystem::directory_iterator(fixtures)) {
        const auto name = item.path().filename().string();
        const auto folder = fixtures / "rendered" / name;
        if ((item.path().extension() != ".xlsx" && item.path().extension() != ".xlsm") ||
            !std::filesystem::exists(folder))
            continue;
        SCOPED_TRACE(name);
        const auto book = Workbook::open(item.path());
        for (Worksheet* sheet : book->worksheets()) {
            const auto csv = folder / (sheet->name() + ".csv");
            if (!std::filesystem::exists(csv))
                continue;
            for (const auto& d : phonalyx::test::differences(
                     phonalyx::test::shownCells(*sheet),
                     phonalyx::test::csvCells(phonalyx::test::readBytes(csv)), compared))
                if (!knownDifference(name, sheet->name(), d.cell, d.ours, d.theirs))
                    ADD_FAILURE() << sheet->name() << "!" << d.cell << " shows \"" << d.ours
                                  << "\", LibreOffice \"" << d.theirs << "\"";
        }
    }
    EXPECT_GT(compared, 1000) << "the rendered sheets were not found";
}

TEST(XlsxRealWorkbooks, ConvertKeepingEverythingElse)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(fixtures);
    phonalyx::test::TempDir dir;
    int converted = 0;
    for (const auto& item : std::filesystem::directory_iterator(fixtures)) {
        const auto path = item.path();
        const auto ext = path.extension().string();
        if (ext != ".xlsx" && ext != ".xlsm")
            continue;
        SCOPED_TRACE(path.filename().string());
        const auto out = dir / path.filename().string();
        std::vector<Written> written;
        {
            const auto book = openXlsxWorkbook(path);
            for (auto* sheet : book->worksheets()) {
                sheet->forEachNonEmptyCell(
                    sheet->usedRect(), [&](CellRef cell, std::string_view text) {
                        std::string digits = phonalyx::LettersToKeypadDigits(text);
                        written.push_back({sheet->name(), cell, digits});
                        return digits;
                    });
            }
            book->saveAs(out);
        }
        ++converted;

        const auto again = openXlsxWorkbook(out);
        for (const auto& w : written) {
            // A renamed table header shows its new column name instead; a
            // format that pads its text section (accounting's _(@_)) shows
            // blanks around the value.
            std::string text = again->worksheetNamed(w.sheet)->text(w.cell);
            const auto first = text.find_first_not_of(' ');
            text = first == std::string::npos
                       ? std::string()
                       : text.substr(first, text.find_last_not_of(' ') - first + 1);
            if (text != w.value) {
                EXPECT_TRUE(text.starts_with("Column") || text.starts_with(w.value))
                    << w.sheet << "!" << toA1(w.cell) << " reads " << text << ", wrote " << w.value;
            }
        }

        const xlsx::ZipReader before(path);
        const xlsx::ZipReader after(out);
        for (const auto& entry : before.entries()) {
            if (mayChange(entry.name))
                continue;
            const auto* copy = after.find(entry.name);
            ASSERT_NE(copy, nullptr) << entry.name;
            EXPECT_EQ(after.storedData(*copy), before.storedData(entry)) << entry.name;
        }

        if (const auto check = phonalyx::test::validateAgainst(path, out)) {
            EXPECT_EQ(check->status, 0) << check->output;
        }
        if (const auto check = phonalyx::test::loadWithOpenpyxl(out);
            check && path.filename() != "SampleSS.strict.xlsx") {
            // openpyxl cannot read strict packages at all, converted or not.
            EXPECT_EQ(check->status, 0) << check->output;
        }
    }
    EXPECT_GT(converted, 0);
}

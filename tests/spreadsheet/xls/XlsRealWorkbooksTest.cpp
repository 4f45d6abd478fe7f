// Legacy workbooks made by Excel and other programs: each shows what
// LibreOffice shows (but for the listed known differences), converts with
// every cell in scope or is refused with the right kind, keeps every stream
// but the Workbook stream as it was, and its output loads in xlrd,
// LibreOffice and Gnumeric with the converted cells holding their digits.

#include "StreamChecks.h"
#include "convert/Keypad.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/xls/CompoundFile.h"
#include "tests/spreadsheet/xlsx/ExternalChecks.h"
#include "tests/spreadsheet/xlsx/TempDir.h"
#include "tests/spreadsheet/xlsx/TestPackage.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RenderedCells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace phonalyx::spreadsheet;

namespace {

// Files that are refused, and why.
std::optional<SpreadsheetError::Kind> expectedRefusal(const std::string& name)
{
    if (name == "password_2002_128_strong.xls")
        return SpreadsheetError::Kind::Encrypted;
    if (name == "sheet_visibility5.xls") // Excel 5.0/95
        return SpreadsheetError::Kind::UnsupportedFormat;
    return std::nullopt;
}

// A format that pads its text section (accounting's _(@_)) shows blanks
// around a written value.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Where LibreOffice's rendering is known to differ from what Excel stored;
// each with the reason.
bool knownDifference(const std::string& file, const std::string& sheet, const std::string& ours,
                     const std::string& libreOffice)
{
    // LibreOffice recalculates shared formulas on load: a cached empty text
    // shows as two spaces of a padded format, or as its own #VALUE!.
    if (ours.empty() && (libreOffice == "  " || libreOffice == "#VALUE!"))
        return true;
    if (file == "comments_stress_test.xls" && sheet == "Sheet3" && libreOffice == "#VALUE!")
        return true;
    // TODAY() recalculated on the rendering day.
    if (file == "29982.xls" && sheet == "Plan1")
        return true;
    // -4.5e-13 left by a recalculation: Excel shows the negative section,
    // LibreOffice rounds to zero first.
    if (ours == " (0.00)" || ours == " 0.00 ")
        return libreOffice == " -   ";
    // 102.305 rounds up at 15 significant digits as Excel displays it.
    if (ours == "$102.31 " && libreOffice == "$102.30 ")
        return true;
    // A text formula LibreOffice recalculates: TEXT(4%, ...) gives "4." in Excel.
    if (file == "15228.xls" && sheet == "IntDiscAdjExp" && ours.ends_with("4.%"))
        return true;
    return phonalyx::test::sameGeneralNumber(ours, libreOffice);
}

} // namespace

TEST(XlsRealWorkbooks, ShowWhatLibreOfficeShows)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(fixtures);
    const auto rendered = fixtures / "rendered";
    for (const auto& path : phonalyx::test::filesWithExtension(fixtures, {".xls"})) {
        const std::string name = path.filename().string();
        if (expectedRefusal(name) || !std::filesystem::exists(rendered / name))
            continue;
        SCOPED_TRACE(name);
        const auto book = Workbook::open(path);
        for (Worksheet* sheet : book->worksheets()) {
            const auto csv = rendered / name / (sheet->name() + ".csv");
            ASSERT_TRUE(std::filesystem::exists(csv)) << sheet->name();
            int compared = 0;
            for (const auto& d : phonalyx::test::differences(
                     phonalyx::test::shownCells(*sheet),
                     phonalyx::test::csvCells(phonalyx::test::readBytes(csv)), compared))
                if (!knownDifference(name, sheet->name(), d.ours, d.theirs))
                    ADD_FAILURE() << sheet->name() << "!" << d.cell << " shows '" << d.ours
                                  << "', LibreOffice '" << d.theirs << "'";
        }
    }
}

TEST(XlsRealWorkbooks, ConvertKeepingEverythingElse)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(fixtures);
    phonalyx::test::TempDir dir;
    struct Written {
        std::string sheet;
        CellRef cell;
        std::string text;
    };
    std::map<std::string, std::vector<Written>> writtenByFile;
    std::vector<std::filesystem::path> outputs;
    for (const auto& path : phonalyx::test::filesWithExtension(fixtures, {".xls"})) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        std::unique_ptr<Workbook> book;
        try {
            book = Workbook::open(path);
        } catch (const SpreadsheetError& e) {
            ASSERT_TRUE(expectedRefusal(name).has_value()) << e.what();
            EXPECT_EQ(e.kind(), *expectedRefusal(name)) << e.what();
            EXPECT_EQ(e.file(), path.string());
            continue;
        }
        ASSERT_FALSE(expectedRefusal(name).has_value());

        std::vector<Written> written, kept;
        for (Worksheet* sheet : book->worksheets()) {
            std::vector<std::pair<CellRef, std::string>> cells;
            sheet->forEachNonEmptyCell(sheet->usedRect(), [&](CellRef cell, std::string_view text) {
                cells.emplace_back(cell, std::string(text));
                return std::nullopt;
            });
            for (const auto& [cell, text] : cells) {
                const std::string digits = phonalyx::LettersToKeypadDigits(text);
                try {
                    sheet->setValue(cell, digits);
                    written.push_back({sheet->name(), cell, digits});
                } catch (const SpreadsheetError& e) {
                    ASSERT_EQ(e.kind(), SpreadsheetError::Kind::ProtectedCell) << e.what();
                    kept.push_back({sheet->name(), cell, text});
                }
            }
        }
        const auto out = dir / name;
        book->saveAs(out);
        outputs.push_back(out);

        const auto again = Workbook::open(out);
        for (const auto& w : written) {
            EXPECT_EQ(trimmed(again->worksheetNamed(w.sheet)->text(w.cell)), w.text)
                << w.sheet << "!" << toA1(w.cell);
        }
        for (const auto& k : kept)
            EXPECT_EQ(again->worksheetNamed(k.sheet)->text(k.cell), k.text)
                << k.sheet << "!" << toA1(k.cell);

        const auto before = xls::CompoundFile::read(path);
        const auto after = xls::CompoundFile::read(out);
        ASSERT_EQ(before.entries().size(), after.entries().size());
        for (std::size_t i = 0; i < before.entries().size(); ++i) {
            const auto& b = before.entries()[i];
            const auto& a = after.entries()[i];
            if (!b.reachable)
                continue;
            EXPECT_EQ(a.name, b.name);
            // Name, type, tree, CLSID, state and times: all but the chain and size.
            EXPECT_TRUE(std::equal(a.raw.begin(), a.raw.begin() + 0x74, b.raw.begin()))
                << "directory entry of " << b.name;
            if (b.type == xls::CompoundFile::EntryType::Stream && b.name != "Workbook") {
                EXPECT_TRUE(a.content == b.content) << "stream " << b.name;
            }
        }
        EXPECT_EQ(phonalyx::test::biff::checkWorkbookStream(after.rootStream("Workbook")->content),
                  std::vector<std::string>{});

        if (const auto xlrd = phonalyx::test::loadWithXlrd(out)) {
            EXPECT_EQ(xlrd->status, 0) << xlrd->output;
            std::set<std::string> texts;
            std::istringstream lines(xlrd->output);
            for (std::string line; std::getline(lines, line);)
                texts.insert(line);
            for (const auto& w : written) {
                const std::string line = w.sheet + "\t" + std::to_string(w.cell.row - 1) + "\t" +
                                         std::to_string(w.cell.column - 1) + "\t" + w.text;
                if (!w.text.empty()) {
                    EXPECT_TRUE(texts.contains(line)) << "xlrd: " << w.sheet << "!" << toA1(w.cell);
                }
            }
        }
        if (const auto gnumeric = phonalyx::test::loadWithGnumeric(out, dir / (name + ".csv"))) {
            EXPECT_EQ(gnumeric->status, 0) << gnumeric->output;
        }
        writtenByFile[name] = std::move(written);
    }

    const auto csvDir = dir / "libreoffice";
    std::filesystem::create_directories(csvDir);
    const auto libreOffice = phonalyx::test::convertWithLibreOffice(outputs, csvDir);
    if (!libreOffice)
        GTEST_SKIP() << "LibreOffice (soffice) not found; its check of the outputs skipped";
    std::map<std::string, phonalyx::test::CellTexts> sheetsRead;
    for (const auto& [name, written] : writtenByFile) {
        const std::string base = std::filesystem::path(name).stem().string();
        for (const auto& w : written) {
            const auto csv = csvDir / (base + "-" + w.sheet + ".csv");
            ASSERT_TRUE(std::filesystem::exists(csv)) << "LibreOffice did not load " << name;
            auto& cells = sheetsRead[csv.string()];
            if (cells.empty())
                cells = phonalyx::test::csvCells(phonalyx::test::readBytes(csv));
            const auto shown = cells.find(toA1(w.cell));
            EXPECT_EQ(trimmed(shown == cells.end() ? "" : shown->second), w.text)
                << "LibreOffice: " << name << " " << w.sheet << "!" << toA1(w.cell);
        }
    }
}

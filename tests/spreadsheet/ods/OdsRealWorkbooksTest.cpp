// OpenDocument spreadsheets written by other programs: every cell shows what
// LibreOffice rendered, a value's style shows what its writer stored, each
// workbook converts with every other entry kept byte for byte, and
// LibreOffice and Gnumeric load the results and show the digits.

#include "convert/Keypad.h"
#include "spreadsheet/ods/CellContent.h"
#include "spreadsheet/ods/OdsWorkbook.h"
#include "tests/spreadsheet/xlsx/TempDir.h"
#include "tests/spreadsheet/xlsx/TestPackage.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RenderedCells.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

using namespace phonalyx::spreadsheet;
using phonalyx::test::readBytes;

namespace {

struct Agreement {
    int cells = 0;
    int equal = 0;
};

// Every sheet of every output, as `tool` shows it: sheet name -> cells.
using Rendering = std::map<std::string, std::map<std::string, std::string>>;

// Hands the whole string to the shell through std::system and returns its raw status, so a command
// counts as succeeding only when that status is 0.
int run(const std::string& command)
{
    return std::system(command.c_str());
}

// `command -v` exits with 0 only when the shell can find the name, and its output is discarded. As
// a result this reports whether the tool is on the PATH without running it.
bool haveTool(const char* name)
{
    return run(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

} // namespace

TEST(OdsRealWorkbooks, ShowWhatLibreOfficeRendered)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(fixtures);
    Agreement total;
    for (const auto& path : phonalyx::test::filesWithExtension(fixtures, {".ods", ".ots"})) {
        SCOPED_TRACE(path.filename().string());
        const auto book = Workbook::open(path);
        // Counts the printed differences per workbook, so each file prints at most five while
        // every mismatch is still counted.
        int shown = 0;
        for (auto* sheet : book->worksheets()) {
            const auto csv = fixtures / "rendered" / path.filename() / (sheet->name() + ".csv");
            if (!std::filesystem::exists(csv))
                continue;
            // `differences` fills this with the number of cells it compared, which becomes the
            // denominator of the tally.
            int compared = 0;
            const auto different =
                phonalyx::test::differences(phonalyx::test::shownCells(*sheet),
                                            phonalyx::test::csvCells(readBytes(csv)), compared);
            total.cells += compared;
            // Cells that matched are those compared minus those reported different. For example,
            // 200 compared with 3 differences adds 197.
            total.equal += compared - static_cast<int>(different.size());
            for (const auto& d : different)
                if (shown++ < 5)
                    std::cout << "  " << path.filename().string() << " " << sheet->name() << "!"
                              << d.cell << ": LibreOffice \"" << d.theirs << "\", here \"" << d.ours
                              << "\"\n";
        }
    }
    std::cout << "agreement with LibreOffice: " << total.equal << " of " << total.cells
              << " cells\n";
    // Known differences: General shows 11 characters where LibreOffice shows
    // up to 15 digits, and TODAY() is rendered on the day LibreOffice ran.
    EXPECT_GE(total.equal * 100, total.cells * 97);
}

// The OdsWorkbook reader calls the lambda for each shown cell, passing its element, its style and
// the text the reader rendered. The lambda checks that this rendered text equals the text stored
// in the file.
TEST(OdsRealWorkbooks, StylesShowWhatTheWriterStored)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(fixtures);
    Agreement total;
    for (const auto& path : phonalyx::test::filesWithExtension(fixtures, {".ods", ".ots"})) {
        SCOPED_TRACE(path.filename().string());
        int shown = 0;
        // Every shown cell with a data style, as the reader meets it.
        const ods::OdsWorkbook book(path, [&](std::string_view element, const ods::CellStyle& style,
                                              std::string_view rendered) {
            // Unstyled cells are left out of both counts, so the percentage covers only cells
            // whose data style changed how they are shown.
            if (!style.format)
                return; // no style: shown as stored by definition
            const std::string stored = ods::storedText(element);
            ++total.cells;
            if (stored == rendered)
                ++total.equal;
            else if (shown++ < 5)
                std::cout << "  " << path.filename().string() << " style " << style.format->code()
                          << ": stored \"" << stored << "\", rendered \"" << rendered << "\"\n";
        });
    }
    std::cout << "styled cells rendered as stored: " << total.equal << " of " << total.cells
              << "\n";
    EXPECT_GE(total.equal * 100, total.cells * 97);
}

// Converts the active sheet of every fixture to keypad digits and saves it. The test then checks
// that other sheets and every zip entry except content.xml are unchanged. Finally LibreOffice and
// Gnumeric, where installed, must show the digits.
TEST(OdsRealWorkbooks, ConvertKeepingEverythingElse)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(fixtures);
    phonalyx::test::TempDir dir;
    // Per output: the active sheet's digits by cell.
    std::map<std::filesystem::path, std::pair<std::string, std::map<std::string, std::string>>>
        outputs;
    for (const auto& path : phonalyx::test::filesWithExtension(fixtures, {".ods", ".ots"})) {
        SCOPED_TRACE(path.filename().string());
        const auto out = dir / path.filename().string();
        // Holds the shown text of every sheet before conversion, keyed by sheet name. Other sheets
        // of the saved file are compared against it.
        std::map<std::string, std::map<std::string, std::string>> before;
        std::map<std::string, std::string> written;
        std::string active;
        {
            const auto book = Workbook::open(path);
            for (auto* sheet : book->worksheets())
                before[sheet->name()] = phonalyx::test::shownCells(*sheet);
            Worksheet& sheet = book->activeSheet();
            active = sheet.name();
            // The returned digits become the cell's new text. Cells whose digits are empty are
            // recorded too and are filtered out below.
            sheet.forEachNonEmptyCell(sheet.usedRect(), [&](CellRef cell, std::string_view text) {
                std::string digits = phonalyx::LettersToKeypadDigits(text);
                written[toA1(cell)] = digits;
                return digits;
            });
            book->saveAs(out);
        }
        const auto again = Workbook::open(out);
        for (auto* sheet : again->worksheets()) {
            if (sheet->name() != active) {
                EXPECT_EQ(phonalyx::test::shownCells(*sheet), before[sheet->name()])
                    << sheet->name();
                continue;
            }
            std::map<std::string, std::string> expected;
            // A cell written with empty digits shows nothing, and shownCells would not list it, so
            // it is left out of the expectation.
            for (const auto& [cell, digits] : written)
                if (!digits.empty())
                    expected[cell] = digits;
            EXPECT_EQ(phonalyx::test::shownCells(*sheet), expected);
        }
        // The entry count must match, and every entry except content.xml must be identical byte
        // for byte.
        const auto in = phonalyx::test::unzip(path);
        const auto saved = phonalyx::test::unzip(out);
        EXPECT_EQ(in.size(), saved.size());
        for (const auto& [name, content] : in) {
            if (name != "content.xml") {
                EXPECT_EQ(saved.at(name), content) << name;
            }
        }
        // A zip local file header is 30 bytes before the name, so this checks that the first entry
        // is named mimetype.
        EXPECT_EQ(readBytes(out).substr(30, 8), "mimetype");
        outputs[out] = {active, written};
    }

    // LibreOffice and Gnumeric load every output and show the digits.
    struct Tool {
        const char* name;
        std::string command; // %o = output folder, %f = files
    };
    // LibreOffice runs with a fresh profile inside the temporary folder instead of the user's own.
    const std::string profile = (dir / "lo-profile").string();
    // ssconvert's command stays empty because it is built per output below, one call per file.
    const Tool tools[] = {
        {"soffice", "soffice --headless --norestore -env:UserInstallation=file://" + profile +
                        " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,"
                        "true,true,false,false,-1' --outdir %o %f >/dev/null 2>&1"},
        {"ssconvert", ""},
    };
    for (const auto& tool : tools) {
        if (!haveTool(tool.name)) {
            std::cout << tool.name << " not installed; its check is skipped\n";
            continue;
        }
        const auto folder = dir / tool.name;
        std::filesystem::create_directories(folder);
        // LibreOffice converts every output in one call. Only the first %o and the first %f are
        // replaced.
        if (std::string(tool.name) == "soffice") {
            std::string files;
            for (const auto& [out, expected] : outputs)
                files += " '" + out.string() + "'";
            std::string command = tool.command;
            command.replace(command.find("%o"), 2, "'" + folder.string() + "'");
            command.replace(command.find("%f"), 2, files);
            run(command);
        }
        for (const auto& [out, expected] : outputs) {
            SCOPED_TRACE(std::string(tool.name) + " " + out.filename().string());
            const std::string base = out.stem().string();
            std::filesystem::path csv;
            if (std::string(tool.name) == "soffice") {
                // The expected name joins the output's stem and the active sheet's name. For
                // example, book.ods with active sheet Data gives book-Data.csv.
                csv = folder / (base + "-" + expected.first + ".csv");
            } else {
                // Gnumeric writes one file per sheet, numbered from 0.
                const auto pattern = folder / (base + ".%n.csv");
                run("ssconvert -S '" + out.string() + "' '" + pattern.string() +
                    "' >/dev/null 2>&1");
                const auto book = Workbook::open(out);
                const auto sheets = book->worksheets();
                for (std::size_t i = 0; i < sheets.size(); ++i)
                    if (sheets[i]->name() == expected.first)
                        csv = folder / (base + "." + std::to_string(i) + ".csv");
            }
            // An ASSERT ends the whole test, so the remaining outputs and tools go unchecked.
            ASSERT_TRUE(std::filesystem::exists(csv)) << csv << " was not written";
            const auto shown = phonalyx::test::csvCells(readBytes(csv));
            if (std::string(tool.name) == "soffice") {
                int wrong = 0;
                // A cell missing from the CSV counts as empty text. Only the first five mismatches
                // are reported, but any one of them fails the test.
                for (const auto& [cell, digits] : expected.second) {
                    const auto it = shown.find(cell);
                    const std::string got = it == shown.end() ? "" : it->second;
                    if (got != digits && wrong++ < 5)
                        ADD_FAILURE()
                            << cell << " shows \"" << got << "\", wrote \"" << digits << "\"";
                }
            } else {
                // Gnumeric's export leaves out leading empty rows and the
                // contents of merged-over cells: every text it shows must be
                // one that was written.
                std::multiset<std::string> written;
                for (const auto& [cell, digits] : expected.second)
                    if (!digits.empty())
                        written.insert(digits);
                // Written texts that Gnumeric does not show are never failed; only shown texts
                // that were not written are.
                for (const auto& [cell, text] : shown) {
                    const auto it = written.find(text);
                    EXPECT_TRUE(it != written.end()) << cell << " shows \"" << text << "\"";
                    if (it != written.end())
                        written.erase(it);
                }
            }
        }
    }
}

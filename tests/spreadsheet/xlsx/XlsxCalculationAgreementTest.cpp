// Every workbook the spreadsheet application saved is a test of the formula
// engine: its stored results are the application's answers. Each formula of
// the application-made real workbooks is calculated afresh and its text
// compared with the stored result's text, function by function.

#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/formula/Tokenizer.h"
#include "spreadsheet/xlsx/OoxmlWorksheet.h"
#include "spreadsheet/xlsx/XlsxWorkbook.h"
#include "spreadsheet/xlsx/ZipReader.h"
#include "tests/support/CalculationTally.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

using namespace phonalyx::spreadsheet;

namespace {

// Made by the spreadsheet application itself, as docProps/app.xml says.
bool madeByTheApplication(const std::filesystem::path& path)
{
    try {
        xlsx::ZipReader zip(path);
        const auto* entry = zip.find("docProps/app.xml");
        return entry && zip.read(*entry).find("<Application>Microsoft") != std::string::npos;
    } catch (const std::exception&) {
        return false;
    }
}

// Volatile functions change at every calculation; a user-defined function
// (COMMENT of the comment workbook is a macro) is no function of the
// application. Neither has an answer to agree with.
bool leftOut(const std::set<std::string>& functions)
{
    return phonalyx::test::callsVolatileFunction(functions) || functions.count("COMMENT") != 0;
}

// Whether a cell's formula is left out or reads, through cells of its sheet,
// one that is.
bool dependsOnLeftOut(xlsx::OoxmlWorksheet& sheet, CellRef cell, int depth = 0)
{
    const std::string text = sheet.formulaAt(cell);
    if (text.empty() || depth > 20)
        return false;
    if (leftOut(phonalyx::test::functionsOf(text)))
        return true;
    for (const auto& t : formula::tokenize(text)) {
        if (t.kind != formula::Token::Kind::Reference || t.prefixEnd != t.begin)
            continue;
        if (const auto ref = parseA1(t.body(text)); ref && dependsOnLeftOut(sheet, *ref, depth + 1))
            return true;
    }
    return false;
}

} // namespace

TEST(XlsxCalculationAgreement, RecalculatedFormulasShowWhatTheApplicationStored)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(dir);
    phonalyx::test::CalculationTally tally;
    std::vector<std::string> disagreements;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const auto& path = entry.path();
        const auto ext = path.extension().string();
        if ((ext != ".xlsx" && ext != ".xlsm") || !madeByTheApplication(path))
            continue;
        std::unique_ptr<Workbook> stored, fresh;
        try {
            stored = openXlsxWorkbook(path);
            fresh = openXlsxWorkbook(path);
        } catch (const SpreadsheetError&) {
            continue; // refused files are other tests' business
        }
        fresh->recalculateEverything();
        const auto storedSheets = stored->worksheets();
        const auto freshSheets = fresh->worksheets();
        for (std::size_t s = 0; s < storedSheets.size(); ++s) {
            auto* sheet = dynamic_cast<xlsx::OoxmlWorksheet*>(storedSheets[s]);
            const CellRect used = sheet->usedRect();
            for (std::int32_t r = used.firstRow; r <= used.lastRow; ++r)
                for (std::int32_t c = used.firstColumn; c <= used.lastColumn; ++c) {
                    const std::string text = sheet->formulaAt({r, c});
                    if (text.empty())
                        continue;
                    const auto functions = phonalyx::test::functionsOf(text);
                    if (dependsOnLeftOut(*sheet, {r, c}))
                        continue;
                    std::string expected;
                    try {
                        expected = sheet->text({r, c});
                    } catch (const SpreadsheetError&) {
                        continue; // no stored result to compare with
                    }
                    std::string actual;
                    try {
                        actual = freshSheets[s]->text({r, c});
                    } catch (const SpreadsheetError& error) {
                        actual = "(" + error.detail() + ")";
                    }
                    const bool agreed = actual == expected;
                    tally.add(functions, agreed);
                    if (!agreed)
                        disagreements.push_back(path.filename().string() + " " + sheet->name() +
                                                "!" + toA1(CellRef{r, c}) + " =" + text +
                                                ": stored \"" + expected + "\", calculated \"" +
                                                actual + "\"");
                }
        }
    }
    if (tally.total().cells == 0)
        GTEST_SKIP() << "no application-made workbook with formulas among the real workbooks";
    std::cout << "Agreement per function (formula cells; volatile and user-defined functions left "
                 "out):\n";
    tally.print(std::cout);
    for (const auto& line : disagreements)
        std::cout << "  differs: " << line << "\n";
    EXPECT_GE(tally.total().agreed * 100, tally.total().cells * 99) << "agreement below 99%";
}

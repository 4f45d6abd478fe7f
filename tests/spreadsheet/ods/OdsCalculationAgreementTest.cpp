// The real OpenDocument spreadsheets check the calculation of their
// formulas: each one is calculated afresh and its text compared with the
// text of the result its writing application stored, function by function.

#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/formula/OpenFormula.h"
#include "spreadsheet/formula/Tokenizer.h"
#include "spreadsheet/ods/OdsWorkbook.h"
#include "tests/support/CalculationTally.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace phonalyx::spreadsheet;

TEST(OdsCalculationAgreement, RecalculatedFormulasShowWhatTheWriterStored)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(dir);
    phonalyx::test::CalculationTally tally;
    std::vector<std::string> disagreements;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const auto& path = entry.path();
        if (path.extension() != ".ods" || !entry.is_regular_file())
            continue;
        std::unique_ptr<ods::OdsWorkbook> stored, fresh;
        try {
            stored = std::make_unique<ods::OdsWorkbook>(path);
            fresh = std::make_unique<ods::OdsWorkbook>(path);
        } catch (const SpreadsheetError&) {
            continue; // refused files are other tests' business
        }
        fresh->recalculateEverything();
        const auto storedSheets = stored->worksheets();
        const auto freshSheets = fresh->worksheets();
        for (std::size_t s = 0; s < storedSheets.size(); ++s) {
            auto* sheet = static_cast<ods::OdsWorksheet*>(storedSheets[s]);
            for (const auto& cell : sheet->layout().formulas) {
                if (cell.resultType == ods::ResultType::None || cell.rows * cell.columns > 1)
                    continue; // no stored result, or one for several cells
                const std::string text(sheet->layout().formula(cell));
                const auto functions =
                    phonalyx::test::functionsOf(formula::translateOpenFormula(text).text);
                if (phonalyx::test::callsVolatileFunction(functions))
                    continue;
                const CellRef at{cell.row, cell.column};
                const std::string expected = sheet->text(at);
                std::string actual;
                try {
                    actual = freshSheets[s]->text(at);
                } catch (const SpreadsheetError& error) {
                    actual = "(" + error.detail() + ")";
                }
                const bool agreed = actual == expected;
                tally.add(functions, agreed);
                if (!agreed)
                    disagreements.push_back(path.filename().string() + " " + sheet->name() + "!" +
                                            toA1(at) + " " + text + ": stored \"" + expected +
                                            "\", calculated \"" + actual + "\"");
            }
        }
    }
    if (tally.total().cells == 0)
        GTEST_SKIP() << "no OpenDocument spreadsheet with formulas among the real workbooks";
    std::cout << "Agreement per function (formula cells; volatile functions left out):\n";
    tally.print(std::cout);
    for (const auto& line : disagreements)
        std::cout << "  differs: " << line << "\n";
    EXPECT_GE(tally.total().agreed * 100, tally.total().cells * 99) << "agreement below 99%";
}

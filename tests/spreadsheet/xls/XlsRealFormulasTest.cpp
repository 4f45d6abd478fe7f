// The formulas of legacy workbooks made by Excel, read back from their
// tokens: every one becomes text the formula engine parses.

#include "spreadsheet/core/AsciiCase.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/formula/Expression.h"
#include "spreadsheet/xls/BiffWorksheet.h"
#include "tests/support/CalculationTally.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>

using namespace phonalyx::spreadsheet;

TEST(XlsRealFormulas, EveryFormulaReadsBackAsTextTheEngineParses)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(fixtures);
    std::size_t formulas = 0, unreadable = 0;
    for (const auto& path : phonalyx::test::filesWithExtension(fixtures, {".xls"})) {
        SCOPED_TRACE(path.filename().string());
        std::unique_ptr<Workbook> book;
        try {
            book = Workbook::open(path);
        } catch (const SpreadsheetError& error) {
            // Encrypted and Excel 95 files are refused before any formula.
            EXPECT_TRUE(error.kind() == SpreadsheetError::Kind::Encrypted ||
                        error.kind() == SpreadsheetError::Kind::UnsupportedFormat)
                << error.what();
            continue;
        }
        std::vector<std::string> sheetNames;
        for (Worksheet* sheet : book->worksheets())
            sheetNames.push_back(asciiUppered(sheet->name()));
        const auto sheetIndex = [&](std::string_view name) {
            const auto it = std::find(sheetNames.begin(), sheetNames.end(), asciiUppered(name));
            return it == sheetNames.end() ? -1 : static_cast<int>(it - sheetNames.begin());
        };
        for (Worksheet* sheet : book->worksheets()) {
            auto* biff = dynamic_cast<xls::BiffWorksheet*>(sheet);
            ASSERT_NE(biff, nullptr);
            const CellRect used = sheet->usedRect();
            for (int row = used.firstRow; row <= used.lastRow; ++row)
                for (int column = used.firstColumn; column <= used.lastColumn; ++column) {
                    const CellRef at{row, column};
                    const auto formula = biff->storedFormula(at);
                    if (!formula)
                        continue;
                    ++formulas;
                    if (formula->text.empty()) {
                        ++unreadable;
                        EXPECT_FALSE(formula->unreadable.empty());
                        continue;
                    }
                    const auto program = formula::parseFormula(formula->text, at, sheetIndex);
                    EXPECT_EQ(program->unreadable, "")
                        << sheet->name() << "!" << toA1(at) << ": " << formula->text;
                }
        }
    }
    std::cout << formulas << " formulas read back, " << unreadable
              << " left to their cached results (data tables)\n";
}

// Excel's cached results are its answers: every formula calculated afresh
// shows what the cached result shows.
TEST(XlsRealFormulas, CalculatedResultsAgreeWithExcels)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(fixtures);
    phonalyx::test::CalculationTally tally;
    std::size_t volatileCells = 0, refused = 0;
    std::string differences;
    for (const auto& path : phonalyx::test::filesWithExtension(fixtures, {".xls"})) {
        std::unique_ptr<Workbook> cached, fresh;
        try {
            cached = Workbook::open(path);
            fresh = Workbook::open(path);
        } catch (const SpreadsheetError&) {
            continue;
        }
        fresh->recalculateEverything();
        const auto freshSheets = fresh->worksheets();
        const auto cachedSheets = cached->worksheets();
        for (std::size_t s = 0; s < cachedSheets.size(); ++s) {
            auto* biff = dynamic_cast<xls::BiffWorksheet*>(cachedSheets[s]);
            const CellRect used = biff->usedRect();
            for (int row = used.firstRow; row <= used.lastRow; ++row)
                for (int column = used.firstColumn; column <= used.lastColumn; ++column) {
                    const CellRef at{row, column};
                    const auto formula = biff->storedFormula(at);
                    if (!formula)
                        continue;
                    const auto functions = phonalyx::test::functionsOf(formula->text);
                    // Plan1 of 29982.xls totals formulas on TODAY(): its
                    // results follow the day they are calculated on.
                    const bool onToday =
                        path.filename() == "29982.xls" && cachedSheets[s]->name() == "Plan1";
                    if (onToday || functions.count("TODAY") || functions.count("NOW") ||
                        functions.count("RAND")) {
                        ++volatileCells;
                        continue;
                    }
                    std::string ours;
                    try {
                        ours = freshSheets[s]->text(at);
                    } catch (const SpreadsheetError& error) {
                        // External references and unknown functions cannot be calculated.
                        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::CannotCalculate);
                        ++refused;
                        continue;
                    }
                    const bool same = ours == cachedSheets[s]->text(at);
                    if (!same && differences.size() < 4000)
                        differences += "\n  " + path.filename().string() + " " +
                                       cachedSheets[s]->name() + "!" + toA1(at) + " =" +
                                       formula->text + ": ours '" + ours + "', Excel's '" +
                                       cachedSheets[s]->text(at) + "'";
                    tally.add(functions, same);
                }
        }
    }
    const auto& all = tally.total();
    std::cout << "Calculated " << all.cells << " formula cells: " << all.agreed << " agree with "
              << "Excel's cached results; " << volatileCells << " volatile left out, " << refused
              << " not calculable (external references, unknown functions)\n";
    tally.print(std::cout);
    ASSERT_GT(all.cells, 0);
    EXPECT_GE(static_cast<double>(all.agreed) / static_cast<double>(all.cells), 0.99)
        << "first differences:" << differences;
}

// The formulas of legacy workbooks made by Excel, read back from their
// tokens: every one becomes text the formula engine parses.

#include "spreadsheet/core/AsciiCase.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/formula/Expression.h"
#include "spreadsheet/xls/BiffWorksheet.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace phonalyx::spreadsheet;

namespace {

std::vector<std::filesystem::path> legacyWorkbooks(const std::filesystem::path& dir)
{
    std::vector<std::filesystem::path> out;
    for (const auto& item : std::filesystem::directory_iterator(dir))
        if (item.path().extension() == ".xls")
            out.push_back(item.path());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(XlsRealFormulas, EveryFormulaReadsBackAsTextTheEngineParses)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(fixtures);
    std::size_t formulas = 0, unreadable = 0;
    for (const auto& path : legacyWorkbooks(fixtures)) {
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

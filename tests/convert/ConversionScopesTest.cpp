#include "convert/ConversionScopes.h"

#include "spreadsheet/core/SpreadsheetError.h"

#include <gtest/gtest.h>
#include <map>

namespace phonalyx {
namespace {

using spreadsheet::CellRect;
using spreadsheet::CellRef;
using spreadsheet::kMaxColumns;
using spreadsheet::kMaxRows;

// A worksheet held in a map, that logs every write and refuses to write its
// locked cells, as a protected sheet does.
class FakeSheet final : public spreadsheet::Worksheet {
public:
    FakeSheet(spreadsheet::Workbook& book, std::string name, std::vector<std::string>& log)
        : m_book(book)
        , m_name(std::move(name))
        , m_log(log)
    {}

    void put(const std::string& a1, std::string text) { m_cells[key(a1)] = std::move(text); }
    void lock(const std::string& a1) { m_locked.push_back(*spreadsheet::parseA1(a1)); }
    std::string at(const std::string& a1) { return text(*spreadsheet::parseA1(a1)); }

    const std::string& name() const override { return m_name; }
    spreadsheet::Workbook& workbook() override { return m_book; }
    CellRect usedRect() override
    {
        if (m_cells.empty())
            return CellRect{};
        CellRect used{kMaxRows, kMaxColumns, 1, 1};
        for (const auto& [cell, text] : m_cells) {
            used.firstRow = std::min(used.firstRow, cell.first);
            used.firstColumn = std::min(used.firstColumn, cell.second);
            used.lastRow = std::max(used.lastRow, cell.first);
            used.lastColumn = std::max(used.lastColumn, cell.second);
        }
        return used;
    }
    std::string text(CellRef cell) override
    {
        const auto it = m_cells.find({cell.row, cell.column});
        return it == m_cells.end() ? std::string() : it->second;
    }
    void setValue(CellRef cell, std::string_view value) override
    {
        if (std::find(m_locked.begin(), m_locked.end(), cell) != m_locked.end())
            throw spreadsheet::SpreadsheetError(spreadsheet::SpreadsheetError::Kind::ProtectedCell,
                                                "book.xlsx", "The cell is locked.");
        m_log.push_back(m_name + "!" + spreadsheet::toA1(cell) + "=" + std::string(value));
        m_cells[{cell.row, cell.column}] = std::string(value);
    }
    void forEachNonEmptyCell(const CellRect& rect, const CellVisitor& visit) override
    {
        // Stored cells in row-major order, as the map keeps them.
        for (auto it = m_cells.begin(); it != m_cells.end(); ++it) {
            const CellRef cell{it->first.first, it->first.second};
            if (!rect.contains(cell) || it->second.empty())
                continue;
            if (auto written = visit(cell, it->second))
                setValue(cell, *written);
        }
    }

private:
    static std::pair<int, int> key(const std::string& a1)
    {
        const CellRef cell = *spreadsheet::parseA1(a1);
        return {cell.row, cell.column};
    }

    spreadsheet::Workbook& m_book;
    std::string m_name;
    std::vector<std::string>& m_log;
    std::map<std::pair<int, int>, std::string> m_cells;
    std::vector<CellRef> m_locked;
};

class FakeBook final : public spreadsheet::Workbook {
public:
    FakeSheet& add(const std::string& name)
    {
        m_sheets.push_back(std::make_unique<FakeSheet>(*this, name, writes));
        return *m_sheets.back();
    }
    void activate(std::size_t index) { m_active = index; }

    const std::filesystem::path& path() const override { return m_path; }
    std::vector<spreadsheet::Worksheet*> worksheets() override
    {
        std::vector<spreadsheet::Worksheet*> sheets;
        for (auto& sheet : m_sheets)
            sheets.push_back(sheet.get());
        return sheets;
    }
    spreadsheet::Worksheet& activeSheet() override { return *m_sheets.at(m_active); }
    void saveAs(const std::filesystem::path&) override {}

    std::vector<std::string> writes;

private:
    std::filesystem::path m_path = "book.xlsx";
    std::vector<std::unique_ptr<FakeSheet>> m_sheets;
    std::size_t m_active = 0;
};

// Three sheets; the second is active. Two's used range starts at C5.
void fill(FakeBook& book)
{
    FakeSheet& one = book.add("One");
    one.put("A1", "1-800-FLOWERS");
    one.put("B1", "12345");
    one.put("A2", "Aug-31");
    FakeSheet& two = book.add("Two");
    two.put("C5", "ab");
    two.put("D5", "");
    two.put("C6", "TRUE");
    two.put("E5", "#N/A");
    FakeSheet& three = book.add("Three");
    three.put("XFD1048576", "far");
    book.activate(1);
}

class ConversionScopes : public ::testing::Test {
protected:
    void SetUp() override { fill(book); }

    FakeSheet& sheet(std::size_t index)
    {
        return static_cast<FakeSheet&>(*book.worksheets()[index]);
    }

    FakeBook book;
};

TEST_F(ConversionScopes, EntireWorkbookConvertsEverySheetInOrder)
{
    std::vector<std::string> seen;
    ConvertWorkbook(book, [&](const ConvertedCell& cell) {
        seen.push_back(cell.sheet.name() + "!" + spreadsheet::toA1(cell.cell) + " " +
                       std::string(cell.text) + ">" + std::string(cell.digits));
    });
    EXPECT_EQ(book.writes,
              (std::vector<std::string>{"One!A1=3569377", "One!B1=", "One!A2=284", "Two!C5=22",
                                        "Two!E5=62", "Two!C6=8783", "Three!XFD1048576=327"}));
    EXPECT_EQ(seen.front(), "One!A1 1-800-FLOWERS>3569377");
    EXPECT_EQ(seen.size(), book.writes.size());
}

TEST_F(ConversionScopes, ActiveSheetConvertsThatSheetAlone)
{
    ConvertActiveSheet(book);
    EXPECT_EQ(book.writes, (std::vector<std::string>{"Two!C5=22", "Two!E5=62", "Two!C6=8783"}));
    EXPECT_EQ(sheet(0).at("A1"), "1-800-FLOWERS");
}

TEST_F(ConversionScopes, BlockConvertsItsCellsOnItsOwnSheet)
{
    struct Case {
        std::size_t sheet;
        CellRect rect;
        std::vector<std::string> writes;
    };
    const Case kCases[] = {
        {0, {1, 1, 1, 1}, {"One!A1=3569377"}},
        {0, {1, 1, 2, 2}, {"One!A1=3569377", "One!B1=", "One!A2=284"}},
        {0, {1, 2, 2, 2}, {"One!B1="}},
        {1, {1, 1, 4, 10}, {}},                                       // empty cells only
        {1, {1, 3, kMaxRows, 3}, {"Two!C5=22", "Two!C6=8783"}},       // a whole column
        {2, {1, 1, kMaxRows, kMaxColumns}, {"Three!XFD1048576=327"}}, // the whole sheet
    };
    for (const Case& c : kCases) {
        FakeBook fresh;
        fill(fresh);
        FakeBook unused; // the block carries its own sheet
        ConvertBlock(unused, spreadsheet::Range(*fresh.worksheets()[c.sheet], c.rect));
        EXPECT_EQ(fresh.writes, c.writes) << spreadsheet::toA1(c.rect);
    }
}

TEST_F(ConversionScopes, AnErrorStopsTheWalkAndKeepsEarlierCells)
{
    sheet(0).lock("A2");
    EXPECT_THROW(ConvertWorkbook(book), spreadsheet::SpreadsheetError);
    EXPECT_EQ(book.writes, (std::vector<std::string>{"One!A1=3569377", "One!B1="}));
    EXPECT_EQ(sheet(0).at("A2"), "Aug-31");
    EXPECT_EQ(sheet(1).at("C5"), "ab") << "later sheets are not visited";
}

TEST_F(ConversionScopes, EmptySheetWritesNothing)
{
    FakeBook empty;
    empty.add("Blank");
    ConvertWorkbook(empty);
    ConvertActiveSheet(empty);
    EXPECT_TRUE(empty.writes.empty());
}

// The application's window, answering the block prompt as the user would.
class PromptWindow final : public spreadsheet::ApplicationWindow {
public:
    enum class Answer { Block, Cancel, Fail };
    explicit PromptWindow(Answer answer, std::vector<std::string>& prompts)
        : m_answer(answer)
        , m_prompts(prompts)
    {}
    void show(spreadsheet::Application&) override {}
    std::optional<spreadsheet::Range> askForRange(spreadsheet::Application&,
                                                  const std::string& prompt) override
    {
        m_prompts.push_back(prompt);
        if (m_answer == Answer::Fail)
            throw std::runtime_error("the window went away");
        if (m_answer == Answer::Cancel)
            return std::nullopt;
        return spreadsheet::Range(*s_sheet, CellRect{2, 2, 3, 3});
    }
    void close() override {}

    static inline spreadsheet::Worksheet* s_sheet = nullptr;

private:
    Answer m_answer;
    std::vector<std::string>& m_prompts;
};

TEST_F(ConversionScopes, AskForCellBlockReturnsTheSelectionOrNothing)
{
    PromptWindow::s_sheet = &sheet(0);
    struct Case {
        PromptWindow::Answer answer;
        bool selected;
    };
    constexpr Case kCases[] = {
        {PromptWindow::Answer::Block, true},
        {PromptWindow::Answer::Cancel, false},
        {PromptWindow::Answer::Fail, false},
    };
    for (const Case& c : kCases) {
        std::vector<std::string> prompts;
        spreadsheet::Application application;
        application.attachWindow(std::make_unique<PromptWindow>(c.answer, prompts));
        const std::optional<spreadsheet::Range> block = AskForCellBlock(application);
        EXPECT_EQ(block.has_value(), c.selected);
        if (block) {
            EXPECT_EQ(block->rect(), (CellRect{2, 2, 3, 3}));
        }
        EXPECT_EQ(prompts, std::vector<std::string>{"Highlight a block of cells with mouse"});
    }
    spreadsheet::Application windowless;
    EXPECT_EQ(AskForCellBlock(windowless), std::nullopt);
}

} // namespace
} // namespace phonalyx

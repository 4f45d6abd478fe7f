#pragma once
// A workbook held in memory for tests of the workbook window: named sheets of
// texts, an active sheet, and a count of the texts the window asked for.

#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/core/Worksheet.h"

#include <map>
#include <utility>

namespace phonalyx::test {

class MemorySheet final : public spreadsheet::Worksheet {
public:
    MemorySheet(spreadsheet::Workbook& book, std::string name)
        : m_book(book)
        , m_name(std::move(name))
    {}

    void put(int row, int column, std::string text) { m_cells[{row, column}] = std::move(text); }
    int textReads() const noexcept { return m_reads; }
    void resetTextReads() noexcept { m_reads = 0; }

    const std::string& name() const override { return m_name; }
    spreadsheet::Workbook& workbook() override { return m_book; }
    spreadsheet::CellRect usedRect() override
    {
        spreadsheet::CellRect rect;
        for (const auto& [at, text] : m_cells) {
            rect.lastRow = std::max(rect.lastRow, at.first);
            rect.lastColumn = std::max(rect.lastColumn, at.second);
        }
        return rect;
    }
    std::string text(spreadsheet::CellRef cell) override
    {
        ++m_reads;
        const auto found = m_cells.find({cell.row, cell.column});
        return found == m_cells.end() ? std::string() : found->second;
    }
    void setValue(spreadsheet::CellRef cell, std::string_view value) override
    {
        m_cells[{cell.row, cell.column}] = std::string(value);
    }
    void forEachNonEmptyCell(const spreadsheet::CellRect& rect, const CellVisitor& visit) override
    {
        for (auto& [at, text] : m_cells) {
            const spreadsheet::CellRef cell{at.first, at.second};
            if (!text.empty() && rect.contains(cell))
                if (auto written = visit(cell, text))
                    text = *written;
        }
    }

private:
    spreadsheet::Workbook& m_book;
    std::string m_name;
    std::map<std::pair<int, int>, std::string> m_cells;
    int m_reads = 0;
};

class MemoryWorkbook final : public spreadsheet::Workbook {
public:
    explicit MemoryWorkbook(std::filesystem::path path = "Book1.xlsx")
        : m_path(std::move(path))
    {}

    MemorySheet& addSheet(std::string name)
    {
        m_sheets.push_back(std::make_unique<MemorySheet>(*this, std::move(name)));
        return *m_sheets.back();
    }
    void setActive(int index) { m_active = index; }
    MemorySheet& sheet(int index) { return *m_sheets.at(std::size_t(index)); }

    const std::filesystem::path& path() const override { return m_path; }
    std::vector<spreadsheet::Worksheet*> worksheets() override
    {
        std::vector<spreadsheet::Worksheet*> sheets;
        for (auto& sheet : m_sheets)
            sheets.push_back(sheet.get());
        return sheets;
    }
    spreadsheet::Worksheet& activeSheet() override { return *m_sheets.at(std::size_t(m_active)); }
    void saveAs(const std::filesystem::path&) override {}

private:
    std::filesystem::path m_path;
    std::vector<std::unique_ptr<MemorySheet>> m_sheets;
    int m_active = 0;
};

} // namespace phonalyx::test

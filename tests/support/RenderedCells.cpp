#include "RenderedCells.h"

#include "spreadsheet/core/CellRef.h"
#include "spreadsheet/csv/CsvDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace phonalyx::test {

using namespace spreadsheet;

CellTexts csvCells(const std::string& bytes)
{
    CellTexts cells;
    const auto doc = detail::CsvDocument::parse(bytes, ',');
    for (std::size_t r = 0; r < doc.records().size(); ++r) {
        const auto& fields = doc.records()[r].fields;
        for (std::size_t c = 0; c < fields.size(); ++c)
            if (!fields[c].text.empty())
                cells[toA1(CellRef{static_cast<std::int32_t>(r + 1),
                                   static_cast<std::int32_t>(c + 1)})] = fields[c].text;
    }
    return cells;
}

std::vector<CellDifference> differences(const CellTexts& ours, const CellTexts& theirs,
                                        int& compared)
{
    std::vector<CellDifference> found;
    std::set<std::string> cells;
    for (const auto& [cell, text] : ours)
        cells.insert(cell);
    for (const auto& [cell, text] : theirs)
        cells.insert(cell);
    for (const auto& cell : cells) {
        const auto o = ours.find(cell);
        const auto t = theirs.find(cell);
        CellDifference d{cell, o == ours.end() ? "" : o->second,
                         t == theirs.end() ? "" : t->second};
        ++compared;
        if (d.ours != d.theirs)
            found.push_back(std::move(d));
    }
    return found;
}

CellTexts shownCells(Worksheet& sheet)
{
    CellTexts cells;
    sheet.forEachNonEmptyCell(sheet.usedRect(), [&](CellRef cell, std::string_view text) {
        cells[toA1(cell)] = std::string(text);
        return std::nullopt;
    });
    return cells;
}

bool sameGeneralNumber(const std::string& ours, const std::string& libreOffice)
{
    char* oursEnd = nullptr;
    char* theirsEnd = nullptr;
    const double a = std::strtod(ours.c_str(), &oursEnd);
    const double b = std::strtod(libreOffice.c_str(), &theirsEnd);
    return !ours.empty() && !libreOffice.empty() && *oursEnd == '\0' && *theirsEnd == '\0' &&
           std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

} // namespace phonalyx::test

#include "Calculation.h"

#include <algorithm>

namespace phonalyx::spreadsheet::formula {

void DependencyIndex::add(FormulaId id, const Area& area)
{
    const std::int64_t cells =
        area.rows() * area.columns() * (area.lastSheet - area.firstSheet + 1);
    if (cells <= 4) {
        for (int s = area.firstSheet; s <= area.lastSheet; ++s)
            for (std::int32_t r = area.rect.firstRow; r <= area.rect.lastRow; ++r)
                for (std::int32_t c = area.rect.firstColumn; c <= area.rect.lastColumn; ++c)
                    m_cells.push_back({key(s, {r, c}), id});
        m_sorted = false;
        return;
    }
    const auto [it, added] = m_rangeSlots.emplace(
        std::tuple{area.firstSheet, area.lastSheet, area.rect.firstRow, area.rect.firstColumn,
                   area.rect.lastRow, area.rect.lastColumn},
        m_ranges.size());
    if (added)
        m_ranges.push_back({area, {}});
    auto& readers = m_ranges[it->second].formulas;
    if (readers.empty() || !(readers.back() == id))
        readers.push_back(id);
}

std::size_t DependencyIndex::firstReaderOf(std::uint64_t wanted) const
{
    const auto before = [](const CellReader& reader, std::uint64_t k) { return reader.key < k; };
    if (!m_sorted) {
        // Stable: a cell's readers keep the order they were added in.
        std::stable_sort(m_cells.begin(), m_cells.end(),
                         [](const CellReader& a, const CellReader& b) { return a.key < b.key; });
        m_sorted = true;
        m_cursor = 0;
    }
    const auto first = m_cells.begin();
    // Most often the answer is where the last one ended: a cell without
    // readers between two with.
    if ((m_cursor == 0 || m_cells[m_cursor - 1].key < wanted) &&
        (m_cursor == m_cells.size() || m_cells[m_cursor].key >= wanted))
        return m_cursor;
    if (m_cursor > 0 && m_cells[m_cursor - 1].key >= wanted) {
        // Back in row order, most often by a step or two (a formula's own
        // cell asked about after the cells it reads): gallop back from the
        // last answer, then search the last step.
        std::size_t high = m_cursor - 1; // m_cells[high].key >= wanted
        std::size_t step = 1;
        while (high >= step && m_cells[high - step].key >= wanted) {
            high -= step;
            step *= 2;
        }
        const std::size_t low = high >= step ? high - step : 0;
        m_cursor = static_cast<std::size_t>(
            std::lower_bound(first + static_cast<std::ptrdiff_t>(low),
                             first + static_cast<std::ptrdiff_t>(high), wanted, before) -
            first);
        return m_cursor;
    }
    // On in row order: gallop from the last answer, then search the last step.
    std::size_t low = m_cursor;
    std::size_t step = 1;
    while (low + step < m_cells.size() && m_cells[low + step].key < wanted) {
        low += step;
        step *= 2;
    }
    const std::size_t high = std::min(m_cells.size(), low + step + 1);
    m_cursor = static_cast<std::size_t>(
        std::lower_bound(first + static_cast<std::ptrdiff_t>(low),
                         first + static_cast<std::ptrdiff_t>(high), wanted, before) -
        first);
    return m_cursor;
}

namespace {

void collect(CalcContext& context, const Program& program, int sheet, CellRef cell, bool& dynamic,
             std::vector<Area>& out, int depth)
{
    if (depth > 16) {
        dynamic = true;
        return;
    }
    dynamic = dynamic || program.isVolatile;
    Evaluator evaluator(context, program, sheet, cell, false);
    for (const auto& node : program.nodes) {
        switch (node.kind) {
        case Node::Kind::Reference: {
            const auto& spec = program.references[node.index];
            if (spec.sheets == ReferenceSpec::Sheets::External)
                break; // another workbook: nothing here changes it
            if (const auto area = evaluator.referenceArea(spec))
                out.push_back(*area);
            break;
        }
        case Node::Kind::Structured: {
            const Value v = evaluator.structuredReference(program.structured[node.index]);
            if (v.isReference())
                out.insert(out.end(), v.asAreas().begin(), v.asAreas().end());
            else
                dynamic = true; // a table that is not there yet
            break;
        }
        case Node::Kind::Name: {
            const auto& spec = program.names[node.index];
            if (spec.external || spec.sheet == -2)
                break;
            if (const auto named =
                    context.definedName(spec.name, spec.sheet >= 0 ? spec.sheet : sheet))
                collect(context, *named, sheet, cell, dynamic, out, depth + 1);
            break;
        }
        case Node::Kind::Binary:
            if (node.op == Operator::Range || node.op == Operator::Union ||
                node.op == Operator::Intersect)
                dynamic = true;
            break;
        default:
            break;
        }
    }
}

} // namespace

void precedentsOf(CalcContext& context, const Program& program, int sheet, CellRef cell,
                  bool& dynamic, std::vector<Area>& out)
{
    out.clear();
    dynamic = false;
    if (!program.unreadable.empty())
        return;
    collect(context, program, sheet, cell, dynamic, out, 0);
}

} // namespace phonalyx::spreadsheet::formula

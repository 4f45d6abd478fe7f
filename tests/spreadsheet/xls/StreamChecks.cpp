#include "StreamChecks.h"

#include <cstdint>
#include <map>
#include <set>

namespace phonalyx::test::biff {
namespace {

struct Rec {
    std::uint16_t type;
    std::uint32_t offset;
    std::uint16_t length;
    const std::uint8_t* body;
};

std::uint16_t u16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const std::uint8_t* p)
{
    return u16(p) | (static_cast<std::uint32_t>(u16(p + 2)) << 16);
}

bool isCell(std::uint16_t type)
{
    switch (type) {
    case 0x00FD:
    case 0x0204:
    case 0x00D6:
    case 0x027E:
    case 0x00BD:
    case 0x0203:
    case 0x0205:
    case 0x0201:
    case 0x00BE:
    case 0x0006:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<std::string> checkWorkbookStream(std::string_view stream)
{
    std::vector<std::string> problems;
    auto problem = [&](const std::string& what, std::uint32_t at) {
        if (problems.size() < 20)
            problems.push_back(what + " (at byte " + std::to_string(at) + ")");
    };
    std::vector<Rec> records;
    std::map<std::uint32_t, std::size_t> byOffset;
    const auto* data = reinterpret_cast<const std::uint8_t*>(stream.data());
    for (std::uint32_t at = 0; at + 4 <= stream.size();) {
        Rec r{u16(data + at), at, u16(data + at + 2), data + at + 4};
        if (at + 4u + r.length > stream.size()) {
            problem("a record reaches past the end", at);
            break;
        }
        if (r.length > 8224)
            problem("a record is longer than 8224 bytes", at);
        byOffset[at] = records.size();
        records.push_back(r);
        at += 4u + r.length;
    }
    auto typeAt = [&](std::uint32_t at) -> int {
        const auto it = byOffset.find(at);
        return it == byOffset.end() ? -1 : records[it->second].type;
    };

    std::vector<std::uint32_t> sheets;
    std::size_t i = 0;
    std::uint32_t sstCount = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sstRecords; // start, end
    for (; i < records.size(); ++i) {
        const Rec& r = records[i];
        if (r.type == 0x0085)
            sheets.push_back(u32(r.body));
        if (r.type == 0x00FC ||
            (r.type == 0x003C && !sstRecords.empty() && sstRecords.back().second == r.offset)) {
            if (r.type == 0x00FC)
                sstCount = u32(r.body + 4);
            sstRecords.push_back({r.offset, r.offset + 4u + r.length});
        }
        if (r.type == 0x00FF) {
            const std::uint16_t perBucket = u16(r.body);
            const std::size_t buckets = (r.length - 2u) / 8u;
            if (perBucket && buckets != (sstCount + perBucket - 1) / perBucket)
                problem("EXTSST has " + std::to_string(buckets) + " buckets for " +
                            std::to_string(sstCount) + " strings",
                        r.offset);
            for (std::size_t b = 0; b < buckets; ++b) {
                const std::uint32_t ib = u32(r.body + 2 + 8 * b);
                const std::uint16_t inRecord = u16(r.body + 6 + 8 * b);
                bool found = false;
                for (const auto& [start, end] : sstRecords)
                    if (ib >= start && ib < end)
                        found = ib - start == inRecord;
                if (!found)
                    problem("EXTSST bucket " + std::to_string(b) + " points outside the SST",
                            r.offset);
            }
        }
        if (r.type == 0x000A)
            break;
    }

    for (const std::uint32_t bof : sheets) {
        const auto start = byOffset.find(bof);
        if (start == byOffset.end() || records[start->second].type != 0x0809) {
            problem("a sheet position does not point at a BOF record", bof);
            continue;
        }
        int depth = 0;
        std::map<std::uint32_t, std::set<std::uint16_t>> shared;      // anchor cell -> record types
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expRefs; // (cell, anchor)
        std::uint32_t lastFormula = 0xFFFFFFFF;
        for (std::size_t k = start->second + 1; k < records.size(); ++k) {
            const Rec& r = records[k];
            if (r.type == 0x0809) {
                ++depth;
                continue;
            }
            if (r.type == 0x000A) {
                if (depth-- == 0)
                    break;
                continue;
            }
            if (depth > 0)
                continue;
            if (r.type == 0x020B && r.length >= 16) {
                const std::uint32_t defColWidth = u32(r.body + 12);
                if (defColWidth && typeAt(defColWidth) != 0x0055)
                    problem("INDEX does not point at DEFCOLWIDTH", r.offset);
                for (std::uint32_t e = 16; e + 4 <= r.length; e += 4)
                    if (typeAt(u32(r.body + e)) != 0x00D7)
                        problem("an INDEX entry does not point at a DBCELL", r.offset);
            }
            if (r.type == 0x00D7) {
                const std::uint32_t back = u32(r.body);
                if (back == 0)
                    continue;
                std::uint32_t rowAt = r.offset - back;
                if (typeAt(rowAt) != 0x0208) {
                    problem("a DBCELL does not point back at a ROW", r.offset);
                    continue;
                }
                std::uint32_t cellAt = rowAt + 20;
                for (std::uint32_t e = 4; e + 2 <= r.length; e += 2) {
                    cellAt += u16(r.body + e);
                    const int type = typeAt(cellAt);
                    const std::uint32_t thisRow = u16(data + rowAt + 4);
                    if (type < 0)
                        problem("a DBCELL offset does not point at a record", r.offset);
                    else if (isCell(static_cast<std::uint16_t>(type)) &&
                             u16(data + cellAt + 4) != thisRow && u16(data + cellAt + 4) < thisRow)
                        problem("a DBCELL offset points at a cell of an earlier row", r.offset);
                    rowAt += 20;
                    if (typeAt(rowAt) != 0x0208)
                        rowAt -= 20; // past the last ROW of the block
                }
            }
            if (r.type == 0x0006 && r.length >= 27) {
                const std::uint32_t cell =
                    (static_cast<std::uint32_t>(u16(r.body)) << 16) | u16(r.body + 2);
                lastFormula = cell;
                const std::uint8_t ptg = r.body[22];
                if (u16(r.body + 20) == 5 && (ptg == 0x01 || ptg == 0x02))
                    expRefs.push_back({cell, (static_cast<std::uint32_t>(u16(r.body + 23)) << 16) |
                                                 u16(r.body + 25)});
            } else if (r.type == 0x04BC || r.type == 0x0221 || r.type == 0x0236) {
                if (lastFormula == 0xFFFFFFFF)
                    problem("a shared, array or table formula follows no formula cell", r.offset);
                else
                    shared[lastFormula].insert(r.type);
            } else if (isCell(r.type) || r.type == 0x0208) {
                if (r.type != 0x0006)
                    lastFormula = 0xFFFFFFFF;
            }
        }
        for (const auto& [cell, anchor] : expRefs)
            if (!shared.contains(anchor))
                problem("a formula cell refers to a block whose first cell carries no formula",
                        bof);
    }
    return problems;
}

std::vector<std::pair<std::uint16_t, std::string>> sheetRecords(std::string_view s)
{
    std::vector<std::pair<std::uint16_t, std::string>> out;
    int bofs = 0;
    for (std::size_t at = 0; at + 4 <= s.size();) {
        const auto type = static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                                     (static_cast<unsigned char>(s[at + 1]) << 8));
        const std::size_t length =
            static_cast<unsigned char>(s[at + 2]) | (static_cast<unsigned char>(s[at + 3]) << 8);
        if (type == 0x0809)
            ++bofs;
        if (bofs == 2)
            out.emplace_back(type, std::string(s.substr(at + 4, length)));
        at += 4 + length;
    }
    return out;
}

} // namespace phonalyx::test::biff

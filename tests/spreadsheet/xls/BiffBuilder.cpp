#include "BiffBuilder.h"

#include "spreadsheet/xls/CompoundFile.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace phonalyx::test::biff {

Bytes& Bytes::u8(unsigned v)
{
    data += static_cast<char>(v & 0xFF);
    return *this;
}
Bytes& Bytes::u16(unsigned v)
{
    return u8(v).u8(v >> 8);
}
Bytes& Bytes::u32(std::uint32_t v)
{
    return u16(v & 0xFFFF).u16(v >> 16);
}
Bytes& Bytes::f64(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
}
Bytes& Bytes::raw(std::string_view bytes)
{
    data += bytes;
    return *this;
}
Bytes& Bytes::string(std::string_view latin1)
{
    return u16(static_cast<unsigned>(latin1.size())).u8(0).raw(latin1);
}

std::string record(std::uint16_t type, const Bytes& body)
{
    Bytes r;
    r.u16(type).u16(static_cast<unsigned>(body.data.size())).raw(body.data);
    return r.data;
}

namespace {
Bytes cell(int row, int col, int xf)
{
    Bytes b;
    b.u16(static_cast<unsigned>(row))
        .u16(static_cast<unsigned>(col))
        .u16(static_cast<unsigned>(xf));
    return b;
}
std::string formula(int row, int col, int xf, Bytes value, std::string_view tokens, bool shared)
{
    Bytes b = cell(row, col, xf);
    b.raw(value.data).u16(shared ? 0x0008 : 0).u32(0).u16(static_cast<unsigned>(tokens.size()));
    b.raw(tokens);
    return record(0x0006, b);
}
} // namespace

std::string labelSst(int row, int col, int xf, std::uint32_t index)
{
    return record(0x00FD, cell(row, col, xf).u32(index));
}
std::string label(int row, int col, int xf, std::string_view latin1)
{
    return record(0x0204, cell(row, col, xf).string(latin1));
}
std::string number(int row, int col, int xf, double value)
{
    return record(0x0203, cell(row, col, xf).f64(value));
}
std::string rk(int row, int col, int xf, std::uint32_t rkValue)
{
    return record(0x027E, cell(row, col, xf).u32(rkValue));
}
std::string blank(int row, int col, int xf)
{
    return record(0x0201, cell(row, col, xf));
}
std::string boolErr(int row, int col, int xf, int value, bool error)
{
    return record(0x0205, cell(row, col, xf).u8(static_cast<unsigned>(value)).u8(error ? 1 : 0));
}
std::string mulRk(int row, int firstCol, int xf, const std::vector<std::uint32_t>& rks)
{
    Bytes b;
    b.u16(static_cast<unsigned>(row)).u16(static_cast<unsigned>(firstCol));
    for (const auto v : rks)
        b.u16(static_cast<unsigned>(xf)).u32(v);
    b.u16(static_cast<unsigned>(firstCol + static_cast<int>(rks.size()) - 1));
    return record(0x00BD, b);
}
std::string mulBlank(int row, int firstCol, int lastCol, int xf)
{
    Bytes b;
    b.u16(static_cast<unsigned>(row)).u16(static_cast<unsigned>(firstCol));
    for (int c = firstCol; c <= lastCol; ++c)
        b.u16(static_cast<unsigned>(xf));
    b.u16(static_cast<unsigned>(lastCol));
    return record(0x00BE, b);
}
std::string formulaNumber(int row, int col, int xf, double value, std::string_view tokens,
                          bool shared)
{
    Bytes v;
    v.f64(value);
    return formula(row, col, xf, v, tokens, shared);
}
std::string formulaText(int row, int col, int xf, std::string_view text, std::string_view tokens)
{
    Bytes v;
    v.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0xFFFF);
    Bytes s;
    s.string(text);
    return formula(row, col, xf, v, tokens, false) + record(0x0207, s);
}
std::string formulaEmpty(int row, int col, int xf, std::string_view tokens)
{
    Bytes v;
    v.u8(3).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0xFFFF);
    return formula(row, col, xf, v, tokens, false);
}
std::string ptgExp(int row, int col)
{
    Bytes b;
    b.u8(0x01).u16(static_cast<unsigned>(row)).u16(static_cast<unsigned>(col));
    return b.data;
}
std::string ptgTbl(int row, int col)
{
    Bytes b;
    b.u8(0x02).u16(static_cast<unsigned>(row)).u16(static_cast<unsigned>(col));
    return b.data;
}
std::string shrFmla(int r1, int r2, int c1, int c2, int uses, std::string_view tokens)
{
    Bytes b;
    b.u16(static_cast<unsigned>(r1)).u16(static_cast<unsigned>(r2)).u8(static_cast<unsigned>(c1));
    b.u8(static_cast<unsigned>(c2)).u8(0).u8(static_cast<unsigned>(uses));
    b.u16(static_cast<unsigned>(tokens.size())).raw(tokens);
    return record(0x04BC, b);
}
std::string array(int r1, int r2, int c1, int c2, std::string_view tokens)
{
    Bytes b;
    b.u16(static_cast<unsigned>(r1)).u16(static_cast<unsigned>(r2)).u8(static_cast<unsigned>(c1));
    b.u8(static_cast<unsigned>(c2)).u16(0).u32(0).u16(static_cast<unsigned>(tokens.size()));
    b.raw(tokens);
    return record(0x0221, b);
}
std::string table(int r1, int r2, int c1, int c2)
{
    Bytes b;
    b.u16(static_cast<unsigned>(r1)).u16(static_cast<unsigned>(r2)).u8(static_cast<unsigned>(c1));
    b.u8(static_cast<unsigned>(c2)).u16(0).u16(0).u16(0).u16(0).u16(0);
    return record(0x0236, b);
}

std::string Workbook::stream() const
{
    std::string globals;
    globals +=
        record(0x0809, Bytes().u16(0x0600).u16(0x0005).u16(0x0DBB).u16(0x07CC).u32(0).u32(6));
    globals += record(0x003D, Bytes()
                                  .u16(0)
                                  .u16(0)
                                  .u16(0x3000)
                                  .u16(0x2000)
                                  .u16(0x38)
                                  .u16(static_cast<unsigned>(activeTab))
                                  .u16(0)
                                  .u16(1)
                                  .u16(0x258));
    globals += record(0x0022, Bytes().u16(date1904 ? 1 : 0));
    for (int i = 0; i < 5; ++i) // fonts 0-3 and 5 (there is no font 4)
        globals += record(0x0031, Bytes()
                                      .u16(200)
                                      .u16(0)
                                      .u16(0x7FFF)
                                      .u16(400)
                                      .u16(0)
                                      .u8(0)
                                      .u8(0)
                                      .u8(0)
                                      .u8(0)
                                      .u8(5)
                                      .u8(0)
                                      .raw("Arial"));
    for (const auto& [id, code] : formats)
        globals += record(0x041E, Bytes().u16(static_cast<unsigned>(id)).string(code));
    auto xf = [&](int format, bool locked, bool style) {
        return record(0x00E0, Bytes()
                                  .u16(0)
                                  .u16(static_cast<unsigned>(format))
                                  .u16((locked ? 1u : 0u) | (style ? 0xFFF4u : 0u))
                                  .u16(0x20)
                                  .u16(0)
                                  .u32(0)
                                  .u32(0)
                                  .u16(0x20C0));
    };
    for (int i = 0; i < 15; ++i)
        globals += xf(0, true, true);
    globals += xf(0, true, false);
    for (const auto& [format, locked] : cellXfs)
        globals += xf(format, locked, false);
    globals += record(0x0293, Bytes().u16(0x8000).u8(0).u8(0xFF)); // STYLE "Normal"
    if (recalcId)
        globals += record(0x01C1, Bytes().u16(0x01C1).u16(0).u32(0x0001E2BA));

    std::vector<std::size_t> boundSheetAt;
    for (const Sheet& s : sheets) {
        boundSheetAt.push_back(globals.size());
        globals += record(0x0085, Bytes()
                                      .u32(0)
                                      .u8(0)
                                      .u8(s.chart ? 2 : 0)
                                      .u8(static_cast<unsigned>(s.name.size()))
                                      .u8(0)
                                      .raw(s.name));
    }
    if (!sstPieces.empty()) {
        for (std::size_t i = 0; i < sstPieces.size(); ++i)
            globals += record(i == 0 ? 0x00FC : 0x003C, Bytes().raw(sstPieces[i]));
    } else {
        Bytes sst;
        sst.u32(static_cast<std::uint32_t>(strings.size()))
            .u32(static_cast<std::uint32_t>(strings.size()));
        for (const auto& s : strings)
            sst.string(s);
        globals += record(0x00FC, sst);
    }
    globals += extraGlobals;
    globals += record(0x000A, Bytes());

    std::string stream = globals;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const Sheet& s = sheets[i];
        const auto at = static_cast<std::uint32_t>(stream.size());
        std::memcpy(stream.data() + boundSheetAt[i] + 4, &at, 4); // little-endian hosts
        stream += record(0x0809, Bytes()
                                     .u16(0x0600)
                                     .u16(s.chart ? 0x0020 : 0x0010)
                                     .u16(0x0DBB)
                                     .u16(0x07CC)
                                     .u32(0)
                                     .u32(6));
        if (!s.chart) {
            if (s.protect)
                stream += record(0x0012, Bytes().u16(1));
            stream += record(0x0055, Bytes().u16(8));
            stream += record(0x0200, Bytes().u32(0).u32(100).u16(0).u16(20).u16(0));
            stream += s.cells;
            stream += record(
                0x023E, Bytes().u16(0x06B6).u16(0).u16(0).u16(0x40).u16(0).u16(0).u32(0).u16(0));
        }
        stream += s.beforeEof;
        stream += record(0x000A, Bytes());
    }
    return stream;
}

std::string compoundFile(const std::vector<std::pair<std::string, std::string>>& streams)
{
    // Version 3: 512-byte sectors. Sector 0 is the allocation table, 1 the
    // directory, 2 the mini allocation table, then the mini stream, then the
    // large streams.
    const std::size_t sector = 512;
    std::string mini;
    std::vector<std::uint32_t> miniFat;
    std::vector<std::string> big;
    struct Placed {
        std::uint32_t start;
        bool small;
    };
    std::vector<Placed> placed;
    for (const auto& [name, content] : streams) {
        if (content.size() < 4096) {
            const auto first = static_cast<std::uint32_t>(miniFat.size());
            const std::size_t count = (content.size() + 63) / 64;
            for (std::size_t k = 0; k < count; ++k)
                miniFat.push_back(k + 1 < count ? first + static_cast<std::uint32_t>(k) + 1
                                                : 0xFFFFFFFE);
            mini += content;
            mini.append((64 - content.size() % 64) % 64, '\0');
            placed.push_back({count ? first : 0xFFFFFFFE, true});
        } else {
            placed.push_back({0, false});
        }
    }
    std::vector<std::uint32_t> fat{0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFE};
    const std::uint32_t miniStart = mini.empty() ? 0xFFFFFFFE : 3;
    const std::size_t miniSectors = (mini.size() + sector - 1) / sector;
    for (std::size_t k = 0; k < miniSectors; ++k)
        fat.push_back(k + 1 < miniSectors ? static_cast<std::uint32_t>(fat.size() + 1)
                                          : 0xFFFFFFFE);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (placed[i].small)
            continue;
        placed[i].start = static_cast<std::uint32_t>(fat.size());
        const std::size_t count = (streams[i].second.size() + sector - 1) / sector;
        for (std::size_t k = 0; k < count; ++k)
            fat.push_back(k + 1 < count ? static_cast<std::uint32_t>(fat.size() + 1) : 0xFFFFFFFE);
    }
    if (fat.size() > 128 || streams.size() > 3)
        throw std::runtime_error("test compound files hold at most 3 streams and 64 KB");
    fat.resize(128, 0xFFFFFFFF);

    Bytes out;
    out.raw(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)).raw(std::string(16, '\0'));
    out.u16(0x3E).u16(3).u16(0xFFFE).u16(9).u16(6).raw(std::string(6, '\0'));
    out.u32(0).u32(1).u32(1).u32(0).u32(4096).u32(2).u32(1).u32(0xFFFFFFFE).u32(0);
    out.u32(0);
    for (int i = 1; i < 109; ++i)
        out.u32(0xFFFFFFFF);
    for (const auto v : fat)
        out.u32(v);
    auto entry = [&](std::string_view name, int type, std::uint32_t left, std::uint32_t right,
                     std::uint32_t child, std::uint32_t start, std::uint32_t size) {
        Bytes e;
        for (const char c : name)
            e.u16(static_cast<unsigned char>(c));
        e.u16(0);
        e.raw(std::string(64 - e.data.size(), '\0'));
        e.u16(static_cast<unsigned>(2 * (name.size() + 1))).u8(static_cast<unsigned>(type)).u8(1);
        e.u32(left)
            .u32(right)
            .u32(child)
            .raw(std::string(16, '\0'))
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(0);
        e.u32(start).u32(size).u32(0);
        out.raw(e.data);
    };
    // The root's children form a chain to the right (all black is valid).
    entry("Root Entry", 5, 0xFFFFFFFF, 0xFFFFFFFF, streams.empty() ? 0xFFFFFFFF : 1, miniStart,
          static_cast<std::uint32_t>(mini.size()));
    for (std::size_t i = 0; i < 3; ++i) {
        if (i < streams.size())
            entry(streams[i].first, 2, 0xFFFFFFFF,
                  i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : 0xFFFFFFFF,
                  0xFFFFFFFF, placed[i].start,
                  static_cast<std::uint32_t>(streams[i].second.size()));
        else
            out.raw(std::string(128, '\0'));
    }
    std::string miniFatSector;
    for (const auto v : miniFat)
        miniFatSector += Bytes().u32(v).data;
    miniFatSector.resize(sector, '\xFF');
    out.raw(miniFatSector);
    out.raw(mini).raw(std::string((sector - mini.size() % sector) % sector, '\0'));
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (placed[i].small)
            continue;
        out.raw(streams[i].second);
        out.raw(std::string((sector - streams[i].second.size() % sector) % sector, '\0'));
    }
    return out.data;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string workbookStream(const std::filesystem::path& path)
{
    const auto file = spreadsheet::xls::CompoundFile::read(path);
    const auto* stream = file.rootStream("Workbook");
    return stream ? stream->content : std::string();
}

} // namespace phonalyx::test::biff

#include "LinkTable.h"

#include "spreadsheet/core/CellRef.h"

#include <algorithm>

namespace phonalyx::spreadsheet::xls {
namespace {

constexpr std::uint16_t kSelfMarker = 0x0401;
constexpr std::uint16_t kAddInMarker = 0x3A01;

// The English names of the built-in defined names, by their one-character code.
constexpr std::string_view kBuiltinNames[] = {
    "Consolidate_Area", "Auto_Open",       "Auto_Close",   "Extract",         "Database",
    "Criteria",         "Print_Area",      "Print_Titles", "Recorder",        "Data_Form",
    "Auto_Activate",    "Auto_Deactivate", "Sheet_Title",  "_FilterDatabase",
};

// Reads strings inside one record body; a string reaching past it ends the
// reading (`ok` turns false) rather than the workbook: link tables of other
// books are not needed to read this one.
struct BodyReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool ok = true;

    bool has(std::size_t n) const { return ok && size - at >= n && at <= size; }
    std::uint16_t u16()
    {
        if (!has(2)) {
            ok = false;
            return 0;
        }
        const std::uint16_t v = readU16(data + at);
        at += 2;
        return v;
    }
    std::uint8_t u8()
    {
        if (!has(1)) {
            ok = false;
            return 0;
        }
        return data[at++];
    }
    std::string chars(std::uint32_t count)
    {
        const bool wide = (u8() & 0x01) != 0;
        const std::size_t bytes = count * (wide ? 2u : 1u);
        std::string out;
        if (!has(bytes)) {
            ok = false;
            return out;
        }
        appendChars(data + at, count, wide, out);
        at += bytes;
        return out;
    }
};

} // namespace

void LinkTable::readName(const Record& r)
{
    // A name cut short keeps its place, since formulas refer to names by
    // number; what is missing of it is left empty (formulas using it then
    // cannot be calculated and keep their cached results).
    DefinedName name;
    name.record = r.offset;
    if (r.length >= 15) {
        const std::uint16_t flags = readU16(r.body);
        const std::uint8_t count = r.body[3];
        const std::uint16_t formulaLength = readU16(r.body + 4);
        const std::uint16_t tab = readU16(r.body + 8);
        const bool wide = (r.body[14] & 0x01) != 0;
        const std::size_t nameBytes = count * (wide ? 2u : 1u);
        name.sheet = tab == 0 ? -1 : tab - 1;
        name.function = (flags & 0x0002) != 0;
        if (r.length >= 15 + nameBytes) {
            appendChars(r.body + 15, count, wide, name.name);
            if ((flags & 0x0020) && count >= 1 && r.body[15] < std::size(kBuiltinNames))
                name.name = kBuiltinNames[r.body[15]];
            if (r.length >= 15 + nameBytes + formulaLength) {
                const auto* formula = reinterpret_cast<const char*>(r.body + 15 + nameBytes);
                name.rgce = std::string_view(formula, formulaLength);
                name.rgcb = std::string_view(formula + formulaLength,
                                             r.length - 15 - nameBytes - formulaLength);
            }
        }
    }
    m_names.push_back(std::move(name));
}

void LinkTable::readSupBook(const Record& r)
{
    Book book;
    BodyReader in{r.body, r.length};
    const std::uint16_t sheetCount = in.u16();
    const std::uint16_t marker = in.u16();
    if (in.ok && marker == kSelfMarker) {
        book.kind = Book::Kind::Self;
    } else if (in.ok && marker == kAddInMarker) {
        book.kind = Book::Kind::AddIn;
    } else if (in.ok) {
        in.chars(marker); // the book's path
        for (std::uint16_t i = 0; i < sheetCount && in.ok; ++i) {
            const std::uint16_t n = in.u16();
            std::string sheet = in.chars(n);
            if (in.ok)
                book.sheets.push_back(std::move(sheet));
        }
    }
    m_books.push_back(std::move(book));
}

void LinkTable::readExternName(const Record& r)
{
    if (m_books.empty())
        return;
    // Every kind of external name keeps its name at the same place: after
    // the option flags and four bytes, as a short string.
    BodyReader in{r.body, r.length, 6};
    const std::uint8_t count = in.u8();
    std::string name = in.chars(count);
    m_books.back().names.push_back(in.ok ? std::move(name) : std::string());
}

void LinkTable::readExternSheet(const std::vector<Record>& pieces)
{
    // The list may continue in CONTINUE records; entries cut off at its end
    // are left out (references through them read as damaged).
    std::string data;
    for (const Record& piece : pieces)
        data.append(reinterpret_cast<const char*>(piece.body), piece.length);
    if (data.size() < 2)
        return;
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::size_t count = std::min<std::size_t>(readU16(p), (data.size() - 2) / 6);
    m_xti.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* x = p + 2 + 6 * i;
        m_xti.push_back({readU16(x), static_cast<std::int16_t>(readU16(x + 2)),
                         static_cast<std::int16_t>(readU16(x + 4))});
    }
}

std::optional<LinkTable::SheetSpan> LinkTable::sheets(std::uint16_t xti) const
{
    if (xti >= m_xti.size() || m_xti[xti].book >= m_books.size())
        return std::nullopt;
    const Xti& x = m_xti[xti];
    const Book& book = m_books[x.book];
    SheetSpan span;
    if (book.kind == Book::Kind::External) {
        span.kind = SheetSpan::Kind::External;
        std::string sheets;
        if (x.first >= 0 && static_cast<std::size_t>(x.first) < book.sheets.size()) {
            sheets = book.sheets[x.first];
            if (x.last != x.first && x.last >= 0 &&
                static_cast<std::size_t>(x.last) < book.sheets.size())
                sheets += ":" + book.sheets[x.last];
        }
        const std::string prefix = "[" + std::to_string(x.book + 1) + "]" + sheets;
        span.external = sheets.empty() ? prefix : quoteSheetName(prefix);
        return span;
    }
    const int sheetCount = static_cast<int>(m_sheetNames.size());
    if (book.kind != Book::Kind::Self || x.first < 0 || x.last < 0 || x.first >= sheetCount ||
        x.last >= sheetCount)
        return span; // deleted sheets, or a range that names none
    span.kind = SheetSpan::Kind::Sheets;
    span.first = x.first;
    span.last = x.last;
    return span;
}

std::optional<std::string> LinkTable::nameText(std::uint32_t index, int ownSheet) const
{
    if (index == 0 || index > m_names.size())
        return std::nullopt;
    const DefinedName& name = m_names[index - 1];
    if (name.sheet < 0 || name.sheet == ownSheet ||
        static_cast<std::size_t>(name.sheet) >= m_sheetNames.size())
        return name.name;
    return quoteSheetName(m_sheetNames[name.sheet]) + "!" + name.name;
}

std::optional<std::string> LinkTable::externalName(std::uint16_t xti, std::uint32_t index,
                                                   int ownSheet) const
{
    if (xti >= m_xti.size() || m_xti[xti].book >= m_books.size())
        return std::nullopt;
    const Book& book = m_books[m_xti[xti].book];
    if (book.kind == Book::Kind::Self)
        return nameText(index, ownSheet);
    if (index == 0 || index > book.names.size())
        return std::nullopt;
    const std::string& name = book.names[index - 1];
    if (book.kind == Book::Kind::AddIn)
        return name;
    return "[" + std::to_string(m_xti[xti].book + 1) + "]!" + name;
}

} // namespace phonalyx::spreadsheet::xls

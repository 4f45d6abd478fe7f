#include "StartTag.h"

#include "spreadsheet/xlsx/XmlScanner.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace phonalyx::spreadsheet::ods {

namespace {

using xlsx::byteClass;

constexpr auto kSpace = byteClass(" \t\n\r");
// What ends an element's name, as the scanner reads it.
constexpr auto kElementNameEnd = byteClass(" \t\n\r>/");
// What ends an attribute's name in a common tag: its '=' or a space; any
// other of these makes the tag one for the scanner.
constexpr auto kAttributeNameEnd = byteClass("= \t\n\r\"'<>/");
// What ends an attribute's name as the scanner reads it (a quote is a fault).
constexpr auto kScannerNameEnd = byteClass("= \t\n\r\"'");
constexpr auto kSpaceOrEquals = byteClass("= \t\n\r");

bool in(const std::array<bool, 256>& table, char c)
{
    return table[static_cast<unsigned char>(c)];
}

// The first byte from `i` that ends an attribute's name in a common tag,
// or `size`. Names are most of a cell tag's bytes: where the processor
// offers it, sixteen bytes are looked at at once.
inline std::size_t attributeNameEnd(const char* data, std::size_t i, std::size_t size)
{
#if defined(__SSE2__)
    const __m128i equals = _mm_set1_epi8('='), quote = _mm_set1_epi8('"'),
                  apostrophe = _mm_set1_epi8('\''), less = _mm_set1_epi8('<'),
                  greater = _mm_set1_epi8('>'), slash = _mm_set1_epi8('/'),
                  space = _mm_set1_epi8(' ');
    while (i + 16 <= size) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // Spaces and control bytes at once (signed: bytes of UTF-8
        // sequences count as below too, and are sorted out by the table).
        __m128i stops = _mm_cmplt_epi8(bytes, _mm_add_epi8(space, _mm_set1_epi8(1)));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, equals));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, quote));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, apostrophe));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, less));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, greater));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, slash));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
            if (in(kAttributeNameEnd, data[at]))
                return at;
            mask &= mask - 1;
        }
        i += 16;
    }
#endif
    while (i < size && !in(kAttributeNameEnd, data[i]))
        ++i;
    return i;
}

// Where the value opened by `quote` just before `i` ends, or `size`. Most
// values are short: a first look at sixteen bytes saves a call.
inline std::size_t closingQuote(const char* data, std::size_t i, std::size_t size, char quote)
{
#if defined(__SSE2__)
    if (i + 16 <= size) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(quote))));
        if (mask != 0)
            return i + static_cast<std::size_t>(std::countr_zero(mask));
        i += 16;
    }
#endif
    const void* found = std::memchr(data + i, quote, size - i);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
}

} // namespace

std::string_view StartTag::localName() const noexcept
{
    return xlsx::localPart(m_name);
}

bool StartTag::read(std::string_view xml, std::size_t pos)
{
    const char* const data = xml.data();
    const std::size_t size = xml.size();
    if (pos + 1 >= size || data[pos] != '<')
        return false;
    const char first = data[pos + 1];
    if (first == '/' || first == '!' || first == '?')
        return false;
    // An element's name ends where an attribute's does, but for the bytes
    // the scanner takes into it: a tag for the scanner.
    std::size_t i = attributeNameEnd(data, pos + 1, size);
    if (i == pos + 1 || i >= size || !in(kElementNameEnd, data[i]))
        return false;
    const std::size_t attributesBegin = i;
    m_attributes.clear();
    std::size_t close = 0; // the tag's '>'
    for (;;) {
        while (i < size && in(kSpace, data[i]))
            ++i;
        if (i >= size)
            return false;
        if (data[i] == '>') {
            close = i;
            m_selfClosing = false;
            break;
        }
        if (data[i] == '/') {
            if (i + 1 >= size || data[i + 1] != '>')
                return false;
            close = i + 1;
            m_selfClosing = true;
            break;
        }
        const std::size_t nameBegin = i;
        i = attributeNameEnd(data, i, size);
        const std::string_view name(data + nameBegin, i - nameBegin);
        while (i < size && in(kSpace, data[i]))
            ++i;
        if (name.empty() || i >= size || data[i] != '=')
            return false;
        ++i;
        while (i < size && in(kSpace, data[i]))
            ++i;
        if (i >= size || (data[i] != '"' && data[i] != '\''))
            return false;
        const std::size_t valueEnd = closingQuote(data, i + 1, size, data[i]);
        if (valueEnd == size)
            return false;
        m_attributes.push_back({name, std::string_view(data + i + 1, valueEnd - i - 1)});
        i = valueEnd + 1;
    }
    m_begin = pos;
    m_end = close + 1;
    m_name = std::string_view(data + pos + 1, attributesBegin - pos - 1);
    m_raw =
        std::string_view(data + attributesBegin, close - attributesBegin - (m_selfClosing ? 1 : 0));
    m_wellFormed = true;
    m_lenient = false;
    return true;
}

void StartTag::take(const xlsx::XmlScanner& scan)
{
    m_begin = scan.begin();
    m_end = scan.end();
    m_name = scan.name();
    m_raw = scan.rawAttributes();
    m_selfClosing = scan.selfClosing();
    readAttributes();
}

void StartTag::readAttributes()
{
    // The scanner's own reading (xlsx::XmlScanner::visitAttributes): a
    // quote in a name, a name without "=" and a value, or a value without
    // quotes is a fault.
    m_wellFormed = true;
    m_lenient = false;
    m_attributes.clear();
    const char* const data = m_raw.data();
    const std::size_t size = m_raw.size();
    std::size_t i = 0;
    while (i < size) {
        while (i < size && in(kSpace, data[i]))
            ++i;
        const std::size_t nameBegin = i;
        while (i < size && !in(kScannerNameEnd, data[i]))
            ++i;
        if (i < size && (data[i] == '"' || data[i] == '\'')) {
            m_wellFormed = false;
            return;
        }
        const std::string_view name(data + nameBegin, i - nameBegin);
        if (name.empty() && i >= size)
            return; // spaces before the tag's end
        int equals = 0;
        for (; i < size && in(kSpaceOrEquals, data[i]); ++i)
            equals += data[i] == '=';
        if (name.empty() || equals != 1 || i >= size) {
            m_wellFormed = false; // a name without "=" and a value
            return;
        }
        const char quote = data[i];
        const void* close = quote == '"' || quote == '\''
                                ? std::memchr(data + i + 1, quote, size - i - 1)
                                : nullptr;
        if (!close) {
            m_wellFormed = false;
            return;
        }
        const auto end = static_cast<std::size_t>(static_cast<const char*>(close) - data);
        m_attributes.push_back({name, std::string_view(data + i + 1, end - i - 1)});
        i = end + 1;
    }
}

std::optional<std::string_view> StartTag::find(std::string_view localName) const
{
    for (const Attribute& attribute : m_attributes) {
        const std::string_view name = attribute.name;
        if (!name.ends_with(localName) || name.starts_with("xmlns:"))
            continue;
        // The local part follows the first colon, if any.
        const std::size_t prefix = name.size() - localName.size();
        const std::size_t colon = name.find(':');
        if (colon == std::string_view::npos ? prefix == 0 : colon + 1 == prefix)
            return attribute.value;
    }
    return std::nullopt;
}

std::span<const StartTag::Attribute> StartTag::attributes()
{
    if (!m_wellFormed && !m_lenient) {
        m_attributes.clear();
        xlsx::forEachAttribute(m_raw, [&](std::string_view name, std::string_view value) {
            m_attributes.push_back({name, value});
        });
        m_lenient = true;
    }
    return m_attributes;
}

} // namespace phonalyx::spreadsheet::ods

#pragma once
// UTF-8, the text encoding of every string the engine holds: one encoder and
// one decoder for the readers, the writers and the formula functions, and
// the UTF-16 that legacy files store, both ways.

#include <cstddef>
#include <string>
#include <string_view>

namespace phonalyx::spreadsheet {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 sequence of `c`, which must be a Unicode scalar value.
inline void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes the sequence at `i` and advances `i` past it, so decoding always
// moves on. A byte that starts no sequence, or one cut short, yields U+FFFD
// and advances one byte; a complete sequence for no scalar value (overlong,
// surrogate, beyond U+10FFFF) yields one U+FFFD for the whole sequence.
inline char32_t decodeUtf8(std::string_view s, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    const std::size_t length = b < 0x80           ? 1
                               : (b >> 5) == 0x6  ? 2
                               : (b >> 4) == 0xE  ? 3
                               : (b >> 3) == 0x1E ? 4
                                                  : 0;
    if (length == 0 || i + length > s.size()) {
        ++i;
        return kReplacementCharacter;
    }
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kReplacementCharacter;
        }
        c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    i += length;
    if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kReplacementCharacter;
    return c;
}

// Decodes the code point at unit `i` of `count` UTF-16 units, which
// `unitAt(k)` gives, and advances `i` past it. A surrogate without its
// partner yields U+FFFD, so what is decoded always encodes as UTF-8.
template <typename UnitAt>
char32_t decodeUtf16(const UnitAt& unitAt, std::size_t count, std::size_t& i)
{
    const char32_t c = unitAt(i++);
    if (c < 0xD800 || c > 0xDFFF)
        return c;
    if (c < 0xDC00 && i < count) {
        const char32_t low = unitAt(i);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            ++i;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return kReplacementCharacter;
}

// Appends the UTF-16 units of `c`, which must be a Unicode scalar value.
inline void appendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

} // namespace phonalyx::spreadsheet

#pragma once
// Texts kept one after another in one buffer, each after its length (seven
// bits a byte, low bits first): a sheet's million cells then need only the
// offset of their text, not its length too.

#include <cstdint>
#include <string>
#include <string_view>

namespace phonalyx::spreadsheet {

// Appends `text` with its length before it; returns where it was put.
inline std::uint64_t appendPrefixed(std::string& buffer, std::string_view text)
{
    const std::uint64_t offset = buffer.size();
    std::uint64_t length = text.size();
    do {
        const auto low = static_cast<char>(length & 0x7f);
        length >>= 7;
        buffer += length != 0 ? static_cast<char>(low | 0x80) : low;
    } while (length != 0);
    buffer += text;
    return offset;
}

// The text appended at `offset`.
inline std::string_view prefixedText(std::string_view buffer, std::uint64_t offset)
{
    std::uint64_t length = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(buffer[offset++]);
        length |= std::uint64_t(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            break;
        shift += 7;
    }
    return buffer.substr(offset, length);
}

} // namespace phonalyx::spreadsheet

#include "Keypad.h"

#include <array>

namespace phonalyx {

namespace {

// ITU-T E.161 letter groups, Q on 7 and Z on 9.
constexpr std::array<char, 26> kDigitOfLetter = {'2', '2', '2', '3', '3', '3', '4', '4', '4',
                                                 '5', '5', '5', '6', '6', '6', '7', '7', '7',
                                                 '7', '8', '8', '8', '9', '9', '9', '9'};

// The digit of every byte, 0 for all but the ASCII letters: one look-up per
// byte of every converted cell.
constexpr std::array<char, 256> kDigitOfByte = [] {
    std::array<char, 256> table{};
    for (std::size_t i = 0; i < kDigitOfLetter.size(); ++i) {
        table['a' + i] = kDigitOfLetter[i];
        table['A' + i] = kDigitOfLetter[i];
    }
    return table;
}();

} // namespace

char keypadDigitOfAscii(char c) noexcept
{
    return kDigitOfByte[static_cast<unsigned char>(c)];
}

std::string LettersToKeypadDigits(std::string_view utf8)
{
    std::string result;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            if (const char digit = kDigitOfByte[b])
                result.push_back(digit);
            ++p;
            continue;
        }
        // Only two multi-byte sequences can be letters: C4 B0 (U+0130) and
        // E2 84 AA (U+212A). Everything else is skipped byte by byte, which
        // never mistakes a continuation byte for ASCII.
        if (b == 0xC4 && end - p >= 2 && p[1] == 0xB0) {
            result.push_back(keypadDigitOfAscii('i'));
            p += 2;
        } else if (b == 0xE2 && end - p >= 3 && p[1] == 0x84 && p[2] == 0xAA) {
            result.push_back(keypadDigitOfAscii('k'));
            p += 3;
        } else {
            ++p;
        }
    }
    return result;
}

} // namespace phonalyx

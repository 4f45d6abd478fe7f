#include "Keypad.h"

#include <QList>
#include <array>

namespace phonalyx {

namespace {

// ITU-T E.161 letter groups, Q on 7 and Z on 9.
constexpr std::array<char, 26> kDigitOfLetter = {'2', '2', '2', '3', '3', '3', '4', '4', '4',
                                                 '5', '5', '5', '6', '6', '6', '7', '7', '7',
                                                 '7', '8', '8', '8', '9', '9', '9', '9'};

constexpr char32_t kKelvinSign = 0x212A;           // lower-cases to 'k'
constexpr char32_t kCapitalIWithDotAbove = 0x0130; // lower-cases to 'i'

// The only non-ASCII characters whose lower-case form is an ASCII letter.
char keypadDigitOfNonAscii(char32_t c) noexcept
{
    if (c == kKelvinSign)
        return keypadDigitOfAscii('k');
    if (c == kCapitalIWithDotAbove)
        return keypadDigitOfAscii('i');
    return 0;
}

} // namespace

char keypadDigitOfAscii(char c) noexcept
{
    if (c >= 'a' && c <= 'z')
        return kDigitOfLetter[static_cast<std::size_t>(c - 'a')];
    if (c >= 'A' && c <= 'Z')
        return kDigitOfLetter[static_cast<std::size_t>(c - 'A')];
    return 0;
}

QString FilterChars(const QString& text, const QString& set)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (!set.contains(c))
            result.append(c);
    }
    return result;
}

QString RemoveDigits(const QString& text)
{
    return FilterChars(text, QStringLiteral("0123456789"));
}

QString LettersToKeypadDigits(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QString withoutDigits = RemoveDigits(text);
    QString result;
    // Character by character with the simple (one-to-one) case mapping, so that
    // lower-casing never changes the number of characters walked.
    for (char32_t c : withoutDigits.toUcs4()) {
        const char32_t lower = QChar::toLower(c);
        const char digit =
            lower < 0x80 ? keypadDigitOfAscii(static_cast<char>(lower)) : keypadDigitOfNonAscii(c);
        if (digit != 0)
            result.append(QLatin1Char(digit));
    }
    return result;
}

std::string LettersToKeypadDigits(std::string_view utf8)
{
    std::string result;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            if (const char digit = keypadDigitOfAscii(static_cast<char>(b)))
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

#pragma once
// Telephone-keypad letter mapping: the one text transformation of Phonalyx.
// "1-800-FLOWERS" becomes "3569377"; every character that is not one of the
// 26 Latin letters (after lower-casing) is dropped, digits included.

#include <QString>
#include <string>
#include <string_view>

namespace phonalyx {

// The keypad digit ('2'..'9') of an ASCII letter of either case, or 0.
char keypadDigitOfAscii(char c) noexcept;

// The text with every character that occurs in `set` removed (exact,
// case-sensitive comparison of UTF-16 code units); the rest keep their order.
QString FilterChars(const QString& text, const QString& set);

// FilterChars(text, "0123456789").
QString RemoveDigits(const QString& text);

// The keypad digits of the Latin letters of `text`, in order. A character
// counts as a letter when its lower-case form is one of a..z; besides A..Z that
// holds for KELVIN SIGN (U+212A -> k) and LATIN CAPITAL I WITH DOT (U+0130 -> i).
QString LettersToKeypadDigits(const QString& text);

// The same mapping on UTF-8 text, for the spreadsheet engine's hot path.
// Bytes that are not valid UTF-8 are dropped like any other non-letter.
std::string LettersToKeypadDigits(std::string_view utf8);

} // namespace phonalyx

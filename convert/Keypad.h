#pragma once
// Telephone-keypad letter mapping: the one text transformation of Phonalyx.
// "1-800-FLOWERS" becomes "3569377"; every character that is not one of the
// 26 Latin letters (after lower-casing) is dropped, digits included.

#include <string>
#include <string_view>

namespace phonalyx {

// The keypad digit ('2'..'9') of an ASCII letter of either case, or 0.
char keypadDigitOfAscii(char c) noexcept;

// The keypad digits of the Latin letters of UTF-8 `text`, in order. A
// character counts as a letter when its lower-case form is one of a..z;
// besides A..Z that holds for KELVIN SIGN (U+212A -> k) and LATIN CAPITAL I
// WITH DOT (U+0130 -> i). Bytes that are not valid UTF-8 are dropped like any
// other non-letter.
std::string LettersToKeypadDigits(std::string_view utf8);

} // namespace phonalyx

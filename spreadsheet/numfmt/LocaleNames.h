#pragma once
// Month and day names in the languages a [$-xxxx] locale tag can name.
// Languages are Windows primary language ids (lcid & 0x3FF); unknown ones
// fall back to English.

#include <string_view>

namespace phonalyx::spreadsheet::detail {

inline constexpr int kEnglish = 0x09;

// month 1..12
std::string_view monthName(int language, int month, bool abbreviated) noexcept;
// weekday 0 (Sunday) .. 6 (Saturday)
std::string_view dayName(int language, int weekday, bool abbreviated) noexcept;
// The primary language of a locale id, or English for ids without names here.
int languageOfLocale(unsigned lcid) noexcept;
// The same for a language tag such as de-DE.
int languageOfTag(std::string_view tag) noexcept;

} // namespace phonalyx::spreadsheet::detail

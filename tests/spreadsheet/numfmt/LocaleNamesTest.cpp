#include "FormatCases.h"

namespace phonalyx::spreadsheet::test {
namespace {

constexpr double kMarch1of2021 = 44256; // a Monday

// A [$-xxxx] tag names the language of month and day names; a currency tag
// [$sym-xxxx] shows its symbol; separators stay those of English (United States).
// clang-format off
constexpr FormatCase kLanguages[] = {
    {"[$-409]mmmm dddd", kMarch1of2021, "March Monday"},
    {"[$-809]mmmm", kMarch1of2021, "March"},
    {"[$-407]mmmm dddd", kMarch1of2021, "M\xC3\xA4rz Montag"},
    {"[$-407]mmm ddd", kMarch1of2021 + 216, "Okt So"},
    {"[$-40C]mmmm dddd", kMarch1of2021, "mars lundi"},
    {"[$-40C]mmm", kMarch1of2021 - 59, "janv."},
    {"[$-C0A]mmmm dddd", kMarch1of2021, "marzo lunes"},
    {"[$-40A]mmm", kMarch1of2021 - 59, "ene."},
    {"[$-410]mmmm dddd", kMarch1of2021, "marzo luned\xC3\xAC"},
    {"[$-410]mmm", kMarch1of2021 + 61, "mag"},
    {"[$-816]mmmm", kMarch1of2021, "mar\xC3\xA7o"},
    {"[$-416]dddd", kMarch1of2021, "segunda-feira"},
    {"[$-413]mmmm dddd", kMarch1of2021, "maart maandag"},
    {"[$-813]mmm", kMarch1of2021, "mrt"},
    {"[$-407]mmmmm", kMarch1of2021, "M"},
    {"[$-411]mmmm", kMarch1of2021, "March"}, // no names here for Japanese: English
    {"[$-1000407]mmmm", kMarch1of2021, "M\xC3\xA4rz"},
    {"[$-407]d. mmmm yyyy", kMarch1of2021, "1. M\xC3\xA4rz 2021"},
    {"[$-de-DE]mmmm", kMarch1of2021, "M\xC3\xA4rz"},
    {"[$-fr-FR]dddd", kMarch1of2021, "lundi"},
    {"[$-en-US]mmmm", kMarch1of2021, "March"},
};
// clang-format on

// clang-format off
constexpr FormatCase kCurrencies[] = {
    {"[$\xE2\x82\xAC-407]#,##0.00", 1234.5,
     "\xE2\x82\xAC"
     "1,234.50"},
    {"#,##0.00 [$\xE2\x82\xAC-407]", 1234.5, "1,234.50 \xE2\x82\xAC"},
    {"[$USD] #,##0", 5, "USD 5"},
    {"[$$-409]#,##0.00", 5, "$5.00"},
    {"[$CHF-807] 0", 5, "CHF 5"},
};
// clang-format on

TEST(LocaleNames, MonthAndDayNamesFollowTheLocaleTag)
{
    expectShown(kLanguages);
}
TEST(LocaleNames, CurrencyTagsShowTheirSymbol)
{
    expectShown(kCurrencies);
}

} // namespace
} // namespace phonalyx::spreadsheet::test

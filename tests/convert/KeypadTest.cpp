#include "convert/Keypad.h"

#include "tests/support/QtPrinters.h"

#include <QString>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

struct KeypadCase {
    const char16_t* input;
    const char* digits;
};

// The keypad table: every letter of both cases, and texts as cells show them.
constexpr KeypadCase kCases[] = {
    {u"", ""},
    {u"abc def ghi jkl mno pqrs tuv wxyz", "22233344455566677778889999"},
    {u"ABC DEF GHI JKL MNO PQRS TUV WXYZ", "22233344455566677778889999"},
    {u"1-800-FLOWERS", "3569377"},
    {u"Hello World", "4355696753"},
    {u"QZ qz", "7979"},
    {u"12345", ""},
    {u"8/31/2021", ""},
    {u"$1,234.50", ""},
    {u"#N/A", "62"},
    {u"TRUE", "8783"},
    {u"ab\ncd", "2223"},
    {u"a\tb\r\nc", "222"},
    {u"\u00C7a va", "282"},             // accented letters are dropped
    {u"stra\u00DFe", "78723"},          // so is sharp s
    {u"\u0391\u03B2\u0413 \u05D0", ""}, // Greek, Cyrillic, Hebrew letters
    {u"\uFF21\uFF42", ""},              // fullwidth Latin letters are not a..z
    {u"\u212A", "5"},                   // KELVIN SIGN lower-cases to k
    {u"\u0130stanbul", "47826285"},     // capital I with dot lower-cases to i
    {u"\U0001F600x", "9"},              // a surrogate pair is skipped whole
    {u"1.23457E+12", "3"},
};

TEST(Keypad, MapsLettersAndDropsEverythingElse)
{
    for (const auto& c : kCases) {
        const std::string input = QString::fromUtf16(c.input).toStdString();
        EXPECT_EQ(LettersToKeypadDigits(std::string_view(input)), c.digits) << input;
    }
}

// Unicode's simple lower-case mapping decides what a letter is; Qt's tables
// serve as the independent reference for every code point.
TEST(Keypad, AgreesWithTheLowerCaseMappingForEveryCodePoint)
{
    for (char32_t cp = 1; cp < 0x110000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        // Unicode lower-cases U+0130 to i; Qt's table keeps it for its
        // special casing.
        const char32_t lower = cp == 0x130 ? U'i' : QChar::toLower(cp);
        const std::string expected =
            lower >= 'a' && lower <= 'z'
                ? std::string(1, keypadDigitOfAscii(static_cast<char>(lower)))
                : std::string();
        ASSERT_EQ(LettersToKeypadDigits(std::string_view(QString::fromUcs4(&cp, 1).toStdString())),
                  expected)
            << "code point " << std::hex << static_cast<unsigned>(cp);
    }
}

TEST(Keypad, Utf8PathDropsMalformedBytes)
{
    EXPECT_EQ(LettersToKeypadDigits(std::string_view("\xC4\xE2\x84"
                                                     "a\xAA\xFF"
                                                     "b")),
              "22");
}

} // namespace
} // namespace phonalyx

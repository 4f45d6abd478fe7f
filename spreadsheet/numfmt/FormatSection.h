#pragma once
// The parsed form of a format code: up to four sections, each a sequence of
// tokens plus what the renderers need to know about it up front.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace phonalyx::spreadsheet::detail {

enum class TokenKind : std::uint8_t {
    Literal, // text shown as written
    Digit,   // placeholder '0', '#' or '?' (in `ch`)
    DecimalPoint,
    Comma,          // a thousands separator or scaling comma, until analysed
    Percent,        // shows '%' and scales by 100
    Exponent,       // E+ E- e+ e- (`ch` is 'E' or 'e', `count` 1 when '+' shows always)
    FractionBar,    // the '/' between numerator and denominator
    TextValue,      // '@'
    General,        // the word General inside a section
    Year,           // `count` letters
    Month,          // m..mmmmm
    Minute,         // m or mm after an hour or before a second
    Day,            // d..dddd
    Hour,           // h or hh
    Second,         // s or ss
    SubSecond,      // `count` digits of a second after the decimal point
    AmPm,           // `text` holds the morning and `text2` the afternoon marker
    ElapsedHours,   // [h] [hh]
    ElapsedMinutes, // [m] [mm]
    ElapsedSeconds, // [s] [ss]
    BuddhistYear,   // b bb bbbb: the year plus 543
    EraYear,        // e ee: the year of the era, in English the whole year
    EraName,        // g gg ggg: the name of the era
};

struct Token {
    TokenKind kind = TokenKind::Literal;
    char ch = 0;
    int count = 0;
    std::string text;
    std::string text2;
};

enum class SectionKind : std::uint8_t { Number, Fraction, Scientific, DateTime, Text };

enum class Comparison : std::uint8_t {
    None,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Equal,
    NotEqual
};

struct Condition {
    Comparison op = Comparison::None;
    double operand = 0;

    bool matches(double value) const noexcept;
};

struct Section {
    SectionKind kind = SectionKind::Number;
    std::vector<Token> tokens;
    Condition condition;
    int language = 0x09;   // primary language of month and day names (English)
    bool unusable = false; // a code the application refuses (HH[MM], an open bracket)

    // Number sections.
    int integerDigits = 0;  // placeholders before the decimal point (or the mantissa's)
    int fractionDigits = 0; // placeholders after it
    bool grouping = false;  // a thousands separator between integer placeholders
    int thousandsScale = 0; // trailing commas: each divides by 1000
    int percents = 0;       // each multiplies by 100
    bool digitless = false; // neither a digit placeholder nor General: only text

    // Scientific sections.
    int exponentDigits = 0; // the exponent's 0 placeholders: digits it shows at least

    // Fraction sections: integer, numerator and denominator placeholders, and
    // where they stand among the tokens (the part from integerEnd to
    // denominatorEnd is what a whole number shows as blanks).
    int fractionIntegerDigits = 0;
    int denominatorDigits = 0;
    int fixedDenominator = 0;
    std::size_t integerEnd = 0;
    std::size_t numeratorBegin = 0;
    std::size_t denominatorEnd = 0;

    // Date and time sections.
    int subSecondDigits = 0; // precision the time is rounded to
    bool twelveHour = false;
    bool showsTime = false; // any hour, minute, second or AM/PM part
    bool hijri = false;     // B2: years, months and days of the Hijri calendar
};

} // namespace phonalyx::spreadsheet::detail

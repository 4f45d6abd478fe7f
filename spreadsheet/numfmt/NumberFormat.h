#pragma once
// Number formats: the text a spreadsheet (English, United States) shows for a
// value in a cell of standard width. A format code is parsed once and then
// applied to many values.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace phonalyx::spreadsheet {

enum class DateSystem { Date1900, Date1904 };

class NumberFormat {
public:
    // The General format.
    NumberFormat();
    // Parses a format code once; an empty code is General. Nothing in a code
    // is an error: what the format language does not know shows as text, and
    // a code the application refuses (HH[MM], an open bracket, a fifth
    // section) shows numbers as General.
    explicit NumberFormat(std::string_view code);
    ~NumberFormat();
    NumberFormat(const NumberFormat&);
    NumberFormat& operator=(const NumberFormat&);
    NumberFormat(NumberFormat&&) noexcept;
    NumberFormat& operator=(NumberFormat&&) noexcept;

    // Appends the displayed text of a number to `out`. A date or time the
    // date system cannot show (negative in the 1900 system, after 12/31/9999)
    // shows as "########"; nothing else ever does. Allocates nothing beyond the growth of `out`.
    void format(double value, DateSystem dates, std::string& out) const;
    std::string format(double value, DateSystem dates = DateSystem::Date1900) const;

    // The displayed text of a text value (through the text section, if any).
    std::string formatText(std::string_view text) const;

    // True when the format shows dates or times.
    bool isDateTime() const noexcept;

    const std::string& code() const noexcept;

private:
    struct Compiled;
    std::shared_ptr<const Compiled> m_compiled;
};

// The longest format code the application accepts: a file that holds a
// longer one is damaged, and readers refuse it before it reaches a cell.
inline constexpr std::size_t kLongestFormatCode = 255;

// The length of a code as the application counts it: UTF-16 code units of
// its UTF-8 text, so a character outside the Basic Multilingual Plane counts twice.
std::size_t formatCodeLength(std::string_view code) noexcept;

// The code of a built-in format id as English (United States) shows it, or
// an empty view for an id with no built-in code.
std::string_view builtinFormatCode(int id);

} // namespace phonalyx::spreadsheet

#pragma once
// The styles of an OpenDocument spreadsheet as far as a cell's displayed text
// and its protection need them: cell styles (automatic ones in content.xml,
// common ones in styles.xml, each inheriting from its parent) and the data
// styles they name (number, percentage, currency, date, time, boolean and
// text styles with their conditional maps). A data style is translated once
// into a number-format code and shown by the engine's number formats, with
// the decimal and grouping marks of the style's language.

#include "spreadsheet/numfmt/NumberFormat.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace phonalyx::spreadsheet::ods {

class DataStylesError : public std::runtime_error {
public:
    DataStylesError(std::string what, bool stylesPart, std::size_t at)
        : std::runtime_error(std::move(what))
        , inStylesPart(stylesPart)
        , offset(at)
    {}
    bool inStylesPart; // styles.xml rather than content.xml
    std::size_t offset;
};

// How one data style shows values.
class DataFormat {
public:
    enum class Kind { Number, DateTime, Boolean, Text };

    // `decimalMark` and `groupMark` replace the "." and "," a format code
    // shows ("" keeps them).
    DataFormat(Kind kind, std::string_view code, bool showsDate, std::string decimalMark,
               std::string groupMark);

    Kind kind() const noexcept { return m_kind; }
    const std::string& code() const noexcept { return m_format.code(); }

    // A number as the style shows it; `calendarOffset` turns the document's
    // day numbers into days since 1899-12-30 for dates.
    // False when the value lies outside what the style can show (a date
    // before 1900); the caller then shows the stored text.
    bool appendNumber(double value, double calendarOffset, std::string& out) const;
    // A text value through the style's text part ("@" when it has none).
    std::string text(std::string_view value) const;

private:
    Kind m_kind;
    NumberFormat m_format;
    bool m_showsDate;
    std::string m_decimalMark;
    std::string m_groupMark;
};

// What a cell takes from its resolved cell style.
struct CellStyle {
    const DataFormat* format = nullptr; // null: the value's own default
    // A data style is named but cannot be shown here (missing, or with parts
    // a format code lacks): the stored text shows it better.
    bool untranslated = false;
    bool locked = true; // ODF's default is a protected cell
    // A date style whose words (month, weekday names, AM/PM) are in a
    // language other than English: the stored text shows them better.
    bool foreignWords = false;
};

class DataStyles {
public:
    // Reads the styles of styles.xml and the automatic styles of content.xml
    // (the XML of its <office:automatic-styles> element, found at
    // `automaticOffset` in that part); either may be empty. Throws
    // DataStylesError for XML that is not well-formed.
    DataStyles(std::string_view stylesXml, std::string_view automaticStylesXml,
               std::uint64_t automaticOffset = 0);
    ~DataStyles();
    DataStyles(const DataStyles&) = delete;
    DataStyles& operator=(const DataStyles&) = delete;

    // The index of a cell style by name ("Default" for cells without one).
    std::uint32_t cellStyleIndex(std::string_view name);
    const CellStyle& cellStyle(std::uint32_t index) const { return m_cellStyles[index]; }

private:
    struct Impl;
    CellStyle resolve(std::string_view name) const;

    std::unique_ptr<Impl> m_impl;
    std::vector<CellStyle> m_cellStyles;
    std::unordered_map<std::string, std::uint32_t> m_indexByName;
};

} // namespace phonalyx::spreadsheet::ods

#pragma once
// The values formulas compute with: numbers, text, booleans, errors and
// blanks, arrays of them, and references to cells (for the functions that
// take a reference rather than what it holds).

#include "spreadsheet/core/CellRef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::formula {

enum class ErrorCode : std::uint8_t {
    Null,
    Div0,
    Value,
    Ref,
    Name,
    Num,
    NA,
    GettingData,
    Spill,
    Calc
};

std::string_view errorText(ErrorCode code) noexcept;            // "#DIV/0!"
std::optional<ErrorCode> parseErrorText(std::string_view text); // case-insensitive
int errorNumber(ErrorCode code) noexcept;                       // as ERROR.TYPE gives it

// A block of cells on one sheet or the same block on a run of sheets.
struct Area {
    int firstSheet = 0;
    int lastSheet = 0;
    CellRect rect;
    std::int64_t rows() const { return rect.lastRow - rect.firstRow + 1; }
    std::int64_t columns() const { return rect.lastColumn - rect.firstColumn + 1; }
};

class Value;

struct ArrayData {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::vector<Value> items; // row by row
};

class Value {
public:
    enum class Type : std::uint8_t { Blank, Number, Text, Boolean, Error, Array, Reference };

    Value() = default;
    static Value number(double n);
    static Value text(std::string t);
    static Value boolean(bool b);
    static Value error(ErrorCode e);
    static Value array(ArrayData data);
    static Value reference(std::vector<Area> areas);
    static Value reference(const Area& area) { return reference(std::vector<Area>{area}); }

    Type type() const noexcept { return m_type; }
    bool isBlank() const noexcept { return m_type == Type::Blank; }
    bool isNumber() const noexcept { return m_type == Type::Number; }
    bool isText() const noexcept { return m_type == Type::Text; }
    bool isBoolean() const noexcept { return m_type == Type::Boolean; }
    bool isError() const noexcept { return m_type == Type::Error; }
    bool isArray() const noexcept { return m_type == Type::Array; }
    bool isReference() const noexcept { return m_type == Type::Reference; }

    double asNumber() const noexcept { return m_number; } // numbers and booleans
    bool asBoolean() const noexcept { return m_number != 0; }
    ErrorCode asError() const noexcept { return m_error; }
    const std::string& asText() const noexcept { return m_text; }
    const ArrayData& asArray() const { return *m_array; }
    const std::vector<Area>& asAreas() const { return *m_areas; }

    friend bool operator==(const Value& a, const Value& b);

private:
    Type m_type = Type::Blank;
    ErrorCode m_error = ErrorCode::Value;
    double m_number = 0;
    std::string m_text;
    std::shared_ptr<const ArrayData> m_array;
    std::shared_ptr<const std::vector<Area>> m_areas;
};

// A number as text the way formulas turn numbers into text (up to 15
// significant digits, scientific notation only for very large or small
// magnitudes): 0.1+0.2 -> "0.3", 1E+20 -> "1E+20".
std::string numberToText(double n);

// Text as a number the way the application reads typed text: "1,000",
// " 12 ", "1e3", "50%", "$12", "(5)"; dates and times such as "2024-01-31"
// and "13:30" give their serial numbers. nullopt when the text is no number.
std::optional<double> textToNumber(std::string_view text, bool dates1904 = false);

// Rounds to 15 significant digits, as the application stores results.
double roundTo15Digits(double n);

// Case-insensitive comparison of texts (-1, 0, 1), ASCII and Latin letters
// folded.
int compareText(std::string_view a, std::string_view b);
std::string upperText(std::string_view text);
std::string lowerText(std::string_view text);

} // namespace phonalyx::spreadsheet::formula

#pragma once
// A value as the tests write it: numbers as formulas turn them into text,
// text in quotes, arrays in braces.

#include "spreadsheet/formula/Value.h"

#include <string>

namespace phonalyx::test {

inline std::string show(const spreadsheet::formula::Value& v)
{
    using spreadsheet::formula::Value;
    switch (v.type()) {
    case Value::Type::Blank:
        return "(blank)";
    case Value::Type::Number:
        return spreadsheet::formula::numberToText(
            spreadsheet::formula::roundTo15Digits(v.asNumber()));
    case Value::Type::Text:
        return "\"" + v.asText() + "\"";
    case Value::Type::Boolean:
        return v.asBoolean() ? "TRUE" : "FALSE";
    case Value::Type::Error:
        return std::string(spreadsheet::formula::errorText(v.asError()));
    case Value::Type::Array: {
        const auto& d = v.asArray();
        std::string out = "{";
        for (std::int32_t r = 0; r < d.rows; ++r)
            for (std::int32_t c = 0; c < d.columns; ++c) {
                if (r || c)
                    out += c ? "," : ";";
                out += show(d.items[static_cast<std::size_t>(r * d.columns + c)]);
            }
        return out + "}";
    }
    case Value::Type::Reference:
        return "(reference)";
    }
    return "?";
}

} // namespace phonalyx::test

#include "NumberFormat.h"

#include "DateTimeSection.h"
#include "FormatParser.h"
#include "GeneralNumber.h"
#include "NumberSection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace phonalyx::spreadsheet {

using detail::Section;
using detail::SectionKind;

struct NumberFormat::Compiled {
    std::string code;
    bool general = true;
    bool dateTime = false;
    bool conditional = false;
    std::vector<Section> sections; // empty for General
    int numberSections = 0;        // the leading sections that numbers go through
    int textSection = -1;          // the section text values go through, if any
    // Under conditions, whether a negative value shows its minus sign in each
    // section: not in a section that only negative values can reach.
    std::array<bool, 3> minusShown = {true, true, true};
};

namespace {

// What a cell of standard width shows for a date or time it cannot show.
constexpr std::string_view kUnshowable = "########";

struct Choice {
    const Section* section = nullptr;
    bool minus = false; // whether a negative value shows its minus sign
};

// Whether a value reaches `index`: every section before it has a condition
// that fails and its own condition, if any, holds.
bool reaches(const std::vector<Section>& sections, std::size_t index, double value)
{
    for (std::size_t i = 0; i < index; ++i) {
        const detail::Condition& condition = sections[i].condition;
        if (condition.op == detail::Comparison::None || condition.matches(value))
            return false;
    }
    return sections[index].condition.matches(value);
}

// Tries 0, a huge value and every operand with its neighbours: the only
// places where the outcome of a set of comparisons can change.
bool reachedByNonNegative(const std::vector<Section>& sections, std::size_t index)
{
    std::vector<double> candidates = {0.0, 1e300};
    for (const Section& section : sections) {
        if (section.condition.op == detail::Comparison::None)
            continue;
        const double operand = section.condition.operand;
        candidates.push_back(operand);
        candidates.push_back(std::nextafter(operand, -1e300));
        candidates.push_back(std::nextafter(operand, 1e300));
    }
    for (const double v : candidates) {
        if (v >= 0 && reaches(sections, index, v))
            return true;
    }
    return false;
}

// Without conditions: positive;negative;zero, where the negative section
// shows the value without its sign. With conditions each section applies
// when its condition holds, a section without one to all that is left.
Choice chooseSection(const std::vector<Section>& sections, int count, bool conditional,
                     const std::array<bool, 3>& minusShown, double value)
{
    if (!conditional) {
        if (count == 1 || value > 0 || (value == 0 && count == 2))
            return {&sections[0], count == 1};
        if (value < 0)
            return {&sections[1], false};
        return {&sections[2], false};
    }
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const Section& section = sections[index];
        if (section.condition.op == detail::Comparison::None || section.condition.matches(value))
            return {&section, minusShown[index]};
    }
    return {};
}

void appendUnshowable(std::string& out)
{
    out += kUnshowable;
}

} // namespace

NumberFormat::NumberFormat()
    : NumberFormat("General")
{}

NumberFormat::NumberFormat(std::string_view code)
{
    auto compiled = std::make_shared<Compiled>();
    compiled->code = std::string(code);
    if (!detail::isGeneralCode(code)) {
        compiled->sections = detail::parseFormatCode(code);
        // The fourth section is for text; so is a last section that holds @
        // (as in m/d/yyyy;@), which leaves the sections before it to numbers.
        const int count = static_cast<int>(compiled->sections.size());
        compiled->numberSections = std::min(count, 3);
        if (count == 4) {
            compiled->textSection = 3;
        } else if (compiled->sections.back().kind == SectionKind::Text) {
            compiled->textSection = count - 1;
            compiled->numberSections = std::max(count - 1, 1);
        }
        compiled->general = compiled->sections.size() == 1 &&
                            compiled->sections[0].tokens.size() == 1 &&
                            compiled->sections[0].tokens[0].kind == detail::TokenKind::General;
        // A code the application cannot use shows numbers as General and
        // text as it is, never digits of a misread code.
        bool unusable = detail::sectionCount(code) > 4;
        for (const Section& section : compiled->sections)
            unusable = unusable || section.unusable;
        if (unusable) {
            compiled->sections.clear();
            compiled->textSection = -1;
            compiled->general = true;
            m_compiled = std::move(compiled);
            return;
        }
        for (int i = 0; i < compiled->numberSections; ++i) {
            const Section& section = compiled->sections[static_cast<std::size_t>(i)];
            compiled->dateTime = compiled->dateTime || section.kind == SectionKind::DateTime;
            compiled->conditional =
                compiled->conditional || section.condition.op != detail::Comparison::None;
        }
        // Beside conditions elsewhere, a first section without one keeps its
        // usual range: not negative (not positive either when a third follows).
        detail::Condition& first = compiled->sections[0].condition;
        if (compiled->conditional && first.op == detail::Comparison::None) {
            first.op = compiled->numberSections >= 3 ? detail::Comparison::Greater
                                                     : detail::Comparison::GreaterEqual;
            first.operand = 0;
        }
        // A lone section keeps the minus sign whatever its condition.
        for (int i = 0;
             compiled->conditional && compiled->numberSections > 1 && i < compiled->numberSections;
             ++i) {
            const auto index = static_cast<std::size_t>(i);
            compiled->minusShown[index] = reachedByNonNegative(compiled->sections, index);
        }
    }
    m_compiled = std::move(compiled);
}

NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(const NumberFormat&) = default;
NumberFormat& NumberFormat::operator=(const NumberFormat&) = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;

void NumberFormat::format(double value, DateSystem dates, std::string& out) const
{
    const Compiled& compiled = *m_compiled;
    if (compiled.general || !std::isfinite(value)) {
        detail::appendGeneral(value, out);
        return;
    }
    const Choice choice = chooseSection(compiled.sections, compiled.numberSections,
                                        compiled.conditional, compiled.minusShown, value);
    if (choice.section == nullptr) {
        // No condition takes the value: the application falls back to General.
        detail::appendGeneral(value, out);
        return;
    }
    const Section& section = *choice.section;
    // A section that shows no digits of the value shows no sign either.
    const bool negative = value < 0 && choice.minus && !section.digitless;
    const double magnitude = std::fabs(value);
    switch (section.kind) {
    case SectionKind::Text:
        // A number under a text-only format shows as General.
        detail::appendGeneral(negative ? value : magnitude, out);
        return;
    case SectionKind::DateTime: {
        // The 1900 system cannot show times before its start, whichever
        // section a negative value goes through; the 1904 system shows them
        // with a minus sign.
        if (value < 0 && dates == DateSystem::Date1900) {
            appendUnshowable(out);
            return;
        }
        const std::size_t mark = out.size();
        if (negative)
            out += '-';
        if (!detail::appendDateTime(section, magnitude, dates, out)) {
            out.resize(mark);
            appendUnshowable(out);
        }
        return;
    }
    case SectionKind::Number: {
        const std::size_t mark = out.size();
        if (negative)
            out += '-';
        // A one-section format drops the sign of a number that rounds to zero
        // (-0.001 under 0.00 shows 0.00); one with sections of its own keeps it.
        if (detail::appendDecimalSection(section, magnitude, out) && negative &&
            compiled.sections.size() == 1)
            out.erase(mark, 1);
        return;
    }
    case SectionKind::Scientific:
        if (negative)
            out += '-';
        detail::appendScientificSection(section, magnitude, out);
        return;
    case SectionKind::Fraction:
        if (negative)
            out += '-';
        detail::appendFractionSection(section, magnitude, out);
        return;
    }
}

std::string NumberFormat::format(double value, DateSystem dates) const
{
    std::string out;
    format(value, dates, out);
    return out;
}

std::string NumberFormat::formatText(std::string_view text) const
{
    const Compiled& compiled = *m_compiled;
    if (compiled.textSection < 0)
        return std::string(text);
    const Section* section = &compiled.sections[static_cast<std::size_t>(compiled.textSection)];
    std::string out;
    for (const detail::Token& token : section->tokens) {
        switch (token.kind) {
        case detail::TokenKind::TextValue:
        case detail::TokenKind::General:
            out += text;
            break;
        case detail::TokenKind::Literal:
            out += token.text;
            break;
        case detail::TokenKind::Digit:
        case detail::TokenKind::DecimalPoint:
        case detail::TokenKind::Percent:
            out += token.ch;
            break;
        default:
            break;
        }
    }
    return out;
}

std::size_t formatCodeLength(std::string_view code) noexcept
{
    std::size_t units = 0;
    for (const char c : code) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1; // a four-byte sequence is a surrogate pair
    }
    return units;
}

bool NumberFormat::isDateTime() const noexcept
{
    return m_compiled->dateTime;
}

const std::string& NumberFormat::code() const noexcept
{
    return m_compiled->code;
}

} // namespace phonalyx::spreadsheet

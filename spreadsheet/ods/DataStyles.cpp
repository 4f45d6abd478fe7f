#include "DataStyles.h"

#include <pugixml.hpp>

#include <array>
#include <cmath>
#include <cstring>

namespace phonalyx::spreadsheet::ods {

namespace {

// Literal '.' and ',' of a style whose language swaps the marks stand in
// these private-use characters until the marks have been swapped.
constexpr std::string_view kLiteralPoint = "\xEE\x80\x80"; // U+E000
constexpr std::string_view kLiteralComma = "\xEE\x80\x81"; // U+E001

std::string_view localName(const char* qualified)
{
    const char* colon = std::strchr(qualified, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(qualified);
}

// An attribute by its local name; foreign extensions (LibreOffice's
// calcext:/loext:) never shadow the standard attribute of the same name.
std::string_view attr(const pugi::xml_node& node, std::string_view name)
{
    std::string_view found;
    bool foundStandard = false;
    for (const auto& a : node.attributes()) {
        if (localName(a.name()) != name)
            continue;
        const std::string_view qualified = a.name();
        const bool extension = qualified.starts_with("calcext:") || qualified.starts_with("loext:");
        if (!foundStandard || !extension) {
            found = a.value();
            foundStandard = foundStandard || !extension;
        }
    }
    return found;
}

int intAttr(const pugi::xml_node& node, std::string_view name, int fallback)
{
    const std::string_view value = attr(node, name);
    if (value.empty())
        return fallback;
    int result = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return fallback;
        result = result * 10 + (c - '0');
        if (result > 30)
            return 30; // more digits than a double holds
    }
    return result;
}

struct Marks {
    std::string decimal; // "" keeps "."
    std::string group;   // "" keeps ","
};

// The decimal and grouping marks of a style's language, as the spreadsheet
// application shows them for that language.
Marks marksOf(std::string_view language, std::string_view country)
{
    static constexpr std::array<std::string_view, 9> dotGroup = {"de", "es", "it", "nl", "pt",
                                                                 "id", "tr", "da", "el"};
    static constexpr std::array<std::string_view, 18> spaceGroup = {
        "fr", "ru", "pl", "cs", "sk", "sv", "fi", "nb", "nn",
        "no", "uk", "be", "bg", "hu", "lt", "lv", "et", "kk"};
    static constexpr std::array<std::string_view, 8> otherComma = {"ro", "sl", "hr", "sr",
                                                                   "ca", "vi", "is", "gl"};
    if (language == "de" && (country == "CH" || country == "LI"))
        return {".", "\xE2\x80\x99"};
    for (const auto l : dotGroup)
        if (language == l)
            return {",", "."};
    for (const auto l : spaceGroup)
        if (language == l)
            return {",", "\xC2\xA0"};
    for (const auto l : otherComma)
        if (language == l)
            return {",", "."};
    return {};
}

bool swapsMarks(const Marks& marks)
{
    return !marks.decimal.empty() || !marks.group.empty();
}

// Appends `text` as a literal of a format code.
void appendLiteral(std::string& code, std::string_view text, bool percentSign, bool swapMarks)
{
    std::string quoted;
    auto flush = [&] {
        if (!quoted.empty())
            code += '"' + quoted + '"';
        quoted.clear();
    };
    for (const char c : text) {
        if (c == '"') {
            flush();
            code += "\\\"";
        } else if (c == '%' && percentSign) {
            flush();
            code += '%';
        } else if (swapMarks && c == '.') {
            quoted += kLiteralPoint;
        } else if (swapMarks && c == ',') {
            quoted += kLiteralComma;
        } else {
            quoted += c;
        }
    }
    flush();
}

std::string numberCode(const pugi::xml_node& number)
{
    const int decimals = intAttr(number, "decimal-places", -1);
    if (decimals < 0)
        return "General";
    const int minDecimals = std::min(intAttr(number, "min-decimal-places", decimals), decimals);
    const int minInteger = intAttr(number, "min-integer-digits", 0);
    const bool grouping = attr(number, "grouping") == "true";

    std::string code;
    if (grouping) {
        code.assign(static_cast<std::size_t>(std::max(0, 4 - minInteger)), '#');
        code.append(static_cast<std::size_t>(minInteger), '0');
        code.insert(1, 1, ',');
    } else {
        code = minInteger == 0 ? std::string("#")
                               : std::string(static_cast<std::size_t>(minInteger), '0');
    }
    if (decimals > 0) {
        code += '.';
        code.append(static_cast<std::size_t>(minDecimals), '0');
        code.append(static_cast<std::size_t>(decimals - minDecimals), '#');
    }
    // A display factor of 1000 (or 1000000) scales by a trailing comma each.
    const std::string_view factor = attr(number, "display-factor");
    for (std::size_t zeros = factor.size() > 1 ? factor.size() - 1 : 0; zeros >= 3; zeros -= 3)
        code += ',';
    return code;
}

std::string scientificCode(const pugi::xml_node& number)
{
    const int decimals = intAttr(number, "decimal-places", 0);
    const int minInteger = std::max(1, intAttr(number, "min-integer-digits", 1));
    const int exponent = std::max(1, intAttr(number, "min-exponent-digits", 2));
    std::string code(static_cast<std::size_t>(minInteger), '0');
    if (decimals > 0)
        code += '.' + std::string(static_cast<std::size_t>(decimals), '0');
    return code + "E+" + std::string(static_cast<std::size_t>(exponent), '0');
}

std::string fractionCode(const pugi::xml_node& fraction)
{
    std::string code;
    const std::string_view integer = attr(fraction, "min-integer-digits");
    if (!integer.empty())
        code =
            integer == "0"
                ? "# "
                : std::string(static_cast<std::size_t>(intAttr(fraction, "min-integer-digits", 1)),
                              '0') +
                      ' ';
    const int numerator = std::max(1, intAttr(fraction, "min-numerator-digits", 1));
    code.append(static_cast<std::size_t>(numerator), '?');
    code += '/';
    const std::string_view denominator = attr(fraction, "denominator-value");
    if (!denominator.empty() &&
        denominator.find_first_not_of("0123456789") == std::string_view::npos)
        code += denominator;
    else
        code.append(
            static_cast<std::size_t>(std::max(1, intAttr(fraction, "min-denominator-digits", 1))),
            '?');
    return code;
}

struct Section {
    std::string code;
    bool translated = true; // false: a part the format language cannot show
    bool showsDate = false;
    bool words = false; // month or weekday names, AM/PM
};

Section sectionCode(const pugi::xml_node& style, bool swapMarks)
{
    Section section;
    const std::string_view family = localName(style.name());
    const bool percentage = family == "percentage-style";
    const bool elapsed = attr(style, "truncate-on-overflow") == "false";
    bool firstTimePart = true;
    auto timePart = [&](std::string part) {
        if (elapsed && firstTimePart)
            part = '[' + part + ']';
        firstTimePart = false;
        section.code += part;
    };
    for (const auto& part : style.children()) {
        if (part.type() != pugi::node_element)
            continue;
        const std::string_view name = localName(part.name());
        const bool isLong = attr(part, "style") == "long";
        if (name == "number") {
            section.code += numberCode(part);
            // Text set among the digits has no place in a format code.
            for (const auto& inner : part.children())
                if (localName(inner.name()) == "embedded-text")
                    section.translated = false;
        } else if (name == "scientific-number") {
            section.code += scientificCode(part);
        } else if (name == "fraction") {
            section.code += fractionCode(part);
        } else if (name == "text") {
            appendLiteral(section.code, part.text().get(), percentage, swapMarks);
        } else if (name == "currency-symbol") {
            appendLiteral(section.code, part.text().get(), false, swapMarks);
        } else if (name == "text-content") {
            section.code += '@';
        } else if (name == "day") {
            section.code += isLong ? "dd" : "d";
            section.showsDate = true;
        } else if (name == "month") {
            const bool textual = attr(part, "textual") == "true";
            section.code += textual ? (isLong ? "mmmm" : "mmm") : (isLong ? "mm" : "m");
            section.words = section.words || textual;
            section.showsDate = true;
        } else if (name == "year") {
            section.code += isLong ? "yyyy" : "yy";
            section.showsDate = true;
        } else if (name == "day-of-week") {
            section.code += isLong ? "dddd" : "ddd";
            section.words = true;
            section.showsDate = true;
        } else if (name == "hours") {
            timePart(isLong ? "hh" : "h");
        } else if (name == "minutes") {
            timePart(isLong ? "mm" : "m");
        } else if (name == "seconds") {
            std::string seconds = isLong ? "ss" : "s";
            const int decimals = intAttr(part, "decimal-places", 0);
            if (decimals > 0)
                seconds += '.' + std::string(static_cast<std::size_t>(std::min(decimals, 3)), '0');
            timePart(seconds);
        } else if (name == "am-pm") {
            section.code += "AM/PM";
            section.words = true;
        } else if (name == "boolean" || name == "text-properties" || name == "map" ||
                   name == "fill-character") {
            // Booleans show by kind; colours and fills change no text.
        } else if (name == "era" || name == "quarter" || name == "week-of-year" ||
                   name == "embedded-text") {
            section.translated = false;
        }
    }
    return section;
}

// "value()>=0" -> ">=0"; empty for a condition the format language lacks.
std::string conditionCode(std::string_view condition)
{
    std::string out;
    for (const char c : condition)
        if (c != ' ')
            out += c;
    if (!out.starts_with("value()"))
        return {};
    out.erase(0, 7);
    if (out.starts_with("!="))
        out.replace(0, 2, "<>");
    if (out.empty() || (out[0] != '<' && out[0] != '>' && out[0] != '='))
        return {};
    return out;
}

bool isDataStyle(std::string_view name)
{
    return name == "number-style" || name == "currency-style" || name == "percentage-style" ||
           name == "date-style" || name == "time-style" || name == "boolean-style" ||
           name == "text-style";
}

} // namespace

DataFormat::DataFormat(Kind kind, std::string_view code, bool showsDate, std::string decimalMark,
                       std::string groupMark)
    : m_kind(kind)
    , m_format(code)
    , m_showsDate(showsDate)
    , m_decimalMark(std::move(decimalMark))
    , m_groupMark(std::move(groupMark))
{}

bool DataFormat::appendNumber(double value, double calendarOffset, std::string& out) const
{
    if (m_kind == Kind::Boolean) {
        out += value != 0 ? "TRUE" : "FALSE";
        return true;
    }
    if (m_kind == Kind::DateTime && m_showsDate) {
        // Days since 1899-12-30; the format counts from 1900-01-01 and keeps
        // the leap day 1900 never had, so days before March 1900 move by one.
        value += calendarOffset;
        if (value < 61)
            value -= 1;
        if (value < 1)
            return false;
    }
    const std::size_t from = out.size();
    m_format.format(value, DateSystem::Date1900, out);
    if (m_decimalMark.empty() && m_groupMark.empty())
        return true;
    std::string shown;
    const std::string_view rendered = std::string_view(out).substr(from);
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        const std::string_view rest = rendered.substr(i);
        if (rendered[i] == '.') {
            shown += m_decimalMark.empty() ? "." : m_decimalMark;
        } else if (rendered[i] == ',') {
            shown += m_groupMark.empty() ? "," : m_groupMark;
        } else if (rest.starts_with(kLiteralPoint)) {
            shown += '.';
            i += kLiteralPoint.size() - 1;
        } else if (rest.starts_with(kLiteralComma)) {
            shown += ',';
            i += kLiteralComma.size() - 1;
        } else {
            shown += rendered[i];
        }
    }
    out.resize(from);
    out += shown;
    return true;
}

std::string DataFormat::text(std::string_view value) const
{
    if (m_kind != Kind::Text)
        return std::string(value);
    return m_format.formatText(value);
}

struct DataStyles::Impl {
    pugi::xml_document styles;
    pugi::xml_document automatic;
    // Automatic styles first: their names shadow common ones.
    std::unordered_map<std::string, pugi::xml_node> cellStyles;
    std::unordered_map<std::string, pugi::xml_node> dataStyles;
    pugi::xml_node defaultCellStyle;
    std::unordered_map<std::string, std::unique_ptr<DataFormat>> formats;

    void collect(const pugi::xml_node& root)
    {
        for (const auto& node : root.select_nodes(".//*")) {
            const pugi::xml_node element = node.node();
            const std::string_view name = localName(element.name());
            if (name == "style" && attr(element, "family") == "table-cell")
                cellStyles.emplace(std::string(attr(element, "name")), element);
            else if (name == "default-style" && attr(element, "family") == "table-cell")
                defaultCellStyle = element;
            else if (isDataStyle(name))
                dataStyles.emplace(std::string(attr(element, "name")), element);
        }
    }

    // Data styles whose date words are in a language other than English.
    std::unordered_map<std::string, bool> foreignWords;

    const DataFormat* format(const std::string& name, bool& words)
    {
        auto cached = formats.find(name);
        if (cached == formats.end())
            cached = formats.emplace(name, translate(name)).first;
        const auto foreign = foreignWords.find(name);
        words = foreign != foreignWords.end() && foreign->second;
        return cached->second.get();
    }

    std::unique_ptr<DataFormat> translate(const std::string& name)
    {
        const auto found = dataStyles.find(name);
        if (found == dataStyles.end())
            return nullptr;
        const pugi::xml_node style = found->second;
        const std::string_view family = localName(style.name());
        const Marks marks = marksOf(attr(style, "language"), attr(style, "country"));
        const std::string_view language = attr(style, "language");

        DataFormat::Kind kind = DataFormat::Kind::Number;
        if (family == "date-style" || family == "time-style")
            kind = DataFormat::Kind::DateTime;
        else if (family == "boolean-style")
            kind = DataFormat::Kind::Boolean;
        else if (family == "text-style")
            kind = DataFormat::Kind::Text;
        const bool swap = kind == DataFormat::Kind::Number && swapsMarks(marks);

        // Conditional maps come first, then the style's own section.
        std::vector<std::pair<std::string, Section>> sections;
        for (const auto& map : style.children()) {
            if (localName(map.name()) != "map")
                continue;
            const auto mapped = dataStyles.find(std::string(attr(map, "apply-style-name")));
            const std::string condition = conditionCode(attr(map, "condition"));
            if (mapped == dataStyles.end() || condition.empty() || sections.size() >= 3)
                return nullptr;
            sections.emplace_back(condition, sectionCode(mapped->second, swap));
        }
        sections.emplace_back(std::string(), sectionCode(style, swap));

        bool showsDate = false;
        bool words = false;
        for (const auto& [condition, section] : sections) {
            if (!section.translated)
                return nullptr;
            showsDate = showsDate || section.showsDate;
            words = words || section.words;
        }
        // The usual pairs are plain sections: ">=0" then the rest (negative
        // numbers shown without their sign), or ">0", "<0", then zero.
        std::string code;
        if (sections.size() == 2 && sections[0].first == ">=0") {
            code = sections[0].second.code + ';' + sections[1].second.code;
        } else if (sections.size() == 3 && sections[0].first == ">0" && sections[1].first == "<0") {
            code = sections[0].second.code + ';' + sections[1].second.code + ';' +
                   sections[2].second.code;
        } else {
            for (const auto& [condition, section] : sections) {
                if (!code.empty())
                    code += ';';
                if (!condition.empty())
                    code += '[' + condition + ']';
                code += section.code;
            }
        }
        if (kind == DataFormat::Kind::Text && code.find('@') == std::string::npos)
            code += '@';
        foreignWords[name] = words && !language.empty() && language != "en";
        return std::make_unique<DataFormat>(kind, code, showsDate, swap ? marks.decimal : "",
                                            swap ? marks.group : "");
    }
};

DataStyles::DataStyles(std::string_view stylesXml, std::string_view automaticStylesXml,
                       std::uint64_t automaticOffset)
    : m_impl(std::make_unique<Impl>())
{
    const auto parse = [&](pugi::xml_document& doc, std::string_view xml, bool stylesPart) {
        if (xml.empty())
            return;
        const auto result = doc.load_buffer(xml.data(), xml.size(),
                                            pugi::parse_default | pugi::parse_ws_pcdata_single);
        if (!result)
            throw DataStylesError(result.description(), stylesPart,
                                  static_cast<std::size_t>(result.offset) +
                                      (stylesPart ? 0 : automaticOffset));
    };
    parse(m_impl->automatic, automaticStylesXml, false);
    parse(m_impl->styles, stylesXml, true);
    m_impl->collect(m_impl->automatic);
    m_impl->collect(m_impl->styles);
}

DataStyles::~DataStyles() = default;

std::uint32_t DataStyles::cellStyleIndex(std::string_view name)
{
    const std::string key(name.empty() ? std::string_view("Default") : name);
    const auto found = m_indexByName.find(key);
    if (found != m_indexByName.end())
        return found->second;
    const auto index = static_cast<std::uint32_t>(m_cellStyles.size());
    m_cellStyles.push_back(resolve(key));
    m_indexByName.emplace(key, index);
    return index;
}

CellStyle DataStyles::resolve(std::string_view name) const
{
    CellStyle result;
    std::string dataStyle;
    bool protectionFound = false;
    pugi::xml_node node;
    if (const auto found = m_impl->cellStyles.find(std::string(name));
        found != m_impl->cellStyles.end())
        node = found->second;
    else
        node = m_impl->defaultCellStyle;
    // A style inherits what it does not say from its parent and finally from
    // the default cell style; a bounded walk also ends a loop of parents.
    for (int depth = 0; node && depth < 32; ++depth) {
        if (dataStyle.empty())
            dataStyle = attr(node, "data-style-name");
        if (!protectionFound) {
            for (const auto& properties : node.children()) {
                if (localName(properties.name()) != "table-cell-properties")
                    continue;
                const std::string_view protect = attr(properties, "cell-protect");
                if (!protect.empty()) {
                    protectionFound = true;
                    result.locked = protect.find("protected") != std::string_view::npos;
                }
            }
        }
        if (node == m_impl->defaultCellStyle)
            break;
        const std::string_view parent = attr(node, "parent-style-name");
        const auto found = parent.empty() ? m_impl->cellStyles.end()
                                          : m_impl->cellStyles.find(std::string(parent));
        node = found != m_impl->cellStyles.end() ? found->second : m_impl->defaultCellStyle;
    }
    if (!dataStyle.empty()) {
        result.format = m_impl->format(dataStyle, result.foreignWords);
        result.untranslated = result.format == nullptr;
    }
    return result;
}

} // namespace phonalyx::spreadsheet::ods

#pragma once
// A small pull scanner over XML held in memory, for the parts that are too
// large for a tree (sheet data, shared strings) and for splicing changes into
// parts that must otherwise stay byte for byte. It reports tags and text with
// their byte offsets; it does not expand entities beyond the five predefined
// ones and numeric references, and refuses document type declarations.

#include "spreadsheet/core/SpreadsheetError.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace phonalyx::spreadsheet::xlsx {

// Malformed XML or an impossible value in a part: what is wrong and, where
// the reader knows it, the byte offset in the part. The engine turns it into
// a SpreadsheetError naming the file and the part (damagedPart).
class XmlError : public std::runtime_error {
public:
    explicit XmlError(const std::string& detail, std::optional<std::size_t> offset = std::nullopt)
        : std::runtime_error(detail)
        , m_offset(offset)
    {}
    const std::optional<std::size_t>& offset() const noexcept { return m_offset; }

private:
    std::optional<std::size_t> m_offset;
};

// The engine's error for an XmlError met in `part` of the workbook `file`.
SpreadsheetError damagedPart(const std::string& file, const std::string& part,
                             const XmlError& error);

class XmlScanner {
public:
    enum class Token { StartTag, EndTag, Text, End };

    explicit XmlScanner(std::string_view xml, std::size_t from = 0)
        : m_xml(xml)
        , m_pos(from)
    {}

    // The next tag or text run; comments, processing instructions and the
    // XML declaration are skipped. CDATA sections come as raw text.
    Token next();

    std::string_view name() const noexcept { return m_name; } // as written, with prefix
    std::string_view localName() const noexcept;
    std::string_view prefix() const noexcept; // "" or "x"
    bool selfClosing() const noexcept { return m_selfClosing; }
    bool isCData() const noexcept { return m_cdata; }
    std::size_t begin() const noexcept { return m_begin; }
    std::size_t end() const noexcept { return m_pos; }
    std::string_view token() const noexcept { return m_xml.substr(m_begin, m_pos - m_begin); }
    std::string_view text() const noexcept { return m_text; } // raw, entities not expanded

    // The raw value of an attribute of the current start tag, by local name.
    std::optional<std::string_view> attribute(std::string_view localName) const;

    // Calls visit(localName, rawValue) for the attributes of the current
    // start tag in their order, namespace declarations left out, until it
    // returns false: one pass for a tag whose several attributes are wanted.
    template <typename Visit> void visitAttributes(Visit&& visit) const;

    // The attributes of the current start tag as written.
    std::string_view rawAttributes() const noexcept { return m_attributes; }

    // Skips to the end of the element whose start tag was just read.
    void skipElement();

    // For the element whose start tag was just read: when it holds nothing
    // but text up to a plain end tag, as a cell's value does, moves onto that
    // end tag (as next() would after the text) in one step and returns true.
    // Otherwise (markup, a comment, CDATA, an unusual end tag) moves nowhere
    // and returns false.
    bool skipToPlainEndTag();

    // Byte offset into the document, for error messages.
    std::size_t position() const noexcept { return m_pos; }

private:
    [[noreturn]] void fail(const char* what) const;
    static bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    std::string_view m_xml;
    std::size_t m_pos;
    std::size_t m_begin = 0;
    std::string_view m_name;
    std::string_view m_attributes;
    std::string_view m_text;
    bool m_selfClosing = false;
    bool m_cdata = false;
};

// Appends `raw` with the predefined and numeric entity references expanded.
void appendUnescaped(std::string& out, std::string_view raw);
std::string unescaped(std::string_view raw);

// Calls fn(name, rawValue) for each attribute in `rawAttributes`.
template <typename Fn> void forEachAttribute(std::string_view raw, Fn&& fn);

// A table of the bytes in `members`, for scans that stop at any of them.
constexpr std::array<bool, 256> byteClass(std::string_view members)
{
    std::array<bool, 256> table{};
    for (const char c : members)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}

// The local part of a qualified name ("x:c" -> "c").
inline std::string_view localPart(std::string_view qualifiedName) noexcept
{
    const auto colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

inline std::string_view XmlScanner::localName() const noexcept
{
    return localPart(m_name);
}

} // namespace phonalyx::spreadsheet::xlsx

template <typename Visit>
void phonalyx::spreadsheet::xlsx::XmlScanner::visitAttributes(Visit&& visit) const
{
    const std::string_view a = m_attributes;
    const char* const data = a.data();
    const std::size_t size = a.size();
    std::size_t i = 0;
    while (i < size) {
        while (i < size && isSpace(data[i]))
            ++i;
        const std::size_t nameStart = i;
        std::size_t colon = std::string_view::npos;
        while (i < size && data[i] != '=' && !isSpace(data[i])) {
            if (data[i] == ':' && colon == std::string_view::npos)
                colon = i;
            // Quotes are no part of a name: a tag like <c "s1=" t="s"> is not XML.
            if (data[i] == '"' || data[i] == '\'')
                fail("a malformed attribute name");
            ++i;
        }
        const std::string_view name(data + nameStart, i - nameStart);
        if (name.empty() && i >= size)
            return; // spaces before the tag's end
        // A name, '=' and a quoted value: a tag like <c r> or <c r "A1"> is
        // not XML, and a writer copying its attributes would make it worse.
        bool equals = false;
        while (i < size && (isSpace(data[i]) || data[i] == '=')) {
            if (data[i] == '=') {
                if (equals)
                    fail("a malformed attribute");
                equals = true;
            }
            ++i;
        }
        if (name.empty() || !equals || i >= size)
            fail("an attribute without a value");
        const char quote = data[i];
        if (quote != '"' && quote != '\'')
            fail("an attribute value without quotes");
        const void* close = std::memchr(data + i + 1, quote, size - i - 1);
        if (!close)
            fail("an unterminated attribute value");
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(close) - data);
        if (!name.starts_with("xmlns:")) {
            const std::string_view local =
                colon == std::string_view::npos ? name : name.substr(colon - nameStart + 1);
            if (!visit(local, std::string_view(data + i + 1, end - i - 1)))
                return;
        }
        i = end + 1;
    }
}

template <typename Fn>
void phonalyx::spreadsheet::xlsx::forEachAttribute(std::string_view a, Fn&& fn)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t i = 0;
    while (i < a.size()) {
        while (i < a.size() && space(a[i]))
            ++i;
        const std::size_t nameStart = i;
        while (i < a.size() && a[i] != '=' && !space(a[i]))
            ++i;
        const std::string_view name = a.substr(nameStart, i - nameStart);
        if (name.empty() && i >= a.size())
            return; // spaces before the tag's end
        bool equals = false;
        while (i < a.size() && (space(a[i]) || a[i] == '=')) {
            if (a[i] == '=') {
                if (equals)
                    throw XmlError("a malformed attribute");
                equals = true;
            }
            ++i;
        }
        if (name.empty() || !equals || i >= a.size())
            throw XmlError("an attribute without a value");
        const char quote = a[i];
        if (quote != '"' && quote != '\'')
            throw XmlError("an attribute value without quotes");
        const auto close = a.find(quote, i + 1);
        if (close == std::string_view::npos)
            throw XmlError("an unterminated attribute value");
        fn(name, a.substr(i + 1, close - i - 1));
        i = close + 1;
    }
}

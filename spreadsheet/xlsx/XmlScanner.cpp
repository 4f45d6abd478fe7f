#include "XmlScanner.h"

#include "spreadsheet/core/Utf8.h"

#include <cstring>

namespace phonalyx::spreadsheet::xlsx {

namespace {

// Byte classes for the tag scan: what ends a tag's name, and what the scan
// of its attributes stops at (quotes, the tag's end, a misplaced '<').
constexpr auto kNameEnd = byteClass(" \t\n\r>/");
constexpr auto kTagStop = byteClass("\"'><");

} // namespace

SpreadsheetError damagedPart(const std::string& file, const std::string& part,
                             const XmlError& error)
{
    return SpreadsheetError(SpreadsheetError::Kind::Damaged, file,
                            std::string("The file is damaged: ") + error.what() + ".", part,
                            error.offset());
}

std::string_view XmlScanner::prefix() const noexcept
{
    const auto colon = m_name.find(':');
    return colon == std::string_view::npos ? std::string_view() : m_name.substr(0, colon);
}

void XmlScanner::fail(const char* what) const
{
    throw XmlError(what, m_pos);
}

XmlScanner::Token XmlScanner::next()
{
    for (;;) {
        m_begin = m_pos;
        m_cdata = false;
        if (m_pos >= m_xml.size())
            return Token::End;
        if (m_xml[m_pos] != '<') {
            const void* lt = std::memchr(m_xml.data() + m_pos, '<', m_xml.size() - m_pos);
            m_pos = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - m_xml.data())
                       : m_xml.size();
            m_text = m_xml.substr(m_begin, m_pos - m_begin);
            return Token::Text;
        }
        const std::size_t size = m_xml.size();
        const char* const data = m_xml.data();
        if (m_pos + 1 < size && (data[m_pos + 1] == '!' || data[m_pos + 1] == '?')) {
            const std::string_view rest = m_xml.substr(m_pos);
            if (rest.starts_with("<!--")) {
                const auto close = rest.find("-->");
                if (close == std::string_view::npos)
                    fail("unterminated comment");
                m_pos += close + 3;
                continue;
            }
            if (rest.starts_with("<![CDATA[")) {
                const auto close = rest.find("]]>");
                if (close == std::string_view::npos)
                    fail("unterminated CDATA section");
                m_text = rest.substr(9, close - 9);
                m_pos += close + 3;
                m_cdata = true;
                return Token::Text;
            }
            if (rest.starts_with("<!"))
                fail("document type declarations are not allowed");
            const auto close = rest.find("?>");
            if (close == std::string_view::npos)
                fail("unterminated processing instruction");
            m_pos += close + 2;
            continue;
        }
        // A tag: find its '>' outside attribute quotes.
        std::size_t i = m_pos + 1;
        const bool endTag = i < size && data[i] == '/';
        if (endTag)
            ++i;
        const std::size_t nameStart = i;
        while (i < size && !kNameEnd[static_cast<unsigned char>(data[i])])
            ++i;
        if (i == nameStart)
            fail("a tag without a name");
        m_name = m_xml.substr(nameStart, i - nameStart);
        const std::size_t attrStart = i;
        for (;;) {
            while (i < size && !kTagStop[static_cast<unsigned char>(data[i])])
                ++i;
            if (i >= size)
                fail("unterminated tag");
            const char c = data[i];
            if (c == '>')
                break;
            if (c == '<')
                fail("'<' inside a tag");
            // A quoted value: whatever it holds up to its closing quote.
            const void* close = std::memchr(data + i + 1, c, size - i - 1);
            if (!close)
                fail("unterminated tag");
            i = static_cast<std::size_t>(static_cast<const char*>(close) - data) + 1;
        }
        m_selfClosing = !endTag && i > attrStart && data[i - 1] == '/';
        m_attributes = m_xml.substr(attrStart, i - attrStart - (m_selfClosing ? 1 : 0));
        m_pos = i + 1;
        return endTag ? Token::EndTag : Token::StartTag;
    }
}

std::optional<std::string_view> XmlScanner::attribute(std::string_view wanted) const
{
    std::optional<std::string_view> found;
    visitAttributes([&](std::string_view local, std::string_view value) {
        if (local != wanted)
            return true;
        found = value;
        return false;
    });
    return found;
}

void XmlScanner::skipElement()
{
    if (m_selfClosing)
        return;
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
        case Token::StartTag:
            if (!m_selfClosing)
                ++depth;
            break;
        case Token::EndTag:
            --depth;
            break;
        case Token::Text:
            break;
        case Token::End:
            fail("unexpected end of the document");
        }
    }
}

bool XmlScanner::skipToPlainEndTag()
{
    if (m_selfClosing)
        return false;
    const char* const data = m_xml.data();
    const std::size_t size = m_xml.size();
    const void* found = std::memchr(data + m_pos, '<', size - m_pos);
    if (!found)
        return false;
    const auto lt = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    const std::size_t nameStart = lt + 2;
    if (nameStart >= size || data[lt + 1] != '/')
        return false;
    // "</name>" and nothing else: names hold none of the bytes that end them.
    std::size_t i = nameStart;
    while (i < size && !kNameEnd[static_cast<unsigned char>(data[i])] && data[i] != '<' &&
           data[i] != '"' && data[i] != '\'')
        ++i;
    if (i == nameStart || i >= size || data[i] != '>')
        return false;
    m_begin = lt;
    m_name = m_xml.substr(nameStart, i - nameStart);
    m_attributes = {};
    m_selfClosing = false;
    m_cdata = false;
    m_pos = i + 1;
    return true;
}

void appendUnescaped(std::string& out, std::string_view raw)
{
    std::size_t i = 0;
    while (i < raw.size()) {
        const auto amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, amp - i));
        const auto semi = raw.find(';', amp);
        if (semi == std::string_view::npos || semi - amp > 12)
            throw XmlError("a malformed entity reference");
        const std::string_view ref = raw.substr(amp + 1, semi - amp - 1);
        if (ref == "amp")
            out.push_back('&');
        else if (ref == "lt")
            out.push_back('<');
        else if (ref == "gt")
            out.push_back('>');
        else if (ref == "quot")
            out.push_back('"');
        else if (ref == "apos")
            out.push_back('\'');
        else if (ref.size() > 1 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            unsigned long cp = 0;
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty())
                throw XmlError("a malformed character reference");
            for (const char c : digits) {
                int v;
                if (c >= '0' && c <= '9')
                    v = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    v = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    v = c - 'A' + 10;
                else
                    throw XmlError("a malformed character reference");
                cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
                if (cp > 0x10ffff)
                    throw XmlError("a character reference out of range");
            }
            // Not characters XML may carry: no writer stores them, and a NUL
            // would end the text early wherever it goes next.
            if (cp == 0 || (cp >= 0xd800 && cp <= 0xdfff) || cp == 0xfffe || cp == 0xffff)
                throw XmlError("a character reference to a character that XML does not allow");
            appendUtf8(out, cp);
        } else {
            throw XmlError("an unknown entity &" + std::string(ref) + ";");
        }
        i = semi + 1;
    }
}

std::string unescaped(std::string_view raw)
{
    std::string out;
    appendUnescaped(out, raw);
    return out;
}

} // namespace phonalyx::spreadsheet::xlsx

#pragma once
// A start tag with its attributes, read in one pass: a table holds a million
// cells, and each cell's tag is asked for several of its attributes. The
// common tag (a name, attributes name="value", '>' or "/>") is read here;
// anything else is left to xlsx::XmlScanner, whose reading of it is taken
// over as it stands, faults included. Reuse one object across tags to keep
// its storage.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::xlsx {
class XmlScanner;
}

namespace phonalyx::spreadsheet::ods {

class StartTag {
public:
    struct Attribute {
        std::string_view name;  // qualified, as written
        std::string_view value; // raw, entities not expanded
    };

    // Reads the tag at `pos` in `xml` when it is a common start tag wholly
    // there; false for anything else (text, an end tag, a comment, a tag cut
    // by the end of `xml`, an unusual or malformed one).
    bool read(std::string_view xml, std::size_t pos);
    // Takes the start tag `scan` has just read.
    void take(const xlsx::XmlScanner& scan);

    std::size_t begin() const noexcept { return m_begin; }    // at '<'
    std::size_t end() const noexcept { return m_end; }        // past '>'
    std::string_view name() const noexcept { return m_name; } // as written, with prefix
    std::string_view localName() const noexcept;
    bool selfClosing() const noexcept { return m_selfClosing; }
    // The attributes as written, as xlsx::XmlScanner::rawAttributes() gives them.
    std::string_view rawAttributes() const noexcept { return m_raw; }

    // Every attribute is a name with a quoted value and no name holds a
    // quote. Otherwise find() has no answer and the caller asks the
    // scanner, which reports the fault.
    bool wellFormed() const noexcept { return m_wellFormed; }

    // The first attribute with the local name, namespace declarations left
    // out, as xlsx::XmlScanner::attribute() finds it; only for a
    // wellFormed() tag.
    std::optional<std::string_view> find(std::string_view localName) const;

    // Every attribute in order, namespace declarations included, as
    // xlsx::forEachAttribute reads them (which throws xlsx::XmlError for a
    // value without its end).
    std::span<const Attribute> attributes();

private:
    void readAttributes();

    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::string_view m_name;
    std::string_view m_raw;
    bool m_selfClosing = false;
    bool m_wellFormed = true;
    bool m_lenient = false; // m_attributes holds xlsx::forEachAttribute's reading
    std::vector<Attribute> m_attributes;
};

} // namespace phonalyx::spreadsheet::ods

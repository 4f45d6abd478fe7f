#pragma once
// Package relationships (.rels parts): read with the byte span of each
// element so that one can be cut out while the rest of the part stays as
// written. Relationship types are matched by their last segment, so
// transitional and strict packages read alike.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::xlsx {

struct Relationship {
    std::string id;
    std::string type;
    std::string target; // resolved part name for internal targets
    bool external = false;
    std::size_t begin = 0; // span of the element in its part
    std::size_t end = 0;
};

// The .rels part that belongs to a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
std::string relationshipsPartOf(std::string_view partName);

// Parses a .rels part; internal targets are resolved against `sourcePart`.
// Throws XmlError.
std::vector<Relationship> parseRelationships(std::string_view xml, std::string_view sourcePart);

// True when the relationship type ends in "/<kind>" (e.g. "worksheet").
bool hasType(const Relationship& relationship, std::string_view kind);

// A target resolved against the folder of `sourcePart`; no leading slash.
std::string resolvePartName(std::string_view sourcePart, std::string_view target);

// The .rels part without the relationships whose type ends in "/<kind>";
// the rest stays as written. Throws XmlError.
std::string withoutRelationships(std::string_view xml, std::string_view sourcePart,
                                 std::string_view kind);

} // namespace phonalyx::spreadsheet::xlsx

#include "OdsPackage.h"

namespace phonalyx::test {

namespace {

constexpr const char* kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\""
    " xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\""
    " xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " office:version=\"1.3\"";

} // namespace

OdsBuilder& OdsBuilder::table(std::string name, std::string body, bool protectedSheet)
{
    m_tables.push_back("<table:table table:name=\"" + name + "\"" +
                       (protectedSheet ? " table:protected=\"true\"" : "") + ">" + body +
                       "</table:table>");
    return *this;
}

OdsBuilder& OdsBuilder::automaticStyles(std::string xml)
{
    m_automatic = std::move(xml);
    return *this;
}

OdsBuilder& OdsBuilder::commonStyles(std::string xml)
{
    m_common = std::move(xml);
    return *this;
}

OdsBuilder& OdsBuilder::activeTable(std::string name)
{
    m_active = std::move(name);
    return *this;
}

OdsBuilder& OdsBuilder::nullDate(std::string isoDate)
{
    m_nullDate = std::move(isoDate);
    return *this;
}

OdsBuilder& OdsBuilder::mimetype(std::string type)
{
    m_mimetype = std::move(type);
    return *this;
}

OdsBuilder& OdsBuilder::manifestExtra(std::string xml)
{
    m_manifestExtra = std::move(xml);
    return *this;
}

OdsBuilder& OdsBuilder::part(PackagePart extra)
{
    m_extra.push_back(std::move(extra));
    return *this;
}

std::string OdsBuilder::contentXml() const
{
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<office:document-content") +
                      kNamespaces + "><office:automatic-styles>" + m_automatic +
                      "</office:automatic-styles><office:body><office:spreadsheet>";
    if (!m_nullDate.empty())
        xml += "<table:calculation-settings><table:null-date table:date-value=\"" + m_nullDate +
               "\"/></table:calculation-settings>";
    for (const auto& table : m_tables)
        xml += table;
    return xml + "</office:spreadsheet></office:body></office:document-content>";
}

std::vector<PackagePart> OdsBuilder::parts() const
{
    std::vector<PackagePart> parts;
    if (!m_mimetype.empty())
        parts.push_back({"mimetype", m_mimetype, false});
    parts.push_back({"content.xml", contentXml()});
    parts.push_back(
        {"styles.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<office:document-styles") +
                           kNamespaces +
                           "><office:styles><style:default-style style:family=\"table-cell\"/>"
                           "<style:style style:name=\"Default\" style:family=\"table-cell\"/>" +
                           m_common + "</office:styles></office:document-styles>"});
    if (!m_active.empty())
        parts.push_back(
            {"settings.xml",
             std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-settings") +
                 kNamespaces +
                 "><office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
                 "<config:config-item-map-indexed "
                 "config:name=\"Views\"><config:config-item-map-entry>"
                 "<config:config-item config:name=\"ActiveTable\" config:type=\"string\">" +
                 m_active +
                 "</config:config-item></config:config-item-map-entry>"
                 "</config:config-item-map-indexed></config:config-item-set></office:settings>"
                 "</office:document-settings>"});
    const std::string type =
        m_mimetype.empty() ? "application/vnd.oasis.opendocument.spreadsheet" : m_mimetype;
    parts.push_back(
        {"META-INF/manifest.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
         "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
         "manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" "
         "manifest:media-type=\"" +
             type +
             "\"/><manifest:file-entry manifest:full-path=\"content.xml\" "
             "manifest:media-type=\"text/xml\">" +
             m_manifestExtra +
             "</manifest:file-entry><manifest:file-entry manifest:full-path=\"styles.xml\" "
             "manifest:media-type=\"text/xml\"/>" +
             (m_active.empty() ? std::string()
                               : "<manifest:file-entry manifest:full-path=\"settings.xml\" "
                                 "manifest:media-type=\"text/xml\"/>") +
             "</manifest:manifest>"});
    for (const auto& extra : m_extra)
        parts.push_back(extra);
    return parts;
}

std::string valueCell(const std::string& type, const std::string& value, const std::string& shown,
                      const std::string& style)
{
    std::string attribute = type == "date"      ? "office:date-value"
                            : type == "time"    ? "office:time-value"
                            : type == "boolean" ? "office:boolean-value"
                            : type == "string"  ? "office:string-value"
                                                : "office:value";
    return "<table:table-cell" + (style.empty() ? "" : " table:style-name=\"" + style + "\"") +
           " office:value-type=\"" + type + "\" " + attribute + "=\"" + value + "\"><text:p>" +
           shown + "</text:p></table:table-cell>";
}

std::string textCell(const std::string& text, const std::string& style)
{
    return "<table:table-cell" + (style.empty() ? "" : " table:style-name=\"" + style + "\"") +
           " office:value-type=\"string\"><text:p>" + text + "</text:p></table:table-cell>";
}

std::string row(const std::string& cells, int repeat)
{
    return "<table:table-row" +
           (repeat > 1 ? " table:number-rows-repeated=\"" + std::to_string(repeat) + "\"" : "") +
           ">" + cells + "</table:table-row>";
}

} // namespace phonalyx::test

#pragma once
// Hand-made OpenDocument spreadsheets for the tests: a builder whose tables,
// automatic styles and common styles a test states in XML.

#include "tests/spreadsheet/xlsx/TestPackage.h"

#include <string>
#include <vector>

namespace phonalyx::test {

class OdsBuilder {
public:
    // One <table:table>; `body` holds its columns and rows.
    OdsBuilder& table(std::string name, std::string body, bool protectedSheet = false);
    OdsBuilder& automaticStyles(std::string xml); // inside <office:automatic-styles>
    OdsBuilder& commonStyles(std::string xml);    // inside styles.xml's <office:styles>
    OdsBuilder& activeTable(std::string name);
    OdsBuilder& nullDate(std::string isoDate);
    OdsBuilder& mimetype(std::string type);     // "" leaves the entry out
    OdsBuilder& manifestExtra(std::string xml); // more <manifest:file-entry> content
    OdsBuilder& part(PackagePart extra);

    std::string contentXml() const;
    std::vector<PackagePart> parts() const;
    void save(const std::filesystem::path& path) const { writeBytes(path, zipBytes(parts())); }

private:
    std::vector<std::string> m_tables;
    std::string m_automatic, m_common, m_active, m_nullDate, m_manifestExtra;
    std::string m_mimetype = "application/vnd.oasis.opendocument.spreadsheet";
    std::vector<PackagePart> m_extra;
};

// A cell of `type` ("float", "date", ...) with its value attribute and the
// paragraph the writing application stored; style "" for none.
std::string valueCell(const std::string& type, const std::string& value, const std::string& shown,
                      const std::string& style = {});
std::string textCell(const std::string& text, const std::string& style = {});
std::string row(const std::string& cells, int repeat = 1);

} // namespace phonalyx::test

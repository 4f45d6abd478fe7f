#pragma once
// An OpenDocument spreadsheet (.ods, .ots): a zip package whose content.xml
// holds every table. The content part stays in memory for showing cells and
// for the save, which rewrites that one part and copies every other entry as
// it was stored.

#include "DataStyles.h"
#include "OdsWorksheet.h"
#include "OpenDocument.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/xlsx/XmlScanner.h"
#include "spreadsheet/xlsx/ZipReader.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace phonalyx::spreadsheet::ods {

// The namespace prefixes content.xml uses (written cells use the same).
struct Prefixes {
    std::string office = "office";
    std::string table = "table";
    std::string text = "text";
};

class OdsWorkbook final : public Workbook {
public:
    explicit OdsWorkbook(std::filesystem::path path);
    ~OdsWorkbook() override;

    const std::filesystem::path& path() const override { return m_path; }
    std::vector<Worksheet*> worksheets() override;
    Worksheet& activeSheet() override;
    void saveAs(const std::filesystem::path& fileName) override;

    // For the worksheets.
    std::string_view content() const noexcept { return m_content; }
    DataStyles& styles() { return *m_styles; }
    double nullDate() const noexcept { return m_nullDate; }
    const Prefixes& prefixes() const noexcept { return m_prefixes; }
    [[noreturn]] void fail(SpreadsheetError::Kind kind, const std::string& detail,
                           const std::string& part = {},
                           std::optional<std::uint64_t> offset = std::nullopt) const;

private:
    void checkPackage();
    std::string readPart(const std::string& name, bool required);
    void readContent();
    void readNullDate(xlsx::XmlScanner& scan);
    void readActiveSheet();

    std::filesystem::path m_path;
    xlsx::ZipReader m_zip;
    std::string m_packageType; // the mimetype entry's media type
    std::string m_contentName;
    std::string m_content;
    std::unique_ptr<DataStyles> m_styles;
    Prefixes m_prefixes;
    double m_nullDate = 0;
    std::vector<std::unique_ptr<OdsWorksheet>> m_sheets;
    std::size_t m_active = 0;
};

} // namespace phonalyx::spreadsheet::ods

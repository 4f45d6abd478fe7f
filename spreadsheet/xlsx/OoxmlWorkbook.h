#pragma once
// An Office Open XML workbook (.xlsx .xlsm .xltx .xltm, transitional or
// strict) opened from a zip package held in memory. Parts are read when
// first needed; saving copies every part the edits leave alone as it was
// stored and rewrites only the few that they change.

#include "OoxmlWorksheet.h"
#include "SharedStrings.h"
#include "Styles.h"
#include "ZipReader.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace phonalyx::spreadsheet::xlsx {

class OoxmlWorkbook final : public Workbook {
public:
    // Throws SpreadsheetError naming the file when the package is not a
    // readable workbook.
    explicit OoxmlWorkbook(std::filesystem::path path);
    ~OoxmlWorkbook() override;

    const std::filesystem::path& path() const override { return m_path; }
    std::vector<Worksheet*> worksheets() override;
    Worksheet& activeSheet() override;
    void saveAs(const std::filesystem::path& fileName) override;

    // For the worksheets.
    std::string readPart(const std::string& partName) const;
    void prepareCellData();
    const Styles& styles() const { return m_styles; }
    const SharedStrings& sharedStrings() const { return m_sharedStrings; }
    DateSystem dateSystem() const noexcept { return m_dates; }
    std::vector<std::unique_ptr<TablePart>> tablesOf(const std::string& sheetPart) const;
    void renameStructuredReferences(const TablePart& table, const std::string& oldName,
                                    const std::string& newName);

private:
    [[noreturn]] void fail(SpreadsheetError::Kind kind, const std::string& what) const;
    void readPackage();
    void readWorkbookPart();
    std::string rewrittenWorkbookPart(bool recalculate) const;
    // The shared-string part with the entries no cell refers to any longer
    // emptied, or nullopt when every entry is still used.
    std::optional<std::string> sharedStringsWithoutUnused() const;

    std::filesystem::path m_path;
    ZipReader m_zip;
    std::string m_workbookPart;
    std::string m_workbookXml;
    std::string m_workbookRelsPart;
    std::string m_stylesPart;
    std::string m_sharedStringsPart;
    std::string m_calcChainPart;
    std::vector<std::unique_ptr<OoxmlWorksheet>> m_sheets;
    std::vector<std::string> m_otherSheetParts; // macro and dialog sheets, which have cells too
    std::size_t m_active = 0;
    std::string m_activeNonWorksheet; // the name of an active chart sheet
    DateSystem m_dates = DateSystem::Date1900;
    bool m_cellDataReady = false;
    Styles m_styles;
    SharedStrings m_sharedStrings;
    struct Rename {
        std::string table, oldName, newName;
    };
    std::vector<Rename> m_renames; // for defined names
};

} // namespace phonalyx::spreadsheet::xlsx

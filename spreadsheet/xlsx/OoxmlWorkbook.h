#pragma once
// An Office Open XML workbook (.xlsx .xlsm .xltx .xltm, transitional or
// strict) opened from its zip package, which stays open on disk: parts are
// read into memory when first needed; saving copies every part the edits
// leave alone as it was stored and rewrites only the few that they change.

#include "OoxmlWorksheet.h"
#include "Relationships.h"
#include "SharedStrings.h"
#include "Styles.h"
#include "WorkbookCalculation.h"
#include "ZipReader.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace phonalyx::spreadsheet::xlsx {

class ZipWriter;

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
    void recalculateEverything() override;

    // For the worksheets.
    std::string readPart(const std::string& partName) const;
    // The entry of a part, which must be there, to be read in slices.
    const ZipEntry& partEntry(const std::string& partName) const;
    const ZipReader& package() const noexcept { return m_zip; }
    void prepareCellData();
    const Styles& styles() const { return m_styles; }
    const SharedStrings& sharedStrings() const { return m_sharedStrings; }
    DateSystem dateSystem() const noexcept { return m_dates; }
    std::vector<std::unique_ptr<TablePart>> tablesOf(const std::string& sheetPart) const;
    void renameStructuredReferences(const TablePart& table, const std::string& oldName,
                                    const std::string& newName);
    WorkbookCalculation& calculation();

    // What the save writes for one entry of the source package.
    using PartEdit = std::function<void(ZipWriter& zip, const ZipEntry& entry)>;

private:
    friend class OoxmlCalculationSource; // reads the sheets and the workbook part
    // The edits of the parts this save changes, by lower-case part name;
    // every other entry is copied as stored (WorkbookSave.cpp).
    std::map<std::string, PartEdit> partEdits() const;
    [[noreturn]] void fail(SpreadsheetError::Kind kind, const std::string& what,
                           const std::string& part = {}) const;
    // Reads `part` and gives its text to `parse`; malformed XML there fails
    // as a damaged part.
    template <typename Parse> auto parsePart(const std::string& part, Parse&& parse) const;
    void readPackage();
    void readWorkbookPart();
    void readSheetList(const std::map<std::string, Relationship>& byId);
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
    std::unique_ptr<WorkbookCalculation> m_calculation;
    bool m_recalculateAll = false;
};

} // namespace phonalyx::spreadsheet::xlsx

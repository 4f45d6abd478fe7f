#pragma once
// An OpenDocument spreadsheet (.ods, .ots): a zip package whose content.xml
// holds every table. The content part stays in memory for showing cells and
// for the save, which rewrites that one part and copies every other entry as
// it was stored.

#include "ContentReader.h"
#include "ContentWriter.h"
#include "DataStyles.h"
#include "OdsCalculationSource.h"
#include "OdsWorksheet.h"
#include "OpenDocument.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/formula/WorkbookCalculation.h"
#include "spreadsheet/xlsx/ZipReader.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace phonalyx::spreadsheet::ods {

class OdsWorkbook final : public Workbook {
public:
    // `observe` sees each shown cell as it is read (for tests).
    explicit OdsWorkbook(std::filesystem::path path, const CellObserver& observe = {});
    ~OdsWorkbook() override;

    const std::filesystem::path& path() const override { return m_path; }
    std::vector<Worksheet*> worksheets() override;
    Worksheet& activeSheet() override;
    void saveAs(const std::filesystem::path& fileName) override;
    void recalculateEverything() override;

    // For the worksheets.
    DataStyles& styles() { return *m_content.styles; }
    double nullDate() const noexcept { return m_content.nullDate; }
    int sheetIndex(const OdsWorksheet& sheet) const;
    // The calculation of the document's formulas, or null when it has none.
    formula::WorkbookCalculation* calculation();
    [[noreturn]] void fail(SpreadsheetError::Kind kind, const std::string& detail,
                           const std::string& part = {},
                           std::optional<std::uint64_t> offset = std::nullopt) const;

private:
    friend class OdsCalculationSource; // reads the sheets and the content's settings
    // The result to store for each kept formula of a saved document, by
    // the cell's offset in the content part.
    std::vector<FormulaResult> formulaResults();
    void checkPackage();
    std::string readPart(const std::string& name, bool required);
    void readContent(const CellObserver& observe);
    void readActiveSheet();

    std::filesystem::path m_path;
    xlsx::ZipReader m_zip;
    std::string m_packageType; // the mimetype entry's media type
    std::string m_contentName;
    Content m_content; // styles, prefixes; the tables move to the sheets
    std::vector<std::unique_ptr<OdsWorksheet>> m_sheets;
    std::size_t m_active = 0;
    bool m_hasFormulas = false;
    bool m_recalculateAll = false;
    std::unique_ptr<OdsCalculationSource> m_calculationSource;
    std::unique_ptr<formula::WorkbookCalculation> m_calculation;
};

} // namespace phonalyx::spreadsheet::ods

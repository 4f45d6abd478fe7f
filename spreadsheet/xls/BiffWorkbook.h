#pragma once
// A BIFF8 workbook (Excel 97-2003 .xls and .xlt) held in a compound file: the
// globals substream (sheets, formats, cell styles, shared strings), the
// sheets, and the save that rebuilds only the Workbook stream.

#include "BiffRecords.h"
#include "BiffWorksheet.h"
#include "CompoundFile.h"
#include "LinkTable.h"
#include "SharedStringTable.h"
#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/numfmt/NumberFormat.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace phonalyx::spreadsheet::formula {
class WorkbookCalculation;
}

namespace phonalyx::spreadsheet::xls {

class XlsCalculationSource;

class BiffWorkbook final : public Workbook {
public:
    BiffWorkbook(std::filesystem::path path, CompoundFile file, std::uint32_t workbookStream);
    ~BiffWorkbook() override;

    const std::filesystem::path& path() const override { return m_path; }
    std::vector<Worksheet*> worksheets() override;
    Worksheet& activeSheet() override;
    void saveAs(const std::filesystem::path& fileName) override;
    void recalculateEverything() override;

    // The workbook's formulas as the engine calculates them, made on first use.
    formula::WorkbookCalculation& calculation();
    XlsCalculationSource& calculationSource();

    std::string_view stream() const noexcept { return m_stream; }
    [[noreturn]] void damaged(const std::string& what, std::uint64_t offset) const;
    RecordCursor::Damaged damagedHandler() const;

    DateSystem dateSystem() const noexcept { return m_dates; }
    const NumberFormat& numberFormat(std::uint16_t xf) const;
    bool locksCells(std::uint16_t xf) const;
    SharedStringTable& strings() noexcept { return m_strings; }
    const LinkTable& links() const noexcept { return m_links; }
    // The tab index of a sheet among all sheets (charts included).
    int tabIndex(const BiffWorksheet& sheet) const;

private:
    friend class XlsCalculationSource;

    void readGlobals();
    std::string rebuildStream();

    std::filesystem::path m_path;
    CompoundFile m_file;
    std::uint32_t m_workbookId;
    std::string_view m_stream;
    DateSystem m_dates = DateSystem::Date1900;
    std::map<std::uint16_t, std::string> m_formatCodes;
    struct XfInfo {
        std::uint16_t format = 0;
        bool locked = true;
    };
    std::vector<XfInfo> m_xfs;
    mutable std::map<std::uint16_t, NumberFormat> m_formats; // by format id, parsed on use
    NumberFormat m_general;
    SharedStringTable m_strings;
    LinkTable m_links;
    std::vector<std::uint32_t> m_referencesAtOpen;        // cells per shared string
    std::uint32_t m_sstBegin = 0, m_sstEnd = 0;           // the SST and its CONTINUE records
    std::uint32_t m_extSst = 0;                           // the EXTSST record, 0 when absent
    std::uint32_t m_recalcId = 0;                         // the RECALCID record, 0 when absent
    std::uint32_t m_globalsEnd = 0;                       // after the globals' EOF
    std::vector<std::uint32_t> m_boundSheets;             // BOUNDSHEET record offsets
    std::vector<std::unique_ptr<BiffWorksheet>> m_sheets; // every sheet, in tab order
    std::size_t m_activeTab = 0;
    std::unique_ptr<XlsCalculationSource> m_calculationSource;
    std::unique_ptr<formula::WorkbookCalculation> m_calculation;
    bool m_recalculateAll = false;
};

} // namespace phonalyx::spreadsheet::xls

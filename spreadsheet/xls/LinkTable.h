#pragma once
// The workbook's link tables, read from the globals: the sheets in tab
// order, the defined names (NAME), the books that 3-D references and
// external names go through (SUPBOOK with its EXTERNNAME records) and the
// sheet ranges that references name by number (EXTERNSHEET).

#include "BiffRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::xls {

class LinkTable {
public:
    struct DefinedName {
        std::string name;      // as formulas spell it (built-in names by their English name)
        int sheet = -1;        // the sheet (tab index) it belongs to, -1 for the workbook
        bool function = false; // a macro or add-in function name (_xlfn.IFERROR and the like)
        std::string_view rgce; // its formula, and the formula's trailing data
        std::string_view rgcb;
        std::uint32_t record = 0; // stream offset of the NAME record
    };

    // Where a sheet number of a 3-D reference leads.
    struct SheetSpan {
        enum class Kind { Sheets, Deleted, External } kind = Kind::Deleted;
        int first = 0, last = 0; // tab indexes, for Sheets
        std::string external;    // for External: the prefix before "!" ("[2]Rates")
    };

    // Globals records, in stream order. What they hold past their ends is
    // left out rather than refused: only the calculation needs them.
    void readName(const Record& record);
    void readSupBook(const Record& record);
    void readExternName(const Record& record);
    void readExternSheet(const std::vector<Record>& pieces);
    void setSheetNames(std::vector<std::string> names) { m_sheetNames = std::move(names); }

    const std::vector<std::string>& sheetNames() const noexcept { return m_sheetNames; }
    const std::vector<DefinedName>& names() const noexcept { return m_names; }
    // nullopt when the workbook has no such entry.
    std::optional<SheetSpan> sheets(std::uint16_t xti) const;
    // The text of external name `index` (1-based) reached through `xti`, as
    // a formula spells it: an add-in function's bare name, another book's
    // name after its "[n]!" prefix, or a name of this workbook.
    std::optional<std::string> externalName(std::uint16_t xti, std::uint32_t index,
                                            int ownSheet) const;
    // Defined name `index` (1-based) as a formula on sheet `ownSheet` spells it.
    std::optional<std::string> nameText(std::uint32_t index, int ownSheet) const;

private:
    struct Book {
        enum class Kind { Self, AddIn, External } kind = Kind::External;
        std::vector<std::string> sheets;
        std::vector<std::string> names; // EXTERNNAME records after it
    };
    struct Xti {
        std::uint16_t book = 0;
        std::int16_t first = 0, last = 0;
    };
    std::vector<std::string> m_sheetNames;
    std::vector<DefinedName> m_names;
    std::vector<Book> m_books;
    std::vector<Xti> m_xti;
};

} // namespace phonalyx::spreadsheet::xls

#include "spreadsheet/core/SpreadsheetError.h"

#include <new>

namespace phonalyx::spreadsheet {
namespace {

std::string locatedDetail(const std::string& detail, const std::string& part,
                          const std::optional<std::uint64_t>& offset)
{
    if (part.empty())
        return detail;
    std::string where = "In " + part;
    if (offset)
        where += " at byte " + std::to_string(*offset);
    return where + ": " + detail;
}

} // namespace

SpreadsheetError::SpreadsheetError(Kind kind, std::string file, std::string detail,
                                   std::string part, std::optional<std::uint64_t> offset)
    : std::runtime_error(file.empty() ? locatedDetail(detail, part, offset)
                                      : file + ": " + locatedDetail(detail, part, offset))
    , m_kind(kind)
    , m_file(std::move(file))
    , m_part(std::move(part))
    , m_offset(offset)
    , m_detail(std::move(detail))
    , m_message(locatedDetail(m_detail, m_part, m_offset))
{}

void rethrowAsSpreadsheetError(const std::string& file, SpreadsheetError::Kind otherwise)
{
    try {
        throw;
    } catch (const SpreadsheetError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw SpreadsheetError(SpreadsheetError::Kind::TooLarge, file,
                               "There is not enough memory for this workbook.");
    } catch (const std::exception& error) {
        throw SpreadsheetError(otherwise, file, error.what());
    } catch (...) {
        throw SpreadsheetError(otherwise, file, "An unknown failure stopped the work.");
    }
}

const char* kindName(SpreadsheetError::Kind kind) noexcept
{
    using Kind = SpreadsheetError::Kind;
    switch (kind) {
    case Kind::NotFound: return "not found";
    case Kind::Unreadable: return "unreadable";
    case Kind::Damaged: return "damaged";
    case Kind::UnsupportedFormat: return "unsupported format";
    case Kind::Encrypted: return "encrypted";
    case Kind::TooLarge: return "too large";
    case Kind::NotAWorksheet: return "not a worksheet";
    case Kind::ProtectedCell: return "protected cell";
    case Kind::CannotCalculate: return "cannot calculate";
    case Kind::Unwritable: return "unwritable";
    case Kind::BadReference: return "bad reference";
    }
    return "error";
}

} // namespace phonalyx::spreadsheet

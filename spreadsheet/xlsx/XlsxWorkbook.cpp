#include "XlsxWorkbook.h"

#include "OoxmlWorkbook.h"

namespace phonalyx::spreadsheet {

std::unique_ptr<Workbook> openXlsxWorkbook(const std::filesystem::path& path)
{
    return std::make_unique<xlsx::OoxmlWorkbook>(path);
}

} // namespace phonalyx::spreadsheet

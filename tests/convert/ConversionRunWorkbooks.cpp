#include "tests/convert/ConversionRunWorkbooks.h"

#include "spreadsheet/core/CellRef.h"
#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/core/Worksheet.h"
#include "spreadsheet/xlsx/CellText.h"
#include "tests/spreadsheet/xlsx/TestPackage.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace phonalyx::test {

namespace {

std::string escaped(const std::string& text)
{
    std::string out;
    spreadsheet::xlsx::appendXmlEscaped(out, text, true);
    return out;
}

std::string sheetData(const SheetContent& sheet)
{
    std::string xml;
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        const std::string row = std::to_string(r + 1);
        xml += "<row r=\"" + row + "\">";
        for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
            if (sheet.rows[r][c].empty())
                continue;
            const std::string ref = spreadsheet::columnLetters(std::int32_t(c + 1)) + row;
            xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + escaped(sheet.rows[r][c]) +
                   "</t></is></c>";
        }
        xml += "</row>";
    }
    return xml;
}

} // namespace

void writeXlsx(const QString& file, const std::vector<SheetContent>& sheets, int activeSheet)
{
    QDir().mkpath(QFileInfo(file).path());
    WorkbookBuilder builder;
    for (const SheetContent& sheet : sheets) {
        builder.sheet(escaped(sheet.name), sheetData(sheet),
                      sheet.protectedSheet ? "<sheetProtection sheet=\"1\"/>" : "");
    }
    builder.activeTab(activeSheet);
    builder.save(file.toStdU16String());
}

std::vector<std::vector<std::string>> sheetTexts(const QString& file, const std::string& sheetName)
{
    auto workbook = spreadsheet::Workbook::open(file.toStdU16String());
    spreadsheet::Worksheet* sheet = workbook->worksheetNamed(sheetName);
    if (!sheet) {
        ADD_FAILURE() << "no sheet " << sheetName << " in " << file.toStdString();
        return {};
    }
    const spreadsheet::CellRect used = sheet->usedRect();
    std::vector<std::vector<std::string>> rows;
    for (int row = 1; row <= used.lastRow; ++row) {
        rows.emplace_back();
        for (int column = 1; column <= used.lastColumn; ++column)
            rows.back().push_back(sheet->text({row, column}));
    }
    return rows;
}

} // namespace phonalyx::test

#include "tests/convert/ConversionRunWorkbooks.h"

#include "spreadsheet/core/CellRef.h"
#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/core/Worksheet.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <zip.h>

namespace phonalyx::test {

namespace {

std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string sheetXml(const SheetContent& sheet)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                      "main\"><sheetData>";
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
    xml += "</sheetData>";
    if (sheet.protectedSheet)
        xml += "<sheetProtection sheet=\"1\"/>";
    return xml + "</worksheet>";
}

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

void add(zip_t* archive, const std::string& name, const std::string& content)
{
    // libzip reads the buffer at zip_close, so it must outlive the archive's
    // close: keep a copy that libzip frees.
    void* copy = std::malloc(content.size());
    std::memcpy(copy, content.data(), content.size());
    zip_source_t* source = zip_source_buffer(archive, copy, content.size(), 1);
    ASSERT_NE(source, nullptr);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0)
        << zip_strerror(archive);
}

} // namespace

void writeXlsx(const QString& file, const std::vector<SheetContent>& sheets, int activeSheet)
{
    QDir().mkpath(QFileInfo(file).path());
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(file.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    ASSERT_NE(archive, nullptr) << "cannot create " << file.toStdString();
    const std::string ns = "http://schemas.openxmlformats.org/";
    std::string types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                        "<Types xmlns=\"" +
                        ns +
                        "package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/"
                        "vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    std::string workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<workbook xmlns=\"" +
                           ns + "spreadsheetml/2006/main\" xmlns:r=\"" + ns +
                           "officeDocument/2006/relationships\"><bookViews><workbookView "
                           "activeTab=\"" +
                           std::to_string(activeSheet) + "\"/></bookViews><sheets>";
    std::string rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<Relationships xmlns=\"" +
                       ns + "package/2006/relationships\">";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        workbook += "<sheet name=\"" + escaped(sheets[i].name) + "\" sheetId=\"" + n +
                    "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + ns +
                "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet" + n +
                ".xml\"/>";
        add(archive.get(), "xl/worksheets/sheet" + n + ".xml", sheetXml(sheets[i]));
    }
    add(archive.get(), "[Content_Types].xml", types + "</Types>");
    add(archive.get(), "_rels/.rels",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"" +
            ns + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns +
            "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
            "</Relationships>");
    add(archive.get(), "xl/workbook.xml", workbook + "</sheets></workbook>");
    add(archive.get(), "xl/_rels/workbook.xml.rels", rels + "</Relationships>");
    ASSERT_EQ(zip_close(archive.get()), 0) << zip_strerror(archive.get());
    archive.release();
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

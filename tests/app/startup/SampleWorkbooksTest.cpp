// The workbooks shipped in the Samples folder open in the engine and show
// what they are there to show: vanity numbers, contacts over several sheets,
// and dates, times, currency, percentages, booleans and formula results.

#include "spreadsheet/core/CellRef.h"
#include "spreadsheet/core/Workbook.h"
#include "tests/support/Fixtures.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace phonalyx {
namespace {

namespace fs = std::filesystem;
using spreadsheet::Workbook;

const fs::path kSamples = PHONALYX_SAMPLES_DIR;

std::string shownText(Workbook& workbook, const char* a1)
{
    return workbook.activeSheet().text(*spreadsheet::parseA1(a1));
}

TEST(SampleWorkbooksTest, FolderHoldsTheSamples)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kSamples))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Contact Book.xlsx", "Formats Showcase.xlsx",
                                               "Vanity Numbers.csv", "Vanity Numbers.xlsx"}));
}

TEST(SampleWorkbooksTest, VanityNumbers)
{
    for (const char* name : {"Vanity Numbers.xlsx", "Vanity Numbers.csv"}) {
        SCOPED_TRACE(name);
        const auto workbook = Workbook::open(kSamples / name);
        EXPECT_EQ(shownText(*workbook, "B1"), "Vanity number");
        EXPECT_EQ(shownText(*workbook, "B2"), "1-800-FLOWERS");
    }
}

TEST(SampleWorkbooksTest, ContactBookSpansSeveralSheets)
{
    const auto workbook = Workbook::open(kSamples / "Contact Book.xlsx");
    std::vector<std::string> sheets;
    for (auto* sheet : workbook->worksheets())
        sheets.push_back(sheet->name());
    EXPECT_EQ(sheets, (std::vector<std::string>{"Friends", "Work", "Services"}));
    EXPECT_EQ(workbook->worksheets()[1]->text({3, 2}), "1-888-FIX-MY-PC");
}

struct ShownCase {
    const char* cell;
    const char* text;
};

const ShownCase kFormatsShown[] = {
    {"B2", "31 August 2021"}, {"B3", "12:00 PM"},   {"B4", "$1,224.58"}, {"B5", "12.5%"},
    {"B6", "TRUE"},           {"B7", "FALSE"},      {"B8", "42"},        {"B10", "2021-09-30"},
    {"B11", "18:00"},         {"B12", "$1,469.50"}, {"B13", "TRUE"},     {"B14", "CALL ME"},
    {"B15", "1-800-FLOWERS"},
};

TEST(SampleWorkbooksTest, FormatsShowcaseShowsFormattedValuesAndCachedFormulaResults)
{
    const auto workbook = Workbook::open(kSamples / "Formats Showcase.xlsx");
    for (const ShownCase& c : kFormatsShown)
        EXPECT_EQ(shownText(*workbook, c.cell), c.text) << c.cell;
}

TEST(SampleWorkbooksTest, WorkbooksPassTheIndependentValidator)
{
    const auto checkDir = test::ooxmlCheckDir();
    if (!checkDir)
        GTEST_SKIP() << "ooxml-check not found (set PHONALYX_OOXML_CHECK); skipping";
    for (const char* name : {"Vanity Numbers.xlsx", "Contact Book.xlsx", "Formats Showcase.xlsx"}) {
        QProcess validate;
        validate.start(QStringLiteral("bash"),
                       {QString::fromStdString((*checkDir / "validate.sh").string()),
                        QStringLiteral("-q"), QString::fromStdString((kSamples / name).string())});
        ASSERT_TRUE(validate.waitForFinished(120000)) << name;
        EXPECT_EQ(validate.exitCode(), 0) << name << "\n"
                                          << validate.readAllStandardOutput().toStdString();
    }
}

TEST(SampleWorkbooksTest, GeneratorRebuildsTheShippedFilesByteForByte)
{
    // Debian's own interpreter, where python3-openpyxl installs, before any
    // other one on the path.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        GTEST_SKIP() << "python3 with openpyxl not found; skipping";

    QTemporaryDir out;
    QProcess generate;
    generate.start(python, {QStringLiteral(PHONALYX_SAMPLES_GENERATOR), out.path()});
    ASSERT_TRUE(generate.waitForFinished(120000));
    ASSERT_EQ(generate.exitCode(), 0) << generate.readAllStandardError().toStdString();

    for (const auto& entry : fs::directory_iterator(kSamples)) {
        const std::string name = entry.path().filename().string();
        QFile shipped(QString::fromStdString(entry.path().string()));
        QFile rebuilt(out.filePath(QString::fromStdString(name)));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << name;
        ASSERT_TRUE(rebuilt.open(QIODevice::ReadOnly)) << name << " was not generated";
        EXPECT_TRUE(shipped.readAll() == rebuilt.readAll())
            << name << " differs from what the generator writes: run it and commit its output";
    }
}

} // namespace
} // namespace phonalyx

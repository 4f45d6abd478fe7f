// The package codec on its own: what the writer deflates reads back the
// same through our reader and through zlib alone, and a part whose data
// does not inflate to its declared size or checksum fails as damaged,
// naming the part, whether read whole or a slice at a time.

#include "TempDir.h"
#include "TestPackage.h"
#include "spreadsheet/core/AtomicFile.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/xlsx/PartStream.h"
#include "spreadsheet/xlsx/ZipReader.h"
#include "spreadsheet/xlsx/ZipWriter.h"

#include <gtest/gtest.h>

#ifdef __unix__
#include <sys/resource.h>
#endif

#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace phonalyx::spreadsheet;
using phonalyx::test::PackagePart;

namespace {

// Rows of sheet-like XML with numbers that do not repeat: several
// mebibytes, so that a part spans many of the slices the writer hands on.
std::string largeXml(std::size_t rows)
{
    std::mt19937 random(7);
    std::string xml = "<sheetData>";
    for (std::size_t r = 1; r <= rows; ++r) {
        xml += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
               std::to_string(random()) + "</v></c><c r=\"B" + std::to_string(r) +
               "\" t=\"inlineStr\"><is><t>1-800-FLOWERS</t></is></c></row>";
    }
    return xml + "</sheetData>";
}

// Sets a field of the central directory record of `name`.
std::string withDirectoryField(std::string zip, const std::string& name, std::size_t field,
                               std::uint32_t value)
{
    for (std::size_t p = zip.find("PK\x01\x02"); p != std::string::npos;
         p = zip.find("PK\x01\x02", p + 1)) {
        const auto nameLength =
            static_cast<unsigned char>(zip[p + 28]) | static_cast<unsigned char>(zip[p + 29]) << 8;
        if (zip.compare(p + 46, static_cast<std::size_t>(nameLength), name) == 0)
            std::memcpy(&zip[p + field], &value, 4);
    }
    return zip;
}

// A part read through the stream in slices of `slice` bytes.
std::string readSliced(const xlsx::ZipReader& reader, const xlsx::ZipEntry& entry,
                       std::size_t slice = 300000)
{
    xlsx::PartStream stream(reader, entry);
    std::string out;
    while (stream.read(out, slice) != 0) {
    }
    EXPECT_TRUE(stream.ended());
    return out;
}

constexpr std::size_t kCrcField = 16;
constexpr std::size_t kCompressedSizeField = 20;
constexpr std::size_t kSizeField = 24;

} // namespace

TEST(ZipPackage, WrittenPartsReadBackTheSameThroughOurReaderAndZlib)
{
    phonalyx::test::TempDir dir;
    const auto path = dir / "out.zip";
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"empty.xml", ""},
        {"small.xml", "<a>1-800-FLOWERS</a>"},
        {"xl/worksheets/sheet1.xml", largeXml(120000)},
        {"n\xC3\xA4me.xml", std::string(3 << 20, 'x')},
    };
    {
        AtomicFile out(path);
        xlsx::ZipWriter zip(out);
        for (const auto& [name, content] : parts) {
            if (name == "small.xml") {
                zip.addEntry(name, content);
                continue;
            }
            // In uneven slices, as a sheet is written.
            zip.beginEntry(name);
            for (std::size_t at = 0; at < content.size(); at += 700001)
                zip.append(std::string_view(content).substr(at, 700001));
            zip.endEntry();
        }
        zip.addStoredEntry("mimetype", "application/test");
        zip.finish();
        out.commit();
    }

    const xlsx::ZipReader reader(path);
    ASSERT_EQ(reader.entries().size(), parts.size() + 1);
    const auto independent = phonalyx::test::unzip(path);
    for (const auto& [name, content] : parts) {
        SCOPED_TRACE(name);
        const auto* entry = reader.find(name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->size, content.size());
        EXPECT_TRUE(reader.read(*entry) == content);
        EXPECT_TRUE(readSliced(reader, *entry, 65521) == content);
        EXPECT_TRUE(independent.at(name) == content);
    }
    EXPECT_EQ(reader.read(*reader.find("mimetype")), "application/test");
    // Deflated, not stored: the large part shrinks to a fraction.
    EXPECT_LT(reader.find("xl/worksheets/sheet1.xml")->compressedSize, parts[2].second.size() / 3);
}

TEST(ZipPackage, PartsThatDoNotInflateToTheirDeclarationAreDamaged)
{
    const std::string content = largeXml(2000);
    const std::string part = "xl/worksheets/sheet1.xml";
    const std::string good = phonalyx::test::zipBytes({{part, content},
                                                       {"other.xml", "<a/>"},
                                                       {"empty.xml", ""},
                                                       {"stored.xml", content, false}});
    const auto size = static_cast<std::uint32_t>(content.size());
    struct Case {
        const char* what;
        std::string part;
        std::string zip;
    };
    const std::vector<Case> cases = {
        {"declared larger than it inflates", part,
         withDirectoryField(good, part, kSizeField, size + 1)},
        {"declared smaller than it inflates", part,
         withDirectoryField(good, part, kSizeField, size - 1)},
        {"checksum that does not match", part,
         withDirectoryField(good, part, kCrcField, 0x12345678)},
        // Its stored data ends before its deflate stream does.
        {"data cut short", part, withDirectoryField(good, part, kCompressedSizeField, 100)},
        {"empty part whose checksum does not match", "empty.xml",
         withDirectoryField(good, "empty.xml", kCrcField, 0x12345678)},
        {"stored part whose checksum does not match", "stored.xml",
         withDirectoryField(good, "stored.xml", kCrcField, 0x12345678)},
    };
    // Read whole, and through the stream a slice at a time.
    const auto readWhole = [](const xlsx::ZipReader& reader, const xlsx::ZipEntry& entry) {
        return reader.read(entry);
    };
    const auto readInSlices = [](const xlsx::ZipReader& reader, const xlsx::ZipEntry& entry) {
        return readSliced(reader, entry);
    };
    phonalyx::test::TempDir dir;
    for (const auto& read : {+readWhole, +readInSlices}) {
        phonalyx::test::writeBytes(dir / "good.zip", good);
        const xlsx::ZipReader goodReader(dir / "good.zip");
        for (const auto& [name, intact] : std::vector<std::pair<std::string, std::string>>{
                 {part, content}, {"empty.xml", ""}, {"stored.xml", content}})
            EXPECT_TRUE(read(goodReader, *goodReader.find(name)) == intact) << name;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const auto path = dir / "bad.zip";
            phonalyx::test::writeBytes(path, c.zip);
            const xlsx::ZipReader reader(path);
            EXPECT_EQ(read(reader, *reader.find("other.xml")), "<a/>");
            try {
                read(reader, *reader.find(c.part));
                ADD_FAILURE() << "read without an error";
            } catch (const SpreadsheetError& error) {
                EXPECT_EQ(error.kind(), SpreadsheetError::Kind::Damaged);
                EXPECT_EQ(error.part(), c.part);
                EXPECT_EQ(error.file(), path.string());
            }
        }
    }
}

TEST(ZipPackage, AWriteThatFailsWhileAPartIsCompressedFailsTheSave)
{
#ifdef __unix__
    // Files of this process may not grow past a mebibyte: the write fails
    // on the thread that compresses, in the middle of the part.
    phonalyx::test::TempDir dir;
    const auto path = dir / "out.zip";
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 1 << 20;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::mt19937 random(3);
    std::string noise(4 << 20, '\0');
    for (auto& c : noise)
        c = static_cast<char>(random());
    try {
        AtomicFile out(path);
        xlsx::ZipWriter zip(out);
        zip.beginEntry("noise.bin");
        for (std::size_t at = 0; at < noise.size(); at += 1 << 16)
            zip.append(std::string_view(noise).substr(at, 1 << 16));
        zip.endEntry();
        zip.finish();
        out.commit();
        ADD_FAILURE() << "saved past the file size limit";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::Unwritable);
        EXPECT_EQ(error.file(), path.string());
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(std::filesystem::exists(path));
#else
    GTEST_SKIP() << "needs a file size limit";
#endif
}

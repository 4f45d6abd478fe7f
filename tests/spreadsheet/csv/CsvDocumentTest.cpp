#include "spreadsheet/csv/CsvDocument.h"

#include <gtest/gtest.h>

namespace phonalyx::spreadsheet::detail {
namespace {

using Texts = std::vector<std::vector<std::string>>;

Texts textsOf(const CsvDocument& document)
{
    Texts texts;
    for (const CsvRecord& record : document.records()) {
        texts.emplace_back();
        for (const CsvField& field : record.fields)
            texts.back().push_back(field.text);
    }
    return texts;
}

TEST(CsvDocument, ReadsFieldsWithQuoting)
{
    struct Case {
        const char* bytes;
        char delimiter;
        Texts texts;
    };
    const Case kCases[] = {
        {"a,b\r\nc,d\r\n", ',', {{"a", "b"}, {"c", "d"}}},
        {"a,b\nc,d", ',', {{"a", "b"}, {"c", "d"}}},
        {"a,b\rc", ',', {{"a", "b"}, {"c"}}},
        {"\"a,b\",c", ',', {{"a,b", "c"}}},
        {"\"say \"\"hi\"\"\",x", ',', {{"say \"hi\"", "x"}}},
        {"\"two\r\nlines\",x\n", ',', {{"two\r\nlines", "x"}}},
        {"a,,\n", ',', {{"a", "", ""}}},
        {"a,", ',', {{"a", ""}}},
        {"\n\nx\n", ',', {{""}, {""}, {"x"}}},
        {"\"\"", ',', {{""}}},
        {"ab\"c\",d", ',', {{"ab\"c\"", "d"}}}, // a quote inside a field is text
        {"\"ab\"cd,e", ',', {{"abcd", "e"}}},   // text after the closing quote is kept
        {"\"open,end", ',', {{"open,end"}}},    // unterminated: the rest of the file
        {"a;b,c\n", ';', {{"a", "b,c"}}},
        {"a\tb,c;d\n", '\t', {{"a", "b,c;d"}}},
        {"\xEF\xBB\xBFName,x\n", ',', {{"Name", "x"}}},
    };
    for (const Case& c : kCases) {
        const CsvDocument document = CsvDocument::parse(c.bytes, c.delimiter);
        EXPECT_EQ(textsOf(document), c.texts) << c.bytes;
        EXPECT_EQ(document.delimiter(), c.delimiter);
    }
}

TEST(CsvDocument, ChoosesSemicolonOnlyWhenPlainlyUsed)
{
    struct Case {
        const char* bytes;
        char delimiter;
    };
    constexpr Case kCases[] = {
        {"a,b\n", ','},
        {"a;b\n1,5;2,5\n", ';'}, // decimal commas below a semicolon header
        {"a;b,c\n", ','},        // both: not plain
        {"\"x,y\";b\n", ';'},    // quoted commas do not count
        {"a\nb;c\n", ','},       // the first record decides
        {"", ','},
        {"\xEF\xBB\xBF"
         "a;b\r\n",
         ';'},
        {"sep=;\r\na,b;c\r\n", ';'}, // the line that names the delimiter
        {"sep=\t\na\tb\n", '\t'},
        {"sep=,", ','},

    };
    for (const Case& c : kCases)
        EXPECT_EQ(CsvDocument::parse(c.bytes, 0).delimiter(), c.delimiter) << c.bytes;
}

TEST(CsvDocument, ASeparatorLineIsNoRow)
{
    EXPECT_EQ(textsOf(CsvDocument::parse("sep=;\na;b,c\n", 0)), (Texts{{"a", "b,c"}}));
    EXPECT_EQ(textsOf(CsvDocument::parse("sep=;x\n", 0)), (Texts{{"sep=", "x"}}))
        << "not a line of its own: data";
    EXPECT_EQ(textsOf(CsvDocument::parse("sep=;\na\tb\n", '\t')), (Texts{{"sep=;"}, {"a", "b"}}))
        << "tab-separated files know their delimiter";
}

TEST(CsvDocument, SavesUnchangedFilesByteForByte)
{
    const char* const kFiles[] = {
        "",
        "a,b\r\nc,d\r\n",
        "a,b\nc,d",
        "a\rb\r",
        "mixed\r\nendings\nhere\r",
        "\xEF\xBB\xBF\"q\",\"\"\"\",x\r\n",
        "\"two\r\nlines\",\"a,b\"\n",
        "a,,\n,\n\n",
        "\"ab\"cd,e\n",
        "\"open,end",
        "\"a\"\"",
        "\"",
        "x,\"\"\"\"\"\"\n",
        "a;\"b;c\";d\n",
        "  spaced , fields \n",
        "sep=;\r\na;b\r\n",
        "\xEF\xBB\xBFsep=|\na|b\n",
    };
    for (const char* bytes : kFiles) {
        EXPECT_EQ(CsvDocument::parse(bytes, 0).serialize(), bytes) << bytes;
        EXPECT_EQ(CsvDocument::parse(bytes, '\t').serialize(), bytes) << bytes;
    }
}

TEST(CsvDocument, EveryTruncationSavesBackAsItWas)
{
    const std::string file = "\xEF\xBB\xBFsep=;\r\n\"a;b\";\"say \"\"hi\"\"\"\r\n"
                             "x\"y;\"two\nlines\"tail;\r\n;;\r\r\n\"open";
    for (std::size_t size = 0; size <= file.size(); ++size) {
        const std::string prefix = file.substr(0, size);
        EXPECT_EQ(CsvDocument::parse(prefix, 0).serialize(), prefix) << size;
        EXPECT_EQ(CsvDocument::parse(prefix, '\t').serialize(), prefix) << size;
    }
}

TEST(CsvDocument, WritesFieldsInTheFilesForm)
{
    struct Case {
        const char* bytes;
        char delimiter;
        std::size_t record;
        std::size_t field;
        const char* text;
        const char* saved;
    };
    constexpr Case kCases[] = {
        {"a,b\r\n", ',', 0, 1, "22", "a,22\r\n"},
        {"a,\"b\"\r\n", ',', 0, 1, "22", "a,\"22\"\r\n"}, // quoted stays quoted
        {"a,b\n", ',', 0, 0, "x,y", "\"x,y\",b\n"},       // quoted when needed
        {"a;b\n", ';', 0, 0, "x,y", "x,y;b\n"},
        {"a;b\n", ';', 0, 0, "x;\"y\"", "\"x;\"\"y\"\"\";b\n"},
        {"a\tb\n", '\t', 0, 1, "line\nbreak", "a\t\"line\nbreak\"\n"},
        {"a,b\n", ',', 0, 0, "", ",b\n"},            // emptied field
        {"a\n", ',', 0, 2, "z", "a,,z\n"},           // fields added
        {"a\r\n", ',', 2, 0, "z", "a\r\n\r\nz\r\n"}, // records added, same ending
        {"a", ',', 1, 1, "z", "a\r\n,z"}, // no ending to copy: CRLF; still none at the end
        {"a\n", ',', 5, 0, "", "a\n"},    // nothing to add for ""
        {"\xEF\xBB\xBF"
         "a\n",
         ',', 0, 0, "2",
         "\xEF\xBB\xBF"
         "2\n"},
    };
    for (const Case& c : kCases) {
        CsvDocument document = CsvDocument::parse(c.bytes, c.delimiter);
        document.setField(c.record, c.field, c.text);
        EXPECT_EQ(document.serialize(), c.saved) << c.bytes << " <- " << c.text;
        if (*c.text) {
            const CsvDocument reread = CsvDocument::parse(document.serialize(), c.delimiter);
            EXPECT_EQ(reread.records()[c.record].fields[c.field].text, c.text);
        }
    }
}

} // namespace
} // namespace phonalyx::spreadsheet::detail

// BIFF8 parsed formulas read back as formula text: each token kind, operator
// precedence, the link tables behind 3-D references and names, and token
// streams that are broken or that the reader leaves to the cached result.

#include "spreadsheet/xls/FormulaDecompiler.h"
#include "BiffBuilder.h"
#include "spreadsheet/xls/LinkTable.h"

#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet::xls;
namespace biff = phonalyx::test::biff;
using biff::Bytes;

namespace {

// The link tables of a workbook with three sheets: this workbook's
// SUPBOOK, an add-in's (with EOMONTH) and another book's (sheet "Rates").
// Sheet list entries: 0 Sheet1, 1 'My Sheet', 2 Sheet1:Data, 3 deleted,
// 4 the add-in, 5 the other book's Rates. Names: 1 Rate (workbook),
// 2 Local (of 'My Sheet'), 3 _xlfn.IFERROR (a function name).
class Links {
public:
    Links()
    {
        m_records = {
            biff::record(0x01AE, Bytes().u16(3).u16(0x0401)),
            biff::record(0x01AE, Bytes().u16(1).u16(0x3A01)),
            biff::record(0x0023,
                         Bytes().u16(0).u32(0).u8(7).u8(0).raw("EOMONTH").u16(2).u8(0x1C).u8(0x17)),
            biff::record(0x01AE,
                         Bytes().u16(1).u16(9).u8(0).raw("rates.xls").u16(5).u8(0).raw("Rates")),
            biff::record(0x0017, Bytes()
                                     .u16(6)
                                     .u16(0)
                                     .u16(0)
                                     .u16(0)
                                     .u16(0)
                                     .u16(1)
                                     .u16(1)
                                     .u16(0)
                                     .u16(0)
                                     .u16(2)
                                     .u16(0)
                                     .u16(0xFFFF)
                                     .u16(0xFFFF)
                                     .u16(1)
                                     .u16(0xFFFE)
                                     .u16(0xFFFE)
                                     .u16(2)
                                     .u16(0)
                                     .u16(0)),
            name("Rate", 0, false, std::string("\x1E\x05\x00", 3)),
            name("Local", 2, false, std::string("\x1E\x06\x00", 3)),
            name("_xlfn.IFERROR", 0, true, {}),
        };
        for (const std::string& bytes : m_records) {
            Record r;
            r.type = readU16(reinterpret_cast<const std::uint8_t*>(bytes.data()));
            r.length = static_cast<std::uint16_t>(bytes.size() - 4);
            r.body = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 4;
            switch (r.type) {
            case 0x01AE:
                table.readSupBook(r);
                break;
            case 0x0023:
                table.readExternName(r);
                break;
            case 0x0017:
                table.readExternSheet({r});
                break;
            case 0x0018:
                table.readName(r);
                break;
            }
        }
        table.setSheetNames({"Sheet1", "My Sheet", "Data"});
    }
    LinkTable table;

private:
    static std::string name(std::string_view text, int tab, bool function, std::string_view tokens)
    {
        return biff::record(0x0018, Bytes()
                                        .u16(function ? 0x0003 : 0)
                                        .u8(0)
                                        .u8(static_cast<unsigned>(text.size()))
                                        .u16(static_cast<unsigned>(tokens.size()))
                                        .u16(0)
                                        .u16(static_cast<unsigned>(tab))
                                        .u32(0)
                                        .u8(0)
                                        .raw(text)
                                        .raw(tokens));
    }
    std::vector<std::string> m_records;
};

const Links& links()
{
    static const Links instance;
    return instance;
}

// Token builders.
std::string num(double v)
{
    return Bytes().u8(0x1F).f64(v).data;
}
std::string integer(unsigned v)
{
    return Bytes().u8(0x1E).u16(v).data;
}
std::string str(std::string_view s)
{
    return Bytes().u8(0x17).u8(static_cast<unsigned>(s.size())).u8(0).raw(s).data;
}
std::string op(unsigned ptg)
{
    return Bytes().u8(ptg).data;
}
// Row and column with the relative flags (0x8000 row, 0x4000 column).
std::string ref(unsigned row, unsigned col, unsigned ptg = 0x24)
{
    return Bytes().u8(ptg).u16(row).u16(col).data;
}
std::string area(unsigned r1, unsigned r2, unsigned c1, unsigned c2, unsigned ptg = 0x25)
{
    return Bytes().u8(ptg).u16(r1).u16(r2).u16(c1).u16(c2).data;
}
std::string ref3d(unsigned xti, unsigned row, unsigned col, unsigned ptg = 0x3A)
{
    return Bytes().u8(ptg).u16(xti).u16(row).u16(col).data;
}
std::string func(unsigned index)
{
    return Bytes().u8(0x41).u16(index).data;
}
std::string funcVar(unsigned args, unsigned index)
{
    return Bytes().u8(0x42).u8(args).u16(index).data;
}
std::string attr(unsigned type, unsigned data = 0)
{
    return Bytes().u8(0x19).u8(type).u16(data).data;
}
std::string nameRef(unsigned index)
{
    return Bytes().u8(0x43).u32(index).data;
}
std::string nameX(unsigned xti, unsigned index)
{
    return Bytes().u8(0x59).u16(xti).u32(index).u16(0).data.substr(0, 7);
}
constexpr unsigned R = 0x8000, C = 0x4000; // relative row, relative column

const FormulaSite kCellB2{FormulaSite::Kind::Cell, 0, 1, 1};
const FormulaSite kSharedAtC5{FormulaSite::Kind::Shared, 0, 4, 2};
const FormulaSite kOnMySheet{FormulaSite::Kind::Cell, 1, 0, 0};

std::string decompile(const std::string& rgce, const std::string& rgcb = {},
                      const FormulaSite& site = kCellB2)
{
    return decompileFormula(rgce, rgcb, links().table, site);
}

} // namespace

TEST(FormulaDecompiler, OperandsReadAsLiteralsAndReferences)
{
    const struct {
        std::string rgce;
        FormulaSite site;
        const char* text;
    } cases[] = {
        {integer(5), kCellB2, "5"},
        {num(1.5), kCellB2, "1.5"},
        {num(1e6), kCellB2, "1000000"},
        {num(1e20), kCellB2, "1E+20"},
        {num(-0.25), kCellB2, "-0.25"},
        {str("a\"b"), kCellB2, "\"a\"\"b\""},
        {Bytes().u8(0x17).u8(2).u8(1).u16(0xE9).u16('A').data, kCellB2,
         "\"\xC3\xA9"
         "A\""},
        {op(0x1D) + "\x01", kCellB2, "TRUE"},
        {std::string("\x1C\x07", 2), kCellB2, "#DIV/0!"},
        {std::string("\x1C\x2A", 2), kCellB2, "#N/A"},
        {ref(0, R | C), kCellB2, "A1"},
        {ref(9, 3), kCellB2, "$D$10"},
        {ref(9, R | 3), kCellB2, "$D10"},
        {ref(9, 3, 0x44), kCellB2, "$D$10"}, // the value class of the same token
        {ref(9, C | 3, 0x64), kCellB2, "D$10"},
        {area(0, 2, C | 0, 1), kCellB2, "A$1:$B$3"},
        {area(0, 65535, C | 0, C | 1), kCellB2, "A:B"},
        {area(4, 6, 0, 255), kCellB2, "$5:$7"},
        {ref(0xFFFF, R | C | 0xFF, 0x2C), kSharedAtC5, "B4"}, // one up and left of C5
        {ref(2, R | C | 1, 0x2C), kSharedAtC5, "D7"},
        {ref(0xFFFB, R | C | 0xFD, 0x2C), kSharedAtC5, "IV65536"}, // wraps around the edges
        {ref(3, 2, 0x2C), kSharedAtC5, "$C$4"},
        {area(0, 1, R | C | 0, R | C | 0, 0x2D), kSharedAtC5, "C5:C6"},
        {ref(0, 0, 0x2A), kCellB2, "#REF!"},
        {area(0, 0, 0, 0, 0x2B), kCellB2, "#REF!"},
        {ref3d(0, 0, 0), kCellB2, "Sheet1!$A$1"},
        {ref3d(1, 2, R | C | 2), kCellB2, "'My Sheet'!C3"},
        {Bytes().u8(0x3B).u16(2).u16(0).u16(9).u16(0).u16(1).data, kCellB2,
         "'Sheet1:Data'!$A$1:$B$10"},
        {ref3d(3, 0, 0), kCellB2, "#REF!"},
        {ref3d(0, 0, 0, 0x3C), kCellB2, "Sheet1!#REF!"},
        {ref3d(5, 0, 0), kCellB2, "'[3]Rates'!$A$1"},
        {nameRef(1), kCellB2, "Rate"},
        {nameRef(2), kCellB2, "'My Sheet'!Local"},
        {nameRef(2), kOnMySheet, "Local"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decompile(c.rgce, {}, c.site), c.text) << c.text;
}

TEST(FormulaDecompiler, OperatorsKeepTheirPrecedence)
{
    const struct {
        std::string rgce;
        const char* text;
    } cases[] = {
        {integer(1) + integer(2) + integer(3) + op(0x05) + op(0x03), "1+2*3"},
        {integer(1) + integer(2) + op(0x03) + op(0x15) + integer(3) + op(0x05), "(1+2)*3"},
        // Without the file's parenthesis token the grouping still holds.
        {integer(1) + integer(2) + op(0x03) + integer(3) + op(0x05), "(1+2)*3"},
        {integer(1) + integer(2) + integer(3) + op(0x04) + op(0x04), "1-(2-3)"},
        {integer(1) + integer(2) + op(0x04) + integer(3) + op(0x04), "1-2-3"},
        {ref(0, R | C) + op(0x13) + integer(2) + op(0x07), "-A1^2"},
        {ref(0, R | C) + integer(2) + op(0x07) + op(0x13), "-(A1^2)"},
        {ref(0, R | C) + op(0x12), "+A1"},
        {integer(5) + op(0x14) + integer(2) + op(0x06), "5%/2"},
        {integer(1) + integer(2) + op(0x03) + op(0x14), "(1+2)%"},
        {ref(0, R | C) + str("x") + op(0x08) + str("ax") + op(0x0B), "A1&\"x\"=\"ax\""},
        {integer(1) + integer(2) + op(0x09) + integer(1) + integer(2) + op(0x0E) + op(0x0B),
         "1<2=(1<>2)"}, // comparisons group from the left
        {integer(1) + integer(2) + op(0x0A) + integer(3) + integer(4) + op(0x0C) + op(0x08) +
             integer(5) + op(0x0D),
         "(1<=2)&(3>=4)>5"},
        {ref(0, R | C) + ref(1, R | C | 1) + op(0x11), "A1:B2"},
        {area(0, 1, R | C | 0, R | C | 1) + area(0, 2, R | C | 1, R | C | 1) + op(0x0F),
         "A1:B2 B1:B3"},
        {ref(0, R | C) + ref(1, R | C | 1) + op(0x10) + funcVar(1, 4), "SUM((A1,B2))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decompile(c.rgce), c.text) << c.text;
}

TEST(FormulaDecompiler, FunctionsAndAttributes)
{
    const std::string a1 = ref(0, R | C), b2 = ref(1, R | C | 1);
    const struct {
        std::string rgce;
        std::string rgcb;
        const char* text;
    } cases[] = {
        {a1 + integer(2) + func(27), {}, "ROUND(A1,2)"},
        {func(19), {}, "PI()"},
        {a1 + b2 + funcVar(2, 4), {}, "SUM(A1,B2)"},
        {a1 + op(0x16) + integer(1) + funcVar(3, 1), {}, "IF(A1,,1)"},
        {area(0, 1, R | C, R | C | 1) + attr(0x10), {}, "SUM(A1:B2)"},
        // IF's and CHOOSE's jumps, a volatile marker and spaces change nothing.
        {attr(0x01) + a1 + attr(0x02, 7) + integer(1) + attr(0x08, 9) + integer(2) + attr(0x08, 3) +
             funcVar(3, 1),
         {},
         "IF(A1,1,2)"},
        {integer(1) + attr(0x04, 1) + Bytes().u16(4).u16(9).data + str("a") + attr(0x08, 5) +
             str("b") + attr(0x08, 1) + funcVar(3, 100),
         {},
         "CHOOSE(1,\"a\",\"b\")"},
        {attr(0x40, 0x0200) + a1 + attr(0x40, 0x0001) + b2 + op(0x03), {}, "A1+B2"},
        // User-defined, add-in and newer functions: the name is the first operand.
        {nameX(4, 1) + a1 + integer(1) + funcVar(3, 255), {}, "EOMONTH(A1,1)"},
        {nameRef(3) + a1 + integer(0) + funcVar(3, 255), {}, "_xlfn.IFERROR(A1,0)"},
        // Precalculated-reference wrappers keep the tokens they wrap.
        {Bytes().u8(0x29).u16(7).data + a1 + b2 + op(0x11) + funcVar(1, 4), {}, "SUM(A1:B2)"},
        {Bytes().u8(0x26).u32(0).u16(9).data + area(0, 1, R | C, R | C) + op(0x15) +
             Bytes().u8(0x60).raw(std::string(7, '\0')).data + funcVar(2, 4),
         Bytes().u16(1).u16(0).u16(1).u16(0).u16(0).data + Bytes()
                                                               .u8(1)
                                                               .u16(1)
                                                               .u8(1)
                                                               .f64(1)
                                                               .u8(2)
                                                               .u16(1)
                                                               .u8(0)
                                                               .raw("x")
                                                               .u8(4)
                                                               .u8(1)
                                                               .raw(std::string(7, '\0'))
                                                               .u8(0x10)
                                                               .u8(0x2A)
                                                               .raw(std::string(7, '\0'))
                                                               .data,
         "SUM((A1:A2),{1,\"x\";TRUE,#N/A})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decompile(c.rgce, c.rgcb), c.text) << c.text;
}

TEST(FormulaDecompiler, DefinedNamesCountRelativePartsFromA1)
{
    const FormulaSite name{FormulaSite::Kind::Name, -1, 0, 0};
    EXPECT_EQ(decompile(ref3d(0, 4, R | C | 2), {}, name), "Sheet1!C5");
    EXPECT_EQ(decompile(ref3d(0, 4, 2), {}, name), "Sheet1!$C$5");
}

TEST(FormulaDecompiler, BrokenTokensAreDamaged)
{
    const std::string a1 = ref(0, R | C);
    const struct {
        std::string rgce;
        std::string rgcb;
        const char* why;
    } cases[] = {
        {{}, {}, "no tokens"},
        {op(0x03), {}, "an operator without operands"},
        {a1 + a1, {}, "two values left"},
        {num(1).substr(0, 5), {}, "a number cut off"},
        {str("abc").substr(0, 4), {}, "a text cut off"},
        {op(0x00), {}, "token 0"},
        {op(0x1A), {}, "an unknown token"},
        {Bytes().u8(0x40).raw(std::string(7, '\0')).data, {}, "an array without its values"},
        {Bytes().u8(0x40).raw(std::string(7, '\0')).data, Bytes().u8(0).u16(0).u8(7).data,
         "an array value of unknown type"},
        {nameRef(9), {}, "a name that does not exist"},
        {ref3d(40, 0, 0), {}, "a sheet entry that does not exist"},
        {nameX(40, 1) + funcVar(1, 255), {}, "an external name through a missing entry"},
        {a1 + funcVar(3, 4), {}, "a call with fewer operands than its count"},
        {funcVar(0, 255), {}, "a named call without its name"},
        {a1 + func(4), {}, "SUM called without its count"},
        {ref(0, 300), {}, "a column past IV"},
        {std::string("\x1C\x03", 2), {}, "an unknown error code"},
        {attr(0x04, 3) + Bytes().u16(1).data, {}, "a jump table cut off"},
    };
    for (const auto& c : cases) {
        try {
            const std::string text = decompile(c.rgce, c.rgcb);
            ADD_FAILURE() << c.why << ": read as " << text;
        } catch (const FormulaDecodeError& error) {
            EXPECT_TRUE(error.damaged) << c.why;
            EXPECT_LE(error.offset, c.rgce.size()) << c.why;
        }
    }
}

TEST(FormulaDecompiler, TokensLeftToTheCachedResultAreNotDamage)
{
    const struct {
        std::string rgce;
        const char* why;
    } cases[] = {
        {biff::ptgTbl(0, 0), "a data table"},
        {integer(1) + biff::ptgExp(0, 0) + op(0x03), "a shared formula's marker inside a formula"},
        {Bytes().u8(0x18).u8(0x01).u16(0).data, "a natural-language token"},
        {integer(1) + Bytes().u8(0x42).u8(1).u16(0x8001).data, "a macro command"},
        {integer(1) + func(500), "a function number no function has"},
    };
    for (const auto& c : cases) {
        try {
            decompile(c.rgce);
            ADD_FAILURE() << c.why;
        } catch (const FormulaDecodeError& error) {
            EXPECT_FALSE(error.damaged) << c.why;
        }
    }
}

TEST(FormulaDecompiler, EveryTruncationFailsCleanly)
{
    const std::string rgce = attr(0x01) + ref(0, R | C) + attr(0x02, 20) + str("yes") +
                             attr(0x08, 30) + nameX(4, 1) + area(0, 1, 0, 1) + num(2.5) +
                             funcVar(3, 255) + Bytes().u8(0x40).raw(std::string(7, '\0')).data +
                             funcVar(2, 4) + attr(0x08, 3) + funcVar(3, 1);
    const std::string rgcb = Bytes().u8(0).u16(0).u8(1).f64(7).data;
    ASSERT_EQ(decompile(rgce, rgcb), "IF(A1,\"yes\",SUM(EOMONTH($A$1:$B$2,2.5),{7}))");
    // A cut that ends on a whole token may leave a shorter valid formula.
    for (std::size_t n = 0; n < rgce.size(); ++n) {
        try {
            EXPECT_NE(decompile(rgce.substr(0, n), rgcb), decompile(rgce, rgcb)) << n;
        } catch (const FormulaDecodeError& error) {
            EXPECT_TRUE(error.damaged) << n;
        }
    }
    for (std::size_t n = 0; n < rgcb.size(); ++n)
        EXPECT_THROW(decompile(rgce, rgcb.substr(0, n)), FormulaDecodeError) << n;
}

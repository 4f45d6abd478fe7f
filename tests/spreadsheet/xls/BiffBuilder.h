#pragma once
// Small BIFF8 workbooks for tests, built record by record and wrapped in a
// compound file by a writer of its own (so the engine's container code is
// not what makes its own fixtures).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace phonalyx::test::biff {

// Little-endian bytes.
struct Bytes {
    std::string data;
    Bytes& u8(unsigned v);
    Bytes& u16(unsigned v);
    Bytes& u32(std::uint32_t v);
    Bytes& f64(double v);
    Bytes& raw(std::string_view bytes);
    // An 8-bit (Latin-1) XLUnicodeString: 16-bit count, option byte, chars.
    Bytes& string(std::string_view latin1);
};

std::string record(std::uint16_t type, const Bytes& body);

// Cell records (rows and columns 0-based).
std::string labelSst(int row, int col, int xf, std::uint32_t index);
std::string label(int row, int col, int xf, std::string_view latin1);
std::string number(int row, int col, int xf, double value);
std::string rk(int row, int col, int xf, std::uint32_t rkValue);
std::string blank(int row, int col, int xf);
std::string boolErr(int row, int col, int xf, int value, bool error);
std::string mulRk(int row, int firstCol, int xf, const std::vector<std::uint32_t>& rks);
std::string mulBlank(int row, int firstCol, int lastCol, int xf);
// A FORMULA whose cached result is a number, or (with `text`) a string
// followed by its STRING record. `tokens` are the parsed formula.
std::string formulaNumber(int row, int col, int xf, double value, std::string_view tokens,
                          bool shared = false);
std::string formulaText(int row, int col, int xf, std::string_view text, std::string_view tokens);
std::string formulaEmpty(int row, int col, int xf, std::string_view tokens);
std::string ptgExp(int row, int col); // the one token of a shared/array cell
std::string ptgTbl(int row, int col);
std::string shrFmla(int r1, int r2, int c1, int c2, int uses, std::string_view tokens);
std::string array(int r1, int r2, int c1, int c2, std::string_view tokens);
std::string table(int r1, int r2, int c1, int c2);

struct Sheet {
    Sheet(std::string sheetName, std::string cellRecords = {}, bool isChart = false)
        : name(std::move(sheetName))
        , cells(std::move(cellRecords))
        , chart(isChart)
    {}
    std::string name;
    std::string cells; // cell records in row, column order
    bool chart = false;
    bool protect = false;
    std::string beforeEof; // any records to put before the sheet's EOF
};

struct Workbook {
    std::vector<std::string> strings;          // the SST (8-bit strings)
    std::vector<std::pair<int, bool>> cellXfs; // extra XFs: format id, locked
    std::vector<std::pair<int, std::string>> formats;
    std::vector<Sheet> sheets;
    int activeTab = 0;
    bool date1904 = false;
    bool recalcId = true;
    std::string extraGlobals; // records put before the globals' EOF
    // The SST body split by hand into pieces (the SST then CONTINUE records);
    // when empty the SST is one record built from `strings`.
    std::vector<std::string> sstPieces;

    // The Workbook stream. The first cell XF is 15 (General, locked); each
    // entry of cellXfs follows from 16 on.
    std::string stream() const;
};

// A compound file holding `streams` at its root, small ones in the mini stream.
std::string compoundFile(const std::vector<std::pair<std::string, std::string>>& streams);

void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

// The Workbook stream of the compound file at `path`.
std::string workbookStream(const std::filesystem::path& path);

} // namespace phonalyx::test::biff

#pragma once
// The record layer of a BIFF8 workbook stream: record identifiers, a cursor
// over the records that checks each one lies inside the stream, and a reader
// of data that continues across CONTINUE records (strings split there carry
// a fresh option byte at each split).

#include "LittleEndian.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::xls {

namespace rt {
inline constexpr std::uint16_t Formula = 0x0006;
inline constexpr std::uint16_t Eof = 0x000A;
inline constexpr std::uint16_t CalcCount = 0x000C;
inline constexpr std::uint16_t CalcMode = 0x000D;
inline constexpr std::uint16_t Protect = 0x0012;
inline constexpr std::uint16_t ExternSheet = 0x0017;
inline constexpr std::uint16_t Name = 0x0018;
inline constexpr std::uint16_t DateMode = 0x0022;
inline constexpr std::uint16_t ExternName = 0x0023;
inline constexpr std::uint16_t FilePass = 0x002F;
inline constexpr std::uint16_t Continue = 0x003C;
inline constexpr std::uint16_t Window1 = 0x003D;
inline constexpr std::uint16_t DefColWidth = 0x0055;
inline constexpr std::uint16_t WsBool = 0x0081;
inline constexpr std::uint16_t BoundSheet = 0x0085;
inline constexpr std::uint16_t MulRk = 0x00BD;
inline constexpr std::uint16_t MulBlank = 0x00BE;
inline constexpr std::uint16_t RString = 0x00D6;
inline constexpr std::uint16_t DbCell = 0x00D7;
inline constexpr std::uint16_t Xf = 0x00E0;
inline constexpr std::uint16_t Sst = 0x00FC;
inline constexpr std::uint16_t LabelSst = 0x00FD;
inline constexpr std::uint16_t ExtSst = 0x00FF;
inline constexpr std::uint16_t SupBook = 0x01AE;
inline constexpr std::uint16_t RecalcId = 0x01C1;
inline constexpr std::uint16_t Dimensions = 0x0200;
inline constexpr std::uint16_t Blank = 0x0201;
inline constexpr std::uint16_t Number = 0x0203;
inline constexpr std::uint16_t Label = 0x0204;
inline constexpr std::uint16_t BoolErr = 0x0205;
inline constexpr std::uint16_t String = 0x0207;
inline constexpr std::uint16_t Row = 0x0208;
inline constexpr std::uint16_t Index = 0x020B;
inline constexpr std::uint16_t Array = 0x0221;
inline constexpr std::uint16_t Table = 0x0236;
inline constexpr std::uint16_t Rk = 0x027E;
inline constexpr std::uint16_t Format = 0x041E;
inline constexpr std::uint16_t ShrFmla = 0x04BC;
inline constexpr std::uint16_t Bof = 0x0809;
} // namespace rt

// A FORMULA body holds row, column, format, 8 bytes of value, flags, chn and
// the token count before its tokens; a shared, array or table formula's cells
// hold one PtgExp or PtgTbl token naming the first cell of the block.
inline constexpr std::size_t kFormulaTokens = 22;
inline constexpr std::uint8_t kPtgExp = 0x01;
inline constexpr std::uint8_t kPtgTbl = 0x02;

struct Record {
    std::uint16_t type = 0;
    std::uint32_t offset = 0; // of the record header in the stream
    std::uint16_t length = 0; // of the body
    const std::uint8_t* body = nullptr;

    std::uint32_t end() const noexcept { return offset + 4u + length; }
};

// Walks the records of a stream. `damaged(what, offset)` is called (and must
// throw) when a header or body would reach past the stream's end.
class RecordCursor {
public:
    using Damaged = std::function<void(const std::string&, std::uint64_t)>;
    RecordCursor(std::string_view stream, std::uint32_t at, Damaged damaged)
        : m_stream(stream)
        , m_at(at)
        , m_damaged(std::move(damaged))
    {}

    bool atEnd() const noexcept { return m_at >= m_stream.size(); }
    std::uint32_t position() const noexcept { return m_at; }
    Record next();
    // The type of the record at the cursor, or 0 at the end.
    std::uint16_t peekType() const;

private:
    std::string_view m_stream;
    std::uint32_t m_at;
    Damaged m_damaged;
};

// Reads data that starts in one record's body and continues in the bodies of
// the CONTINUE records after it.
class ContinuedReader {
public:
    ContinuedReader(std::vector<Record> pieces, std::uint32_t skip, RecordCursor::Damaged damaged);

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    void skip(std::uint32_t count);
    // Reads `count` characters stored 8 or 16 bits wide; at each record split
    // a new option byte says the width of the rest. Appends UTF-8 to `out`.
    void chars(std::uint32_t count, bool wide, std::string& out);
    // Copies `count` raw bytes (formatting runs, phonetic data) to `out`.
    void bytes(std::uint32_t count, std::string& out);

    // Stream offset of the next byte, and of the header of the record holding it.
    std::uint32_t streamOffset() const;

private:
    void ensure();
    std::vector<Record> m_pieces;
    std::size_t m_piece = 0;
    std::uint32_t m_at = 0;
    RecordCursor::Damaged m_damaged;
};

// Appends a BIFF record (header and body) to `out`.
void appendRecord(std::string& out, std::uint16_t type, std::string_view body);

// Decodes an XLUnicodeString-style character run (no split) into UTF-8.
void appendChars(const std::uint8_t* data, std::uint32_t count, bool wide, std::string& out);

// The UTF-16 code units of UTF-8 text (invalid bytes become U+FFFD).
std::u16string utf16(std::string_view utf8);

} // namespace phonalyx::spreadsheet::xls

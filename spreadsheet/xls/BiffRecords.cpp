#include "BiffRecords.h"

#include "spreadsheet/core/Utf8.h"

namespace phonalyx::spreadsheet::xls {

Record RecordCursor::next()
{
    if (m_stream.size() - m_at < 4)
        m_damaged("a record header is cut off at the end of the stream", m_at);
    const auto* p = reinterpret_cast<const std::uint8_t*>(m_stream.data()) + m_at;
    Record r;
    r.type = readU16(p);
    r.length = readU16(p + 2);
    r.offset = m_at;
    r.body = p + 4;
    if (m_stream.size() - m_at - 4 < r.length)
        m_damaged("a record's length reaches past the end of the stream", m_at);
    m_at += 4u + r.length;
    return r;
}

std::uint16_t RecordCursor::peekType() const
{
    if (m_stream.size() - m_at < 4)
        return 0;
    return readU16(reinterpret_cast<const std::uint8_t*>(m_stream.data()) + m_at);
}

ContinuedReader::ContinuedReader(std::vector<Record> pieces, std::uint32_t skip,
                                 RecordCursor::Damaged damaged)
    : m_pieces(std::move(pieces))
    , m_at(skip)
    , m_damaged(std::move(damaged))
{}

void ContinuedReader::ensure()
{
    while (m_piece < m_pieces.size() && m_at >= m_pieces[m_piece].length) {
        m_at -= m_pieces[m_piece].length;
        ++m_piece;
    }
    if (m_piece >= m_pieces.size())
        m_damaged("data runs past the end of its record",
                  m_pieces.empty() ? 0 : m_pieces.back().end());
}

std::uint8_t ContinuedReader::u8()
{
    ensure();
    return m_pieces[m_piece].body[m_at++];
}

std::uint16_t ContinuedReader::u16()
{
    const std::uint16_t low = u8();
    return static_cast<std::uint16_t>(low | (u8() << 8));
}

std::uint32_t ContinuedReader::u32()
{
    const std::uint32_t low = u16();
    return low | (static_cast<std::uint32_t>(u16()) << 16);
}

void ContinuedReader::skip(std::uint32_t count)
{
    while (count > 0) {
        ensure();
        const std::uint32_t here = std::min<std::uint32_t>(count, m_pieces[m_piece].length - m_at);
        m_at += here;
        count -= here;
    }
}

void ContinuedReader::bytes(std::uint32_t count, std::string& out)
{
    while (count > 0) {
        ensure();
        const std::uint32_t here = std::min<std::uint32_t>(count, m_pieces[m_piece].length - m_at);
        out.append(reinterpret_cast<const char*>(m_pieces[m_piece].body + m_at), here);
        m_at += here;
        count -= here;
    }
}

void ContinuedReader::chars(std::uint32_t count, bool wide, std::string& out)
{
    while (count > 0) {
        if (m_piece < m_pieces.size() && m_at >= m_pieces[m_piece].length) {
            // A split inside the characters: the next record starts with the
            // option byte of the rest.
            ensure();
            wide = (u8() & 0x01) != 0;
            continue;
        }
        ensure();
        const std::uint32_t width = wide ? 2 : 1;
        const std::uint32_t fit = (m_pieces[m_piece].length - m_at) / width;
        if (fit == 0)
            m_damaged("a character is split across records", streamOffset());
        const std::uint32_t here = std::min(count, fit);
        appendChars(m_pieces[m_piece].body + m_at, here, wide, out);
        m_at += here * width;
        count -= here;
    }
}

std::uint32_t ContinuedReader::streamOffset() const
{
    if (m_piece >= m_pieces.size())
        return m_pieces.empty() ? 0 : m_pieces.back().end();
    return m_pieces[m_piece].offset + 4 + m_at;
}

void appendRecord(std::string& out, std::uint16_t type, std::string_view body)
{
    std::uint8_t header[4];
    writeU16(header, type);
    writeU16(header + 2, static_cast<std::uint16_t>(body.size()));
    out.append(reinterpret_cast<const char*>(header), 4);
    out.append(body);
}

void appendChars(const std::uint8_t* data, std::uint32_t count, bool wide, std::string& out)
{
    if (!wide) {
        for (std::uint32_t i = 0; i < count; ++i)
            appendUtf8(out, data[i]);
        return;
    }
    const auto unitAt = [data](std::size_t k) { return readU16(data + 2 * k); };
    for (std::size_t i = 0; i < count;)
        appendUtf8(out, decodeUtf16(unitAt, count, i));
}

std::u16string utf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();)
        appendUtf16(out, decodeUtf8(s, i));
    return out;
}

} // namespace phonalyx::spreadsheet::xls

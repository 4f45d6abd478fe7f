#include "PartStream.h"

#include "spreadsheet/core/SpreadsheetError.h"

#include <algorithm>

namespace phonalyx::spreadsheet::ods {

namespace {

constexpr std::size_t kSlice = std::size_t(1) << 20;

} // namespace

PartStream::PartStream(const xlsx::ZipReader& zip, const xlsx::ZipEntry& entry, bool checksum)
    : m_zip(zip)
    , m_entry(entry)
    , m_checksum(checksum)
{
    using xlsx::ZipReader;
    if (entry.size > ZipReader::kMaxPartSize)
        fail("it would inflate to more than 1 GiB");
    if (entry.size > ZipReader::kBigPartSize &&
        entry.size / ZipReader::kMaxExpansion > entry.compressedSize)
        fail("it would inflate to far more than its stored size, more than any spreadsheet part");
    if (entry.method != 0 && entry.method != 8)
        fail("it is compressed with a method other than deflate");
    if (entry.method == 0 && entry.compressedSize != entry.size)
        fail("its stored sizes disagree");
    m_stored = zip.storedData(entry);
    if (entry.method == 8) {
        if (inflateInit2(&m_z, -MAX_WBITS) != Z_OK)
            fail("it cannot be inflated");
        m_inflating = true;
    }
}

PartStream::~PartStream()
{
    if (m_inflating)
        inflateEnd(&m_z);
}

void PartStream::fail(const std::string& what) const
{
    throw SpreadsheetError(SpreadsheetError::Kind::Damaged, m_zip.path().string(),
                           "The part is damaged: " + what + ".", m_entry.name);
}

bool PartStream::grow()
{
    if (m_finished)
        return false;
    const std::size_t before = m_window.size();
    if (m_entry.method == 0) {
        const std::size_t slice = std::min(kSlice, m_stored.size() - m_consumed);
        m_window.append(m_stored, m_consumed, slice);
        m_consumed += slice;
        m_finished = m_consumed == m_stored.size();
    } else {
        m_window.resize(before + kSlice);
        m_z.next_in = reinterpret_cast<Bytef*>(m_stored.data() + m_consumed);
        m_z.avail_in =
            static_cast<uInt>(std::min<std::size_t>(m_stored.size() - m_consumed, 1u << 30));
        m_z.next_out = reinterpret_cast<Bytef*>(m_window.data() + before);
        m_z.avail_out = static_cast<uInt>(kSlice);
        const uInt offered = m_z.avail_in;
        const int rc = inflate(&m_z, Z_NO_FLUSH);
        m_consumed += offered - m_z.avail_in;
        m_window.resize(before + kSlice - m_z.avail_out);
        if (rc == Z_STREAM_END)
            m_finished = true;
        else if (rc != Z_OK && !(rc == Z_BUF_ERROR && m_window.size() > before))
            fail("its compressed data is corrupt");
        else if (m_window.size() == before && m_consumed == m_stored.size())
            fail("its compressed data ends early");
    }
    const std::size_t produced = m_window.size() - before;
    m_produced += produced;
    if (m_produced > m_entry.size)
        fail("it inflates past its declared size");
    if (m_checksum)
        m_crc = static_cast<std::uint32_t>(
            crc32_z(m_crc, reinterpret_cast<const Bytef*>(m_window.data() + before), produced));
    if (m_finished) {
        if (m_produced != m_entry.size)
            fail("it does not inflate to its declared size");
        if (m_checksum && m_crc != m_entry.crc)
            fail("it fails its checksum");
        m_stored = std::string(); // the compressed bytes are no longer needed
    }
    return true;
}

void PartStream::fill(std::uint64_t end)
{
    while (this->end() < end && grow()) {
    }
}

void PartStream::release(std::uint64_t offset)
{
    // Moving the rest down costs its length: do it only once the dead part
    // is larger than what remains and worth the move.
    const std::uint64_t dead = std::min<std::uint64_t>(offset, end()) - m_base;
    if (dead < kSlice || dead < m_window.size() - dead)
        return;
    m_window.erase(0, dead);
    m_base += dead;
}

} // namespace phonalyx::spreadsheet::ods

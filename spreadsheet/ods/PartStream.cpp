#include "PartStream.h"

#include "spreadsheet/core/SpreadsheetError.h"

#include <algorithm>
#include <cstring>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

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
        m_inflate = std::make_unique<inflate_state>();
        isal_inflate_init(m_inflate.get());
        m_inflate->crc_flag = ISAL_DEFLATE;
    }
}

PartStream::~PartStream() = default;

void PartStream::fail(const std::string& what) const
{
    throw SpreadsheetError(SpreadsheetError::Kind::Damaged, m_zip.path().string(),
                           "The part is damaged: " + what + ".", m_entry.name);
}

bool PartStream::grow()
{
    if (m_finished)
        return false;
    char* const out = makeRoom(kSlice);
    std::size_t produced = 0;
    if (m_entry.method == 0) {
        produced = std::min(kSlice, m_stored.size() - m_consumed);
        std::memcpy(out, m_stored.data() + m_consumed, produced);
        m_consumed += produced;
        m_finished = m_consumed == m_stored.size();
    } else {
        inflate_state& z = *m_inflate;
        const auto offered = static_cast<std::uint32_t>(
            std::min<std::size_t>(m_stored.size() - m_consumed, 1u << 30));
        z.next_in = reinterpret_cast<std::uint8_t*>(m_stored.data() + m_consumed);
        z.avail_in = offered;
        z.next_out = reinterpret_cast<std::uint8_t*>(out);
        z.avail_out = static_cast<std::uint32_t>(kSlice);
        const int rc = isal_inflate(&z);
        m_consumed += offered - z.avail_in;
        produced = kSlice - z.avail_out;
        if (rc < 0)
            fail("its compressed data is corrupt");
        if (z.block_state == ISAL_BLOCK_FINISH)
            m_finished = true;
        else if (produced == 0 && offered == z.avail_in)
            fail("its compressed data ends early");
    }
    m_size += produced;
    m_produced += produced;
    if (m_produced > m_entry.size)
        fail("it inflates past its declared size");
    if (m_checksum)
        m_crc = crc32_gzip_refl(m_crc, reinterpret_cast<const unsigned char*>(out), produced);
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
    m_released = std::max(m_released, std::min(offset, end()));
}

char* PartStream::makeRoom(std::size_t bytes)
{
    if (m_size + bytes > m_capacity && m_released > m_base) {
        // Usually a row or less is kept: moving it down is cheap.
        const auto dead = static_cast<std::size_t>(m_released - m_base);
        std::memmove(m_window.get(), m_window.get() + dead, m_size - dead);
        m_size -= dead;
        m_base += dead;
    }
    if (m_size + bytes > m_capacity) {
        const std::size_t capacity = std::max(m_capacity * 2, m_size + bytes);
        auto larger = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_size > 0)
            std::memcpy(larger.get(), m_window.get(), m_size);
        m_window = std::move(larger);
        m_capacity = capacity;
    }
    return m_window.get() + m_size;
}

} // namespace phonalyx::spreadsheet::ods

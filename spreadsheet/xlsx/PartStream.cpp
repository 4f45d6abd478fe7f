#include "PartStream.h"

#include "spreadsheet/core/SpreadsheetError.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>

namespace phonalyx::spreadsheet::xlsx {

namespace {

constexpr std::uint64_t kInputSlice = 256 << 10;

} // namespace

PartStream::PartStream(const ZipReader& zip, const ZipEntry& entry, Checksum checksum)
    : m_zip(zip)
    , m_entry(entry)
    , m_checksum(checksum == Checksum::Check)
{
    zip.checkBounds(entry);
    if (entry.method == 0) {
        if (entry.compressedSize != entry.size)
            throw SpreadsheetError(SpreadsheetError::Kind::Damaged, zip.path().string(),
                                   "The file is damaged: the stored part \"" + entry.name +
                                       "\" has inconsistent sizes.",
                                   entry.name);
        return;
    }
    m_state = std::make_unique<inflate_state>();
    isal_inflate_init(m_state.get());
    m_state->crc_flag = ISAL_DEFLATE;
}

PartStream::~PartStream() = default;

bool PartStream::readInput()
{
    const std::uint64_t size = std::min(kInputSlice, m_entry.compressedSize - m_inputEnd);
    if (size == 0)
        return false;
    m_input = m_zip.storedData(m_entry, m_inputEnd, size);
    m_inputEnd += size;
    m_inputAt = 0;
    if (m_state) {
        m_state->next_in = reinterpret_cast<std::uint8_t*>(m_input.data());
        m_state->avail_in = static_cast<std::uint32_t>(m_input.size());
    }
    return true;
}

void PartStream::corrupt(const std::string& what) const
{
    throw SpreadsheetError(SpreadsheetError::Kind::Damaged, m_zip.path().string(),
                           "The file is damaged: the part \"" + m_entry.name + "\" " + what + ".",
                           m_entry.name);
}

std::size_t PartStream::inflate(char* to, std::size_t room)
{
    auto& state = *m_state;
    std::size_t made = 0;
    while (made < room && state.block_state != ISAL_BLOCK_FINISH) {
        if (state.avail_in == 0)
            readInput(); // none left: the library says whether the stream had ended
        const std::uint32_t inBefore = state.avail_in;
        state.next_out = reinterpret_cast<std::uint8_t*>(to + made);
        state.avail_out = static_cast<std::uint32_t>(room - made);
        const int rc = isal_inflate(&state);
        const std::size_t slice = room - made - state.avail_out;
        made += slice;
        // Neither input taken nor output made: the data ends before the stream does.
        if (rc < 0 ||
            (slice == 0 && inBefore == state.avail_in && state.block_state != ISAL_BLOCK_FINISH))
            corrupt("is corrupt (its compressed data does not inflate to its size)");
    }
    return made;
}

std::size_t PartStream::read(char* to, std::size_t max)
{
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(max, m_entry.size - m_produced));
    if (want == 0) {
        if (!m_ended)
            checkEnd(); // an empty part, which no read has brought to its end
        return 0;
    }
    std::size_t made = want;
    if (m_state) {
        made = inflate(to, want);
        if (made < want)
            corrupt("is corrupt (its compressed data does not inflate to its size)");
    } else {
        for (std::size_t copied = 0; copied < want;) {
            if (m_inputAt == m_input.size() && !readInput())
                corrupt("has inconsistent sizes");
            const std::size_t n = std::min(want - copied, m_input.size() - m_inputAt);
            std::memcpy(to + copied, m_input.data() + m_inputAt, n);
            m_inputAt += n;
            copied += n;
        }
    }
    if (m_checksum)
        m_crc = crc32_gzip_refl(m_crc, reinterpret_cast<const unsigned char*>(to), made);
    m_produced += made;
    if (m_produced == m_entry.size)
        checkEnd();
    return made;
}

std::size_t PartStream::read(std::string& out, std::size_t max)
{
    const std::size_t at = out.size();
    out.resize(at +
               static_cast<std::size_t>(std::min<std::uint64_t>(max, m_entry.size - m_produced)));
    const std::size_t made = read(out.data() + at, out.size() - at);
    out.resize(at + made);
    return made;
}

void PartStream::checkEnd()
{
    if (m_state) {
        // One spare byte detects data that inflates past the declared size.
        char spare = 0;
        if (inflate(&spare, 1) != 0 || m_state->block_state != ISAL_BLOCK_FINISH)
            corrupt("is corrupt (its compressed data does not inflate to its size)");
    }
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION // lets the fuzzer's edits reach the parts
    if (m_checksum && m_crc != m_entry.crc)
        corrupt("fails its checksum");
#endif
    m_input = std::string(); // the compressed data is no longer needed
    m_ended = true;
}

} // namespace phonalyx::spreadsheet::xlsx

#include "ZipReader.h"

#include "spreadsheet/core/AsciiCase.h"
#include "spreadsheet/core/SpreadsheetError.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace phonalyx::spreadsheet::xlsx {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;

std::uint16_t get16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t get32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(get16(b, at)) | static_cast<std::uint32_t>(get16(b, at + 2))
                                                          << 16;
}

std::uint64_t get64(std::string_view b, std::size_t at)
{
    return static_cast<std::uint64_t>(get32(b, at)) | static_cast<std::uint64_t>(get32(b, at + 4))
                                                          << 32;
}

} // namespace

ZipReader::ZipReader(std::filesystem::path path)
    : m_path(std::move(path))
    , m_file(m_path, std::ios::binary)
{
    std::error_code ec;
    m_size = std::filesystem::file_size(m_path, ec);
    if (!m_file || ec)
        throw SpreadsheetError(SpreadsheetError::Kind::Unreadable, m_path.string(),
                               "The file cannot be read.");
    readCentralDirectory();
    checkTotalSize();
}

std::string ZipReader::partKey(std::string_view name)
{
    std::string key = asciiLowered(name);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

void ZipReader::checkTotalSize() const
{
    // Reading checks every part against its declared size, so the declared
    // sizes bound what the package can inflate to. A part beyond the bounds
    // of one part is refused on its own when read, and never inflated.
    std::uint64_t total = 0;
    for (const auto& e : m_entries)
        if (!beyondPartBounds(e))
            total += e.size;
    const auto tooLarge = [&](const std::string& why) {
        throw SpreadsheetError(SpreadsheetError::Kind::TooLarge, m_path.string(),
                               "The workbook is too large to open: its parts would inflate to " +
                                   std::to_string(total >> 20) + " MB, " + why + ".");
    };
    if (total > kMaxTotalSize)
        tooLarge("more than the " + std::to_string(kMaxTotalSize >> 30) +
                 " GB a workbook may hold");
    if (total > kBigPartSize && total / kMaxExpansion > m_size)
        tooLarge(std::to_string(total / std::max<std::uint64_t>(m_size, 1)) +
                 " times the size of the file, far more than any workbook");
}

bool ZipReader::beyondPartBounds(const ZipEntry& e)
{
    return e.size > kMaxPartSize ||
           (e.size > kBigPartSize && e.size / kMaxExpansion > e.compressedSize);
}

std::string ZipReader::readAt(std::uint64_t offset, std::uint64_t size) const
{
    if (offset > m_size || size > m_size - offset)
        fail("a zip record points outside the file", {}, offset);
    std::string out(size, '\0');
    m_file.clear();
    m_file.seekg(static_cast<std::streamoff>(offset));
    if (!m_file.read(out.data(), static_cast<std::streamsize>(size)))
        throw SpreadsheetError(SpreadsheetError::Kind::Unreadable, m_path.string(),
                               "The file cannot be read.");
    return out;
}

void ZipReader::fail(const std::string& what, const std::string& part,
                     std::optional<std::uint64_t> offset) const
{
    throw SpreadsheetError(SpreadsheetError::Kind::Damaged, m_path.string(),
                           "The file is damaged: " + what + ".", part, offset);
}

void ZipReader::readCentralDirectory()
{
    if (m_size < 22)
        fail("it is too short to be a zip package");
    // The end record sits in the last 64 KiB + 22 bytes (its comment may be long).
    const std::uint64_t tailOffset = m_size > 65557 + 56 ? m_size - 65557 - 56 : 0;
    const std::string tail = readAt(tailOffset, m_size - tailOffset);
    const std::string_view t = tail;
    std::size_t end = std::string_view::npos;
    for (std::size_t at = t.size() - 22 + 1; at-- > 0;) {
        if (get32(t, at) == kEndSignature) {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos)
        fail("the zip directory is missing (the file may be truncated)");

    std::uint64_t count = get16(t, end + 10);
    std::uint64_t dirSize = get32(t, end + 12);
    std::uint64_t dirOffset = get32(t, end + 16);
    if (count == 0xffff || dirSize == 0xffffffff || dirOffset == 0xffffffff) {
        if (end < 20 || get32(t, end - 20) != kZip64LocatorSignature)
            fail("the zip directory is incomplete");
        const std::uint64_t at64 = get64(t, end - 20 + 8);
        const std::string record = readAt(at64, 56);
        if (get32(record, 0) != kZip64EndSignature)
            fail("the zip64 directory record is invalid", {}, at64);
        count = get64(record, 32);
        dirSize = get64(record, 40);
        dirOffset = get64(record, 48);
    }
    if (dirOffset > m_size || dirSize > m_size - dirOffset || count > dirSize / 46)
        fail("the zip directory points outside the file");

    const std::string directory = readAt(dirOffset, dirSize);
    const std::string_view b = directory;
    std::size_t at = 0;
    const std::size_t dirEnd = dirSize;
    m_entries.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at + 46 > dirEnd || get32(b, at) != kCentralSignature)
            fail("the zip directory is corrupt", {}, dirOffset + at);
        ZipEntry e;
        e.flags = get16(b, at + 8);
        e.method = get16(b, at + 10);
        e.crc = get32(b, at + 16);
        e.compressedSize = get32(b, at + 20);
        e.size = get32(b, at + 24);
        const std::size_t nameLen = get16(b, at + 28);
        const std::size_t extraLen = get16(b, at + 30);
        const std::size_t commentLen = get16(b, at + 32);
        e.localOffset = get32(b, at + 42);
        const std::size_t recordLen = 46 + nameLen + extraLen + commentLen;
        if (at + recordLen > dirEnd)
            fail("the zip directory is corrupt", {}, dirOffset + at);
        e.name.assign(b.substr(at + 46, nameLen));
        // Sizes and offset that do not fit 32 bits live in the zip64 extra field.
        std::size_t x = at + 46 + nameLen;
        const std::size_t xEnd = x + extraLen;
        while (x + 4 <= xEnd) {
            const std::uint16_t id = get16(b, x);
            const std::uint16_t len = get16(b, x + 2);
            if (x + 4 + len > xEnd)
                break;
            if (id == 1) {
                std::size_t v = x + 4;
                auto take = [&](std::uint64_t& field) {
                    if (field == 0xffffffff && v + 8 <= x + 4 + len) {
                        field = get64(b, v);
                        v += 8;
                    }
                };
                take(e.size);
                take(e.compressedSize);
                take(e.localOffset);
            }
            x += 4 + len;
        }
        e.centralRecord.assign(b.substr(at, recordLen));
        at += recordLen;

        if (e.name.empty() || e.name.front() == '/' || e.name.front() == '\\')
            fail("the zip entry \"" + e.name + "\" has an invalid name", e.name);
        if (e.flags & 1)
            throw SpreadsheetError(SpreadsheetError::Kind::Encrypted, m_path.string(),
                                   "The zip entry \"" + e.name + "\" is encrypted.", e.name);
        if (e.method != 0 && e.method != 8)
            fail("the zip entry \"" + e.name + "\" uses an unsupported compression method", e.name);
        locateData(e);
        if (!m_byName.emplace(partKey(e.name), m_entries.size()).second)
            fail("the zip entry \"" + e.name + "\" appears twice", e.name);
        m_entries.push_back(std::move(e));
    }
}

void ZipReader::locateData(ZipEntry& e) const
{
    if (e.localOffset > m_size || m_size - e.localOffset < 30)
        fail("the zip entry \"" + e.name + "\" has no valid local header", e.name);
    const std::string header = readAt(e.localOffset, 30);
    if (get32(header, 0) != kLocalSignature)
        fail("the zip entry \"" + e.name + "\" has no valid local header", e.name);
    const std::uint64_t data = e.localOffset + 30 + get16(header, 26) + get16(header, 28);
    if (data > m_size || e.compressedSize > m_size - data)
        fail("the zip entry \"" + e.name + "\" is truncated", e.name);
    e.dataOffset = data;
    std::uint64_t end = data + e.compressedSize;
    if (e.flags & 8) {
        // Data descriptor: optional signature, CRC and the two sizes (4 or 8 bytes each).
        std::uint64_t len = 12;
        if (m_size - end >= 4 && get32(readAt(end, 4), 0) == kDescriptorSignature)
            len += 4;
        const bool zip64 = e.compressedSize >= 0xffffffff || e.size >= 0xffffffff;
        if (zip64)
            len += 8;
        end = std::min<std::uint64_t>(end + len, m_size);
    }
    e.recordEnd = end;
}

const ZipEntry* ZipReader::find(std::string_view name) const
{
    const auto it = m_byName.find(partKey(name));
    return it == m_byName.end() ? nullptr : &m_entries[it->second];
}

void ZipReader::copyRecord(const ZipEntry& entry,
                           const std::function<void(std::string_view)>& sink) const
{
    constexpr std::uint64_t kSlice = 1 << 20;
    for (std::uint64_t at = entry.localOffset; at < entry.recordEnd; at += kSlice)
        sink(readAt(at, std::min(kSlice, entry.recordEnd - at)));
}

std::string ZipReader::storedData(const ZipEntry& entry) const
{
    return readAt(entry.dataOffset, entry.compressedSize);
}

std::string ZipReader::storedData(const ZipEntry& entry, std::uint64_t offset,
                                  std::uint64_t size) const
{
    // The whole entry fails as it does when read whole.
    if (entry.dataOffset > m_size || entry.compressedSize > m_size - entry.dataOffset)
        fail("a zip record points outside the file", {}, entry.dataOffset);
    if (offset > entry.compressedSize || size > entry.compressedSize - offset)
        fail("a zip record points outside its entry", entry.name);
    return readAt(entry.dataOffset + offset, size);
}

void ZipReader::inflateInto(const ZipEntry& e, std::string_view data, std::string& out) const
{
    // The whole part inflates in one call into memory sized by its
    // declaration; sizes are bounded far below the library's 32-bit counts.
    auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_DEFLATE;
    std::size_t consumed = 0;
    std::size_t produced = 0;
    const auto corrupt = [&] {
        fail("the part \"" + e.name +
                 "\" is corrupt (its compressed data does not inflate to its size)",
             e.name);
    };
    while (state->block_state != ISAL_BLOCK_FINISH) {
        const std::size_t inSlice = std::min<std::size_t>(data.size() - consumed, 1u << 30);
        const std::size_t outRoom = out.size() - produced;
        // One spare byte detects data that inflates past the declared size.
        char spare = 0;
        state->next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(data.data() + consumed));
        state->avail_in = static_cast<std::uint32_t>(inSlice);
        state->next_out = outRoom ? reinterpret_cast<std::uint8_t*>(out.data() + produced)
                                  : reinterpret_cast<std::uint8_t*>(&spare);
        state->avail_out = static_cast<std::uint32_t>(outRoom ? outRoom : 1);
        const int rc = isal_inflate(state.get());
        consumed += inSlice - state->avail_in;
        const std::size_t made = (outRoom ? outRoom : 1) - state->avail_out;
        if (rc < 0 || (!outRoom && made > 0))
            corrupt();
        produced += made;
        // Neither input taken nor output made: the data ends before the stream does.
        if (made == 0 && inSlice == state->avail_in && state->block_state != ISAL_BLOCK_FINISH)
            corrupt();
    }
    if (produced != e.size)
        corrupt();
}

void ZipReader::checkBounds(const ZipEntry& e) const
{
    if (e.size > kMaxPartSize)
        fail("the part \"" + e.name + "\" would inflate to more than 1 GiB", e.name);
    if (beyondPartBounds(e))
        fail("the part \"" + e.name + "\" would inflate to " +
                 std::to_string(e.size / std::max<std::uint64_t>(e.compressedSize, 1)) +
                 " times its stored size, far more than any workbook part",
             e.name);
}

std::string ZipReader::read(const ZipEntry& e) const
{
    checkBounds(e);
    const std::string stored = storedData(e);
    std::string out;
    if (e.method == 0) {
        if (e.compressedSize != e.size)
            fail("the stored part \"" + e.name + "\" has inconsistent sizes", e.name);
        out = stored;
    } else {
        out.resize(e.size);
        inflateInto(e, stored, out);
    }
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION // lets the fuzzer's edits reach the parts
    if (crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(out.data()), out.size()) != e.crc)
        fail("the part \"" + e.name + "\" fails its checksum", e.name);
#endif
    return out;
}

} // namespace phonalyx::spreadsheet::xlsx

/*
 * Reads and writes compound files, which are containers of named streams stored in fixed-size
 * sectors linked through an allocation table (FAT). Parsing checks the signature, then Reader
 * gathers the FAT from the header's list and its extension (DIFAT) sectors, reads the directory
 * chain, loads the mini stream and mini FAT, marks the entries reachable from the root, and copies
 * each reachable stream's bytes into its entry. ByteSource lets the same Reader work on bytes in
 * memory or on an open file read piece by piece. rootStreamId finds a direct child of the root by
 * name, and write lays out a fresh version 3 file from the loaded entries, swapping in new content
 * for the entry indices it is given.
 */
#include "CompoundFile.h"

#include "LittleEndian.h"
#include "spreadsheet/core/AsciiCase.h"
#include "spreadsheet/core/AtomicFile.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace phonalyx::spreadsheet::xls {

// The bytes of the compound file: held in memory, or read from the file on
// demand so that only the streams themselves take memory.
class ByteSource {
public:
    // Only views the caller's bytes, so they must stay alive for as long as this source is used.
    explicit ByteSource(std::string_view bytes)
        : m_memory(bytes)
        , m_size(bytes.size())
    {}
    // Keeps a pointer to the caller's stream, which must stay open for the life of this source.
    // `size` comes from the caller and bounds every read.
    ByteSource(std::ifstream& file, std::uint64_t size)
        : m_file(&file)
        , m_size(size)
    {}

    std::uint64_t size() const noexcept { return m_size; }
    // Appends `count` bytes from `offset`, which the caller keeps inside size().
    bool append(std::uint64_t offset, std::size_t count, std::string& out) const
    {
        // In memory mode, substr shortens the piece to the bytes that remain, and the call always
        // reports success.
        if (!m_file) {
            out.append(m_memory.substr(static_cast<std::size_t>(offset), count));
            return true;
        }
        const std::size_t at = out.size();
        out.resize(at + count);
        // A previous short read leaves failbit set, and seekg does nothing while failbit is set,
        // so the state is cleared before each seek.
        m_file->clear();
        m_file->seekg(static_cast<std::streamoff>(offset));
        m_file->read(out.data() + at, static_cast<std::streamsize>(count));
        // On a short read, `out` keeps its grown size and the false result makes the caller raise
        // an unreadable-file error.
        return static_cast<std::size_t>(m_file->gcount()) == count;
    }

private:
    std::string_view m_memory;
    // Null selects the memory view. The stream is not owned.
    std::ifstream* m_file = nullptr;
    std::uint64_t m_size;
};

namespace {

// Values a FAT entry holds instead of a next sector number. kNoStream marks an absent sibling or
// child in a directory entry.
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
// Streams shorter than this are stored in the mini stream in 64-byte mini sectors, and longer ones
// in whole sectors.
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::size_t kEntrySize = 128;
// The header itself lists the first 109 FAT sector numbers.
constexpr std::size_t kHeaderDifatCount = 109;

// `units` is at most 32, the 64-byte name field. decodeUtf16 advances i past the units it
// consumes, and that is what moves the loop forward.
std::string utf16NameToUtf8(const std::uint8_t* name, std::size_t units)
{
    // The name ends at its first NUL unit, if any.
    std::size_t length = 0;
    while (length < units && readU16(name + 2 * length) != 0)
        ++length;
    const auto unitAt = [name](std::size_t k) { return readU16(name + 2 * k); };
    std::string out;
    for (std::size_t i = 0; i < length;)
        appendUtf8(out, decodeUtf16(unitAt, length, i));
    return out;
}

// Parses one compound file. readHeader must run first, because readDirectory and every chain walk
// use the sector size, sector count and FAT it sets. It holds references to the source and the
// file name, so it must not outlive them.
class Reader {
public:
    Reader(const ByteSource& bytes, const std::string& file)
        : m_bytes(bytes)
        , m_file(file)
    {}

    // Each structural error reports the byte offset of the field or sector that led to it.
    [[noreturn]] void damaged(const std::string& what, std::uint64_t offset) const
    {
        throw SpreadsheetError(SpreadsheetError::Kind::Damaged, m_file,
                               "The compound file is damaged: " + what + ".", "", offset);
    }

    void readHeader()
    {
        if (m_bytes.size() < 512)
            damaged("it is shorter than its header", m_bytes.size());
        std::string header;
        if (!m_bytes.append(0, 512, header))
            unreadable();
        const auto* h = reinterpret_cast<const std::uint8_t*>(header.data());
        // The sector shift is a power of two: 9 gives 512-byte sectors and 12 gives 4096-byte
        // sectors.
        const unsigned shift = readU16(h + 0x1E);
        if (shift != 9 && shift != 12)
            damaged("its sector size is not 512 or 4096 bytes", 0x1E);
        m_sectorSize = std::size_t{1} << shift;
        if (readU16(h + 0x20) != 6)
            damaged("its mini sector size is not 64 bytes", 0x20);
        // Sector 0 follows the header slot, and a trailing partial sector counts. For example,
        // 1600 bytes with 512-byte sectors gives (1600+511)/512 - 1 = 3 sectors, numbered 0 to 2,
        // with the last one short.
        m_sectorCount =
            static_cast<std::size_t>((m_bytes.size() + m_sectorSize - 1) / m_sectorSize - 1);
        const std::uint32_t fatCount = readU32(h + 0x2C);
        m_firstDirectory = readU32(h + 0x30);
        m_firstMiniFat = readU32(h + 0x3C);
        std::uint32_t difat = readU32(h + 0x44);
        const std::uint32_t difatCount = readU32(h + 0x48);
        // Each FAT sector occupies a sector of the file, so a larger count cannot be real. This
        // also bounds the gathering loops below.
        if (fatCount > m_sectorCount)
            damaged("its header counts more allocation sectors than the file holds", 0x2C);

        // These are the sector numbers of the FAT itself: up to 109 come from the header, and the
        // rest come from the DIFAT chain.
        std::vector<std::uint32_t> fatSectors;
        for (std::size_t i = 0; i < kHeaderDifatCount && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(readU32(h + 0x4C + 4 * i));
        // Each DIFAT sector holds perDifat FAT sector numbers (127 for 512-byte sectors), and its
        // last slot holds the next DIFAT sector.
        const std::size_t perDifat = m_sectorSize / 4 - 1;
        for (std::uint32_t n = 0; fatSectors.size() < fatCount; ++n) {
            // Bounding n by the declared count and by the sector count stops a looping DIFAT
            // chain.
            if (n >= difatCount || n > m_sectorCount || difat >= m_sectorCount)
                damaged("its list of allocation sectors is cut short", 0x44);
            const std::string bytes = sector(difat, 0x44);
            const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
            for (std::size_t i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(readU32(s + 4 * i));
            difat = readU32(s + 4 * perDifat);
        }
        // The FAT has one entry per sector number. Each FAT sector adds sectorSize/4 entries,
        // which is 128 for 512-byte sectors.
        m_fat.reserve(fatSectors.size() * (m_sectorSize / 4));
        for (const std::uint32_t id : fatSectors) {
            const std::string bytes = sector(id, 0x4C);
            const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
            for (std::size_t i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(readU32(s + 4 * i));
        }
    }

    [[noreturn]] void unreadable() const
    {
        throw SpreadsheetError(SpreadsheetError::Kind::Unreadable, m_file,
                               "The file cannot be read.");
    }

    // One whole sector (a short last sector padded with zeros).
    std::string sector(std::uint32_t id, std::uint64_t referredFrom) const
    {
        if (id >= m_sectorCount)
            damaged("a sector number points past the end of the file", referredFrom);
        // The header fills the slot before sector 0, so sector 0 starts at byte 512 with 512-byte
        // sectors and at byte 4096 with 4096-byte sectors.
        const std::uint64_t start = static_cast<std::uint64_t>(id + 1) * m_sectorSize;
        std::string out;
        // Only the last sector can be short, and its missing bytes become zeros at the resize.
        const auto available =
            static_cast<std::size_t>(std::min<std::uint64_t>(m_sectorSize, m_bytes.size() - start));
        if (!m_bytes.append(start, available, out))
            unreadable();
        out.resize(m_sectorSize, '\0');
        return out;
    }

    // The bytes of the chain starting at `first`, cut to `size` (all of the
    // chain when size is absent).
    std::string chain(std::uint32_t first, std::optional<std::uint64_t> size,
                      std::uint64_t referredFrom) const
    {
        std::string out;
        // Capping the reservation at the file size keeps a huge claimed size from reserving more
        // than the file could supply.
        if (size)
            out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*size, m_bytes.size())));
        std::uint32_t id = first;
        std::size_t steps = 0;
        // Runs of consecutive sectors are read at once.
        std::uint64_t runStart = 0;
        std::size_t runLength = 0;
        // Reads the pending run with one append. Any bytes of the run past the end of the file
        // become zeros, as in sector().
        auto flush = [&] {
            if (runLength == 0)
                return;
            const auto available = static_cast<std::size_t>(
                std::min<std::uint64_t>(runLength, m_bytes.size() - runStart));
            if (!m_bytes.append(runStart, available, out))
                unreadable();
            out.append(runLength - available, '\0');
            runLength = 0;
        };
        std::uint64_t wanted = 0;
        // The walk stops at end of chain or once `size` bytes are covered, so a chain longer than
        // its stream is not read to its end.
        while (id != kEndOfChain && (!size || wanted < *size)) {
            // A sound chain visits each sector at most once, so more steps than there are sectors
            // means the chain loops.
            if (++steps > m_sectorCount || id >= m_fat.size())
                damaged("a chain of sectors loops or leaves the file", referredFrom);
            const std::uint64_t start = static_cast<std::uint64_t>(id + 1) * m_sectorSize;
            if (start >= m_bytes.size())
                damaged("a sector number points past the end of the file", referredFrom);
            // For example, sectors 3, 4 and 5 in a row with 512-byte sectors merge into one
            // 1536-byte read from offset 2048. Any jump starts a new run.
            if (runLength > 0 && runStart + runLength != start)
                flush();
            if (runLength == 0)
                runStart = start;
            runLength += m_sectorSize;
            wanted += m_sectorSize;
            // Later errors point at the last sector reached, not at the field that started the
            // chain.
            referredFrom = start;
            id = m_fat[id];
        }
        flush();
        // The chain is read in whole sectors and then cut to the exact size. For example, 5000
        // bytes come from 10 sectors (5120 bytes), and 120 bytes are dropped.
        if (size) {
            if (out.size() < *size)
                damaged("a stream is longer than its chain of sectors", referredFrom);
            out.resize(static_cast<std::size_t>(*size));
        }
        return out;
    }

    // Reads a small stream out of m_miniStream through m_miniFat, so both must already be loaded.
    // A size of 0 returns empty without looking at the chain.
    std::string miniChain(std::uint32_t first, std::uint64_t size, std::uint64_t referredFrom) const
    {
        std::string out;
        std::uint32_t id = first;
        std::size_t steps = 0;
        while (out.size() < size) {
            if (id == kEndOfChain || id >= m_miniFat.size() || ++steps > m_miniFat.size())
                damaged("a chain of mini sectors loops or is cut short", referredFrom);
            // Mini sector k starts at byte 64*k of the mini stream.
            const std::size_t start = static_cast<std::size_t>(id) * 64;
            if (start + 64 > m_miniStream.size())
                damaged("a mini sector lies past the end of the mini stream", referredFrom);
            out.append(m_miniStream, start, 64);
            id = m_miniFat[id];
        }
        out.resize(static_cast<std::size_t>(size));
        return out;
    }

    // Reads the directory as 128-byte entries, loads the mini stream and mini FAT, checks the
    // tree, and fills the content of each reachable stream.
    std::vector<CompoundFile::Entry> readDirectory()
    {
        const std::string directory = chain(m_firstDirectory, std::nullopt, 0x30);
        // A trailing partial entry is dropped.
        std::vector<CompoundFile::Entry> entries(directory.size() / kEntrySize);
        if (entries.empty())
            damaged("it has no directory", 0x30);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            auto& e = entries[i];
            std::memcpy(e.raw.data(), directory.data() + i * kEntrySize, kEntrySize);
            const std::uint8_t type = e.raw[0x42];
            // Only the types 1, 2 and 5 are taken. Any other byte leaves the entry's default type,
            // so the entry is neither walked into as a parent nor loaded.
            if (type == 1 || type == 2 || type == 5)
                e.type = static_cast<CompoundFile::EntryType>(type);
            // The length field is in bytes, and capping it at the 64-byte name field keeps the
            // decode inside the entry.
            const std::size_t nameBytes = std::min<std::size_t>(readU16(e.raw.data() + 0x40), 64);
            e.name = utf16NameToUtf8(e.raw.data(), nameBytes / 2);
        }
        if (entries[0].type != CompoundFile::EntryType::Root)
            damaged("its first directory entry is not the root", 0x30);

        // The root's chain is the mini stream; small streams live in it.
        const auto& root = entries[0].raw;
        const std::uint64_t miniSize = streamSize(root.data());
        // With no mini stream size, m_miniStream stays empty and miniChain rejects every mini
        // sector.
        if (miniSize > 0)
            m_miniStream = chain(readU32(root.data() + 0x74), miniSize, 0x30);
        if (m_firstMiniFat != kEndOfChain && m_firstMiniFat != kFreeSector) {
            const std::string miniFat = chain(m_firstMiniFat, std::nullopt, 0x3C);
            // Each 4-byte value is the next mini sector number, and any trailing partial value is
            // dropped.
            m_miniFat.resize(miniFat.size() / 4);
            for (std::size_t i = 0; i < m_miniFat.size(); ++i)
                m_miniFat[i] =
                    readU32(reinterpret_cast<const std::uint8_t*>(miniFat.data()) + 4 * i);
        }

        // Only entries reached from the root get content. write treats the rest as unused space.
        markReachable(entries, 0, 0);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            auto& e = entries[i];
            if (!e.reachable || e.type != CompoundFile::EntryType::Stream)
                continue;
            const std::uint64_t size = streamSize(e.raw.data());
            const std::uint32_t start = readU32(e.raw.data() + 0x74);
            const std::uint64_t where = i * kEntrySize;
            // This is a cheap bound before any reading. chain and miniChain then check the size
            // against what the chain actually supplies.
            if (size > m_bytes.size() * 2)
                damaged("the stream \"" + e.name + "\" claims more bytes than the file holds",
                        where);
            // The size alone chooses the store: 100 bytes come from the mini stream, and 4096
            // bytes come from whole sectors.
            e.content = size < kMiniStreamCutoff ? miniChain(start, size, where)
                                                 : chain(start, size, where);
        }
        return entries;
    }

private:
    std::uint64_t streamSize(const std::uint8_t* raw) const
    {
        // Version 3 files keep only the low 32 bits meaningful.
        return m_sectorSize == 512 ? readU32(raw + 0x78) : readU64(raw + 0x78);
    }

    // Walks the tree of siblings and children from the root; an id out of
    // range or a cycle is damage.
    void markReachable(std::vector<CompoundFile::Entry>& entries, std::uint32_t id, int depth)
    {
        if (id == kNoStream)
            return;
        // `reachable` doubles as the visited mark, so a second visit means a cycle or an entry
        // claimed twice. The depth limit bounds the recursion.
        if (id >= entries.size() || entries[id].reachable || depth > 1000)
            damaged("its directory tree is broken", static_cast<std::uint64_t>(id) * kEntrySize);
        auto& e = entries[id];
        e.reachable = true;
        // The root's sibling fields are not followed, only its child.
        if (id != 0) {
            markReachable(entries, readU32(e.raw.data() + 0x44), depth + 1);
            markReachable(entries, readU32(e.raw.data() + 0x48), depth + 1);
        }
        // Only storages and the root have children.
        if (e.type == CompoundFile::EntryType::Storage || e.type == CompoundFile::EntryType::Root)
            markReachable(entries, readU32(e.raw.data() + 0x4C), depth + 1);
    }

    const ByteSource& m_bytes;
    const std::string& m_file;
    std::size_t m_sectorSize = 512;
    std::size_t m_sectorCount = 0;
    std::uint32_t m_firstDirectory = kEndOfChain;
    std::uint32_t m_firstMiniFat = kEndOfChain;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    // Holds the whole mini stream in memory, so small streams are sliced from it instead of from
    // the file.
    std::string m_miniStream;
};

} // namespace

// The stream stays open for the whole parse because ByteSource points at it. Stream contents are
// copied into the entries, so the result does not need the file afterwards.
CompoundFile CompoundFile::read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno is read at once, before any other call can change it.
        const int code = errno;
        throw SpreadsheetError(SpreadsheetError::Kind::Unreadable, path.string(),
                               std::string("The file cannot be opened (") + std::strerror(code) +
                                   ").");
    }
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(path, error);
    if (error)
        throw SpreadsheetError(SpreadsheetError::Kind::Unreadable, path.string(),
                               "The file cannot be read.");
    const std::string file = path.string();
    return parse(ByteSource(in, size), file);
}

CompoundFile CompoundFile::parse(std::string_view bytes, const std::string& file)
{
    return parse(ByteSource(bytes), file);
}

// The signature check comes before any header field is trusted.
CompoundFile CompoundFile::parse(const ByteSource& bytes, const std::string& file)
{
    std::string signature;
    if (bytes.size() < 8 || !bytes.append(0, 8, signature) ||
        signature != std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        throw SpreadsheetError(SpreadsheetError::Kind::Damaged, file,
                               "The file is not a compound file.", "", 0);
    Reader reader(bytes, file);
    reader.readHeader();
    CompoundFile result;
    std::string clsid;
    // Bytes 8 to 23 (the class id) are kept and written back unchanged by write.
    if (bytes.size() >= 24 && bytes.append(8, 16, clsid))
        std::memcpy(result.m_clsid.data(), clsid.data(), 16);
    result.m_entries = reader.readDirectory();
    return result;
}

// The root's child field is the top of a tree of its direct children, linked through left (0x44)
// and right (0x48) sibling fields and walked with an explicit stack. Ids out of range, including
// kNoStream, end a branch. For a directory checked by readDirectory, no entry is visited twice.
std::optional<std::uint32_t> CompoundFile::rootStreamId(std::string_view name) const
{
    // Only direct children of the root: walk the root's sibling tree.
    std::vector<std::uint32_t> pending{readU32(m_entries[0].raw.data() + 0x4C)};
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        if (id >= m_entries.size())
            continue;
        const Entry& e = m_entries[id];
        if (e.type == EntryType::Stream && equalsIgnoringAsciiCase(e.name, name))
            return id;
        pending.push_back(readU32(e.raw.data() + 0x44));
        pending.push_back(readU32(e.raw.data() + 0x48));
    }
    return std::nullopt;
}

// Returns null when there is no such stream. The pointer refers into m_entries.
const CompoundFile::Entry* CompoundFile::rootStream(std::string_view name) const
{
    const auto id = rootStreamId(name);
    return id ? &m_entries[*id] : nullptr;
}

// `replaced` maps entry indices to new content, and those views must stay alive during the call.
// Sector ids are handed out in the same order the regions are written, each padded to whole
// sectors, so id k lands at byte 512*(k+1).
void CompoundFile::write(AtomicFile& out,
                         const std::map<std::uint32_t, std::string_view>& replaced) const
{
    // Always written as version 3 (512-byte sectors), the form every reader
    // takes. Layout: allocation table, its extension, directory, mini
    // allocation table, mini stream, then each large stream.
    constexpr std::size_t kSector = 512;
    constexpr std::size_t kPerSector = kSector / 4;
    auto sectorsFor = [](std::uint64_t bytes) {
        return static_cast<std::uint32_t>((bytes + kSector - 1) / kSector);
    };

    // Non-streams and unreachable streams keep an empty view, so they take no space.
    std::vector<std::string_view> contents(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].type != EntryType::Stream || !m_entries[i].reachable)
            continue;
        const auto r = replaced.find(static_cast<std::uint32_t>(i));
        contents[i] = r != replaced.end() ? r->second : std::string_view(m_entries[i].content);
    }

    // Holds each stream's first sector or mini sector. Empty streams keep end of chain.
    std::vector<std::uint32_t> start(m_entries.size(), kEndOfChain);
    std::uint64_t miniBytes = 0;
    std::vector<std::uint32_t> miniFat;
    std::uint32_t bigSectors = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const auto size = contents[i].size();
        if (m_entries[i].type != EntryType::Stream || size == 0)
            continue;
        // For example, 100 bytes need (100+63)/64 = 2 mini sectors, chained first to first+1 to
        // end of chain, and miniBytes grows by 128.
        if (size < kMiniStreamCutoff) {
            const auto first = static_cast<std::uint32_t>(miniFat.size());
            const auto count = static_cast<std::uint32_t>((size + 63) / 64);
            for (std::uint32_t k = 0; k < count; ++k)
                miniFat.push_back(k + 1 < count ? first + k + 1 : kEndOfChain);
            start[i] = first;
            miniBytes += std::uint64_t{count} * 64;
        } else {
            bigSectors += sectorsFor(size);
        }
    }
    const std::uint32_t directorySectors = sectorsFor(m_entries.size() * kEntrySize);
    const std::uint32_t miniFatSectors = sectorsFor(miniFat.size() * 4);
    const std::uint32_t miniStreamSectors = sectorsFor(miniBytes);
    const std::uint32_t dataSectors =
        directorySectors + miniFatSectors + miniStreamSectors + bigSectors;
    std::uint32_t fatSectors = 0, difatSectors = 0;
    // The FAT must also describe its own sectors and the DIFAT sectors, so their counts depend on
    // themselves and are repeated until stable. For example, 300 data sectors give 3 FAT sectors,
    // then 303 total sectors still need 3. Past 109 FAT sectors, each DIFAT sector lists 127 more,
    // so 110 FAT sectors need (1+126)/127 = 1 DIFAT sector.
    for (;;) {
        const std::uint32_t total = dataSectors + fatSectors + difatSectors;
        const auto needFat = static_cast<std::uint32_t>((total + kPerSector - 1) / kPerSector);
        const std::uint32_t needDifat =
            needFat > kHeaderDifatCount
                ? static_cast<std::uint32_t>((needFat - kHeaderDifatCount + kPerSector - 2) /
                                             (kPerSector - 1))
                : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }

    std::uint32_t next = 0;
    const std::uint32_t firstFat = next;
    next += fatSectors;
    const std::uint32_t firstDifat = next;
    next += difatSectors;
    const std::uint32_t firstDirectory = next;
    next += directorySectors;
    // With no small streams, the mini FAT and mini stream get end of chain instead of a sector.
    const std::uint32_t firstMiniFat = miniFatSectors ? next : kEndOfChain;
    next += miniFatSectors;
    const std::uint32_t firstMiniStream = miniStreamSectors ? next : kEndOfChain;
    next += miniStreamSectors;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const auto size = contents[i].size();
        if (m_entries[i].type == EntryType::Stream && size >= kMiniStreamCutoff) {
            start[i] = next;
            next += sectorsFor(size);
        }
    }
    const std::uint32_t totalSectors = next;

    // The loop above makes these whole FAT sectors cover every assigned sector. Entries past the
    // last one stay free.
    std::vector<std::uint32_t> fat(std::size_t{fatSectors} * kPerSector, kFreeSector);
    for (std::uint32_t k = 0; k < fatSectors; ++k)
        fat[firstFat + k] = kFatSector;
    for (std::uint32_t k = 0; k < difatSectors; ++k)
        fat[firstDifat + k] = kDifatSector;
    // Links `count` consecutive sectors from `first` and ends the chain at the last one.
    auto chainUp = [&](std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t k = 0; k < count; ++k)
            fat[first + k] = k + 1 < count ? first + k + 1 : kEndOfChain;
    };
    chainUp(firstDirectory, directorySectors);
    if (miniFatSectors)
        chainUp(firstMiniFat, miniFatSectors);
    if (miniStreamSectors)
        chainUp(firstMiniStream, miniStreamSectors);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].type == EntryType::Stream && contents[i].size() >= kMiniStreamCutoff)
            chainUp(start[i], sectorsFor(contents[i].size()));
    (void)totalSectors;

    // The header stores minor version 0x3E, major version 3, the byte order mark, 512-byte sectors
    // (shift 9), 64-byte mini sectors (shift 6) and the mini stream cutoff.
    std::string header(512, '\0');
    auto* h = reinterpret_cast<std::uint8_t*>(header.data());
    std::memcpy(h, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    std::memcpy(h + 8, m_clsid.data(), 16);
    writeU16(h + 0x18, 0x003E);
    writeU16(h + 0x1A, 3);
    writeU16(h + 0x1C, 0xFFFE);
    writeU16(h + 0x1E, 9);
    writeU16(h + 0x20, 6);
    writeU32(h + 0x2C, fatSectors);
    writeU32(h + 0x30, firstDirectory);
    writeU32(h + 0x38, kMiniStreamCutoff);
    writeU32(h + 0x3C, firstMiniFat);
    writeU32(h + 0x40, miniFatSectors);
    writeU32(h + 0x44, difatSectors ? firstDifat : kEndOfChain);
    writeU32(h + 0x48, difatSectors);
    // The header lists the first 109 FAT sectors, and slots past fatSectors are free.
    for (std::size_t k = 0; k < kHeaderDifatCount; ++k)
        writeU32(h + 0x4C + 4 * k,
                 k < fatSectors ? firstFat + static_cast<std::uint32_t>(k) : kFreeSector);
    out.write(header);

    std::string buffer;
    auto putU32 = [&](std::uint32_t v) {
        std::uint8_t b[4];
        writeU32(b, v);
        buffer.append(reinterpret_cast<const char*>(b), 4);
    };
    // Padding to a multiple of 512 makes the next region begin on the sector its id was given. For
    // example, 300 bytes gain 212 zeros.
    auto flushPadded = [&] {
        buffer.append((kSector - buffer.size() % kSector) % kSector, '\0');
        out.write(buffer);
        buffer.clear();
    };
    for (const std::uint32_t v : fat)
        putU32(v);
    flushPadded();
    // DIFAT sector d lists FAT sector numbers from 109 + 127*d onward. Its last slot chains to the
    // next DIFAT sector or ends the chain.
    for (std::uint32_t d = 0; d < difatSectors; ++d) {
        for (std::size_t k = 0; k < kPerSector - 1; ++k) {
            const std::size_t index = kHeaderDifatCount + d * (kPerSector - 1) + k;
            putU32(index < fatSectors ? firstFat + static_cast<std::uint32_t>(index) : kFreeSector);
        }
        putU32(d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
    }
    flushPadded();

    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        std::array<std::uint8_t, 128> raw = m_entries[i].raw;
        // The root is never blanked, even if its mark is unset.
        if (!m_entries[i].reachable && i != 0) {
            raw.fill(0); // orphaned entries are unused space
            writeU32(raw.data() + 0x44, kNoStream);
            writeU32(raw.data() + 0x48, kNoStream);
            writeU32(raw.data() + 0x4C, kNoStream);
        } else if (i == 0) {
            writeU32(raw.data() + 0x74, firstMiniStream);
            writeU64(raw.data() + 0x78, miniBytes);
        } else if (m_entries[i].type == EntryType::Stream) {
            // The start is a mini sector number or a sector number depending on the size, using
            // the same cutoff readDirectory applies.
            writeU32(raw.data() + 0x74, contents[i].empty() ? kEndOfChain : start[i]);
            writeU64(raw.data() + 0x78, contents[i].size());
        }
        buffer.append(reinterpret_cast<const char*>(raw.data()), raw.size());
    }
    flushPadded();
    for (const std::uint32_t v : miniFat)
        putU32(v);
    flushPadded();
    // Each small stream is padded to 64 bytes so that its mini sectors line up with the ids given
    // in miniFat.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const auto size = contents[i].size();
        if (m_entries[i].type == EntryType::Stream && size > 0 && size < kMiniStreamCutoff) {
            buffer.append(contents[i]);
            buffer.append((64 - size % 64) % 64, '\0');
        }
    }
    flushPadded();
    // Large streams are written in the same order their start sectors were assigned. Each is
    // padded to whole sectors, so 5000 bytes gain 120 zeros.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const auto size = contents[i].size();
        if (m_entries[i].type == EntryType::Stream && size >= kMiniStreamCutoff) {
            out.write(contents[i]);
            buffer.append((kSector - size % kSector) % kSector, '\0');
            out.write(buffer);
            buffer.clear();
        }
    }
}

} // namespace phonalyx::spreadsheet::xls

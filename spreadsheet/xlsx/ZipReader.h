#pragma once
// Reads a zip package held in memory: its central directory, each entry's
// inflated bytes (checked against its size and CRC, bounded), and the raw
// compressed record of an entry so that a writer can copy it unchanged.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace phonalyx::spreadsheet::xlsx {

struct ZipEntry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0;
    std::uint64_t dataOffset = 0; // first byte of the compressed data
    std::uint64_t recordEnd = 0;  // past the data and its descriptor, if any
    std::string centralRecord;    // the central directory record as found
};

class ZipReader {
public:
    // Largest inflated size of one part we agree to hold in memory.
    static constexpr std::uint64_t kMaxPartSize = std::uint64_t(1) << 30;

    // Takes the whole file; throws SpreadsheetError (Corrupt) naming `path`
    // when it is not a readable zip package.
    ZipReader(std::filesystem::path path, std::string bytes);

    const std::filesystem::path& path() const noexcept { return m_path; }
    const std::vector<ZipEntry>& entries() const noexcept { return m_entries; }

    // The entry of a part name (case-insensitive, no leading slash), or null.
    const ZipEntry* find(std::string_view name) const;

    // The inflated bytes of an entry; throws SpreadsheetError (Corrupt).
    std::string read(const ZipEntry& entry) const;

    // The local header, data and descriptor of an entry, as stored.
    std::string_view rawRecord(const ZipEntry& entry) const;

private:
    void readCentralDirectory();
    void locateData(ZipEntry& entry) const;
    [[noreturn]] void fail(const std::string& what) const;

    std::filesystem::path m_path;
    std::string m_bytes;
    std::vector<ZipEntry> m_entries;
    std::unordered_map<std::string, std::size_t> m_byName; // lower-case names
};

std::string lowerAscii(std::string_view text);

} // namespace phonalyx::spreadsheet::xlsx

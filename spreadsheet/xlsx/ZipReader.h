#pragma once
// Reads a zip package from its file: its central directory, each entry's
// inflated bytes (checked against its size and CRC, bounded), and the raw
// compressed record of an entry so that a writer can copy it unchanged. Only
// the parts asked for are read into memory. The file stays open, so a save
// that replaces it can still copy from the original.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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
    // Largest inflated size of one part we agree to hold in memory, and the
    // largest expansion of a big part: spreadsheet XML deflates 5 to 50
    // times, a decompression bomb thousands of times.
    static constexpr std::uint64_t kMaxPartSize = std::uint64_t(1) << 30;
    static constexpr std::uint64_t kBigPartSize = std::uint64_t(64) << 20;
    static constexpr std::uint64_t kMaxExpansion = 256;
    // The same bounds for all parts together, so that many parts each just
    // under the bounds cannot take all the memory between them.
    static constexpr std::uint64_t kMaxTotalSize = std::uint64_t(2) << 30;

    // Throws SpreadsheetError naming `path`: Unreadable when the file cannot
    // be read, Damaged when it is not a readable zip package, TooLarge when
    // its parts together would inflate beyond the bounds above.
    explicit ZipReader(std::filesystem::path path);

    const std::filesystem::path& path() const noexcept { return m_path; }
    const std::vector<ZipEntry>& entries() const noexcept { return m_entries; }

    // The entry of a part name (case-insensitive, no leading slash), or null.
    // Some writers separate the folders of entry names by backslashes; they
    // are found by the part name all the same.
    const ZipEntry* find(std::string_view name) const;
    // The key that finds an entry of this name: lower case, '/' separators.
    static std::string partKey(std::string_view name);

    // The inflated bytes of an entry; throws SpreadsheetError (Damaged) naming
    // the entry.
    std::string read(const ZipEntry& entry) const;
    // Throws as read() does when the entry would inflate beyond the bounds.
    void checkBounds(const ZipEntry& entry) const;

    // Passes the local header, data and descriptor of an entry, as stored,
    // to `sink` in slices.
    void copyRecord(const ZipEntry& entry, const std::function<void(std::string_view)>& sink) const;

    // The compressed data of an entry as stored, whole or `size` bytes of it
    // from `offset` on.
    std::string storedData(const ZipEntry& entry) const;
    std::string storedData(const ZipEntry& entry, std::uint64_t offset, std::uint64_t size) const;

private:
    void readCentralDirectory();
    void checkTotalSize() const;
    static bool beyondPartBounds(const ZipEntry& entry);
    void locateData(ZipEntry& entry) const;
    // `part` is the entry concerned ("" for the package as a whole, where
    // `offset` is a byte offset in the file).
    [[noreturn]] void fail(const std::string& what, const std::string& part = {},
                           std::optional<std::uint64_t> offset = std::nullopt) const;
    std::string readAt(std::uint64_t offset, std::uint64_t size) const;
    // Inflates the compressed `data` of `entry` into `out`, sized to the
    // entry's declared size; fails unless the stream fills it exactly.
    void inflateInto(const ZipEntry& entry, std::string_view data, std::string& out) const;

    std::filesystem::path m_path;
    mutable std::ifstream m_file;
    std::uint64_t m_size = 0;
    std::vector<ZipEntry> m_entries;
    std::unordered_map<std::string, std::size_t> m_byName; // lower-case names
};

} // namespace phonalyx::spreadsheet::xlsx

#pragma once
// The compound file (OLE2 structured storage) that holds a legacy workbook's
// streams. Read whole into memory; written anew with the directory entries
// exactly as read (names, tree, CLSIDs, state bits, timestamps), only the
// sector chains and the content of the streams the caller replaces being new.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet {
class AtomicFile;
}

namespace phonalyx::spreadsheet::xls {

class ByteSource;

class CompoundFile {
public:
    enum class EntryType : std::uint8_t { Empty = 0, Storage = 1, Stream = 2, Root = 5 };

    struct Entry {
        std::array<std::uint8_t, 128> raw{}; // the directory entry as stored
        EntryType type = EntryType::Empty;
        std::string name;    // UTF-8
        std::string content; // streams only
        bool reachable = false;
    };

    // Reads the compound file at `path`. Throws SpreadsheetError (Damaged,
    // naming the file and the byte offset) when its structure is broken.
    static CompoundFile read(const std::filesystem::path& path);
    // Reads a compound file held in memory; `file` names it in errors.
    static CompoundFile parse(std::string_view bytes, const std::string& file);

    // The stream directly under the root whose name matches (without regard
    // to ASCII case, as the format compares names), or null.
    const Entry* rootStream(std::string_view name) const;
    std::optional<std::uint32_t> rootStreamId(std::string_view name) const;

    const std::vector<Entry>& entries() const noexcept { return m_entries; }

    // Writes the whole file to `out`, with `replaced` streams (by directory
    // id) holding new content and every other entry as read.
    void write(AtomicFile& out, const std::map<std::uint32_t, std::string_view>& replaced) const;

private:
    static CompoundFile parse(const ByteSource& bytes, const std::string& file);

    std::array<std::uint8_t, 16> m_clsid{};
    std::vector<Entry> m_entries; // by directory id; 0 is the root
};

} // namespace phonalyx::spreadsheet::xls

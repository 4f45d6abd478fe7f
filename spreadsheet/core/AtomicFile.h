#pragma once
// Replaces a file atomically: bytes go to a temporary file in the target's
// folder, which is flushed to disk and put in place over the target only by
// commit(). Until then the target keeps its old content; a failure, or a file
// never committed, leaves no temporary file behind. On Linux the temporary
// file has no name until commit, so even a killed process leaves none.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace phonalyx::spreadsheet {

class AtomicFile {
public:
    // Throws SpreadsheetError (Unwritable) naming the target when its folder
    // cannot take a new file.
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(const void* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }

    // Overwrites bytes already written (for headers whose sizes are known
    // only afterwards). The range must lie within size().
    void writeAt(std::uint64_t offset, const void* data, std::size_t size);

    // Bytes written so far.
    std::uint64_t size() const noexcept { return m_size; }

    // Flushes, syncs and puts the file in place over the target. Throws
    // SpreadsheetError (Unwritable) and leaves the target untouched on failure.
    void commit();

    const std::filesystem::path& target() const noexcept { return m_target; }

private:
    void flushBuffer();
    [[noreturn]] void fail(const std::string& what, int error) const;
    void discard() noexcept;

    std::filesystem::path m_target;
    std::filesystem::path m_namedTemp; // empty while the file has no name
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::string m_buffer;
    bool m_committed = false;
};

} // namespace phonalyx::spreadsheet

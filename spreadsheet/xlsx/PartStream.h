#pragma once
// One part of a zip package inflated from start to end a slice at a time,
// its compressed data read a slice at a time too, so that a large part (a
// sheet, an OpenDocument's content) is passed over without being held whole.
// At its end the bytes are checked against the entry's size and checksum, as
// ZipReader::read checks a part read whole.

#include "ZipReader.h"

#include <cstdint>
#include <memory>
#include <string>

struct inflate_state;

namespace phonalyx::spreadsheet::xlsx {

class PartStream {
public:
    // Skip serves a part read through once already, its checksum then checked:
    // a save reading it again need not pay for the check twice.
    enum class Checksum { Check, Skip };

    // Throws SpreadsheetError naming the part: Damaged when it would inflate
    // beyond ZipReader's bounds or its sizes disagree, Unreadable when the
    // file cannot be read.
    PartStream(const ZipReader& zip, const ZipEntry& entry, Checksum checksum = Checksum::Check);
    ~PartStream();
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;

    // Writes up to `max` further bytes of the part to `to` and returns their
    // count: 0 once the part has ended. The call that reaches the end checks
    // the size and checksum. Throws SpreadsheetError (Damaged) naming the part
    // when its data is corrupt.
    std::size_t read(char* to, std::size_t max);
    // The same, appended to `out`.
    std::size_t read(std::string& out, std::size_t max);

    // Whether every byte has been read and checked.
    bool ended() const noexcept { return m_ended; }

private:
    [[noreturn]] void corrupt(const std::string& what) const;
    // Reads the next slice of the stored data into m_input; false at its end.
    bool readInput();
    std::size_t inflate(char* to, std::size_t room);
    void checkEnd();

    const ZipReader& m_zip;
    const ZipEntry& m_entry;
    std::string m_input;          // a slice of the stored data
    std::uint64_t m_inputEnd = 0; // of the slices read, in the stored data
    std::size_t m_inputAt = 0;    // what a stored (not deflated) part has used of m_input
    std::unique_ptr<inflate_state> m_state;
    bool m_checksum;
    bool m_ended = false;
    std::uint64_t m_produced = 0;
    std::uint32_t m_crc = 0;
};

} // namespace phonalyx::spreadsheet::xlsx

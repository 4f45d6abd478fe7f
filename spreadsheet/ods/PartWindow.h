#pragma once
// A window over one package part that the reader moves along, inflated a
// slice at a time: content.xml of a large spreadsheet inflates to many times
// what it is worth holding at once. Offsets are absolute within the part.
// The part's size and checksum are checked when its end is reached.

#include "spreadsheet/xlsx/PartStream.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace phonalyx::spreadsheet::ods {

class PartWindow {
public:
    // Throws SpreadsheetError (Damaged) naming the part for a part that would
    // inflate beyond the package's bounds.
    PartWindow(const xlsx::ZipReader& zip, const xlsx::ZipEntry& entry,
               xlsx::PartStream::Checksum checksum = xlsx::PartStream::Checksum::Check);

    // Inflates until the window reaches absolute offset `end` or the part
    // ends. Throws SpreadsheetError (Damaged) for corrupt data.
    void fill(std::uint64_t end);
    // Inflates one more slice; false at the end of the part.
    bool grow();
    bool finished() const noexcept { return m_part.ended(); }

    std::uint64_t base() const noexcept { return m_base; }
    std::uint64_t end() const noexcept { return m_base + m_size; }
    std::string_view window() const noexcept { return {m_window.get(), m_size}; }
    // The bytes [begin, end) that the window holds.
    std::string_view bytes(std::uint64_t begin, std::uint64_t end) const
    {
        return window().substr(begin - m_base, end - begin);
    }

    // Lets the window drop what lies before absolute offset `offset` the
    // next time it grows.
    void release(std::uint64_t offset);

private:
    // Room for `bytes` more at the window's end: the released bytes go
    // first, so that what stays moves once, when it is least.
    char* makeRoom(std::size_t bytes);

    xlsx::PartStream m_part;
    // Not a std::string: growing one fills the new bytes with zeros first,
    // a megabyte per slice.
    std::unique_ptr<char[]> m_window;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::uint64_t m_base = 0;
    std::uint64_t m_released = 0; // what lies before may go
};

} // namespace phonalyx::spreadsheet::ods

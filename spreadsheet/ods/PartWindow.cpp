#include "PartWindow.h"

#include <algorithm>
#include <cstring>

namespace phonalyx::spreadsheet::ods {

namespace {

constexpr std::size_t kSlice = std::size_t(1) << 20;

} // namespace

PartWindow::PartWindow(const xlsx::ZipReader& zip, const xlsx::ZipEntry& entry,
                       xlsx::PartStream::Checksum checksum)
    : m_part(zip, entry, checksum)
{}

bool PartWindow::grow()
{
    if (m_part.ended())
        return false;
    // The read that reaches the end (or finds an empty part's) ends the part.
    m_size += m_part.read(makeRoom(kSlice), kSlice);
    return true;
}

void PartWindow::fill(std::uint64_t end)
{
    while (this->end() < end && grow()) {
    }
}

void PartWindow::release(std::uint64_t offset)
{
    m_released = std::max(m_released, std::min(offset, end()));
}

char* PartWindow::makeRoom(std::size_t bytes)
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

#include "SharedStringTable.h"

#include <algorithm>

namespace phonalyx::spreadsheet::xls {
namespace {

// The most a record body may hold.
constexpr std::size_t kMaxBody = 8224;

// Builds the SST body and CONTINUE records, tracking where each record starts.
class SplitWriter {
public:
    SplitWriter(std::string& out, std::uint32_t streamOffset)
        : m_out(out)
        , m_base(streamOffset - static_cast<std::uint32_t>(out.size()))
    {
        begin(rt::Sst);
    }

    std::size_t room() const { return kMaxBody - (m_out.size() - m_recordStart - 4); }
    void newRecord()
    {
        close();
        begin(rt::Continue);
    }
    void put(std::string_view bytes) { m_out.append(bytes); }
    // Stream offset of the next byte and its offset from its record's header.
    std::uint32_t streamOffset() const { return m_base + static_cast<std::uint32_t>(m_out.size()); }
    std::uint16_t offsetInRecord() const
    {
        return static_cast<std::uint16_t>(m_out.size() - m_recordStart);
    }
    void close()
    {
        const std::size_t length = m_out.size() - m_recordStart - 4;
        writeU16(reinterpret_cast<std::uint8_t*>(m_out.data()) + m_recordStart + 2,
                 static_cast<std::uint16_t>(length));
    }

private:
    void begin(std::uint16_t type)
    {
        m_recordStart = m_out.size();
        std::uint8_t header[4] = {};
        writeU16(header, type);
        m_out.append(reinterpret_cast<const char*>(header), 4);
    }

    std::string& m_out;
    std::uint32_t m_base;
    std::size_t m_recordStart = 0;
};

} // namespace

SharedStringTable::SharedStringTable(std::vector<Record> pieces,
                                     const RecordCursor::Damaged& damaged)
{
    ContinuedReader in(std::move(pieces), 0, damaged);
    in.u32(); // references, recomputed on save
    const std::uint32_t unique = in.u32();
    m_strings.reserve(std::min<std::uint32_t>(unique, 1u << 20));
    for (std::uint32_t i = 0; i < unique; ++i) {
        Entry e;
        const std::uint16_t count = in.u16();
        const std::uint8_t options = in.u8();
        if (options & 0x08)
            e.runs = in.u16();
        if (options & 0x04)
            e.phonetic = in.u32();
        in.chars(count, (options & 0x01) != 0, e.text);
        in.bytes(4u * e.runs + e.phonetic, e.extra);
        m_strings.push_back(std::move(e));
    }
}

std::uint32_t SharedStringTable::add(std::string_view text)
{
    if (m_lookup.empty() && !m_strings.empty()) {
        m_lookup.reserve(m_strings.size());
        for (std::uint32_t i = 0; i < m_strings.size(); ++i)
            if (m_strings[i].runs == 0 && m_strings[i].phonetic == 0)
                m_lookup.emplace(m_strings[i].text, i);
    }
    const auto [it, inserted] =
        m_lookup.emplace(std::string(text), static_cast<std::uint32_t>(m_strings.size()));
    if (inserted)
        m_strings.push_back(Entry{std::string(text), 0, 0, {}});
    return it->second;
}

void SharedStringTable::forget(std::uint32_t index)
{
    Entry& e = m_strings[index];
    if (!m_lookup.empty()) {
        const auto it = m_lookup.find(e.text);
        if (it != m_lookup.end() && it->second == index)
            m_lookup.erase(it);
    }
    e = Entry{};
}

std::string SharedStringTable::write(std::string& out, std::uint32_t streamOffset,
                                     std::uint32_t references) const
{
    SplitWriter w(out, streamOffset);
    std::uint8_t counts[8];
    writeU32(counts, references);
    writeU32(counts + 4, static_cast<std::uint32_t>(m_strings.size()));
    w.put(std::string_view(reinterpret_cast<const char*>(counts), 8));

    // One EXTSST bucket per `perBucket` strings, at most 128 buckets.
    const std::uint32_t perBucket =
        std::max<std::uint32_t>(8, static_cast<std::uint32_t>(m_strings.size() / 128 + 1));
    std::string extSst(2, '\0');
    writeU16(reinterpret_cast<std::uint8_t*>(extSst.data()), static_cast<std::uint16_t>(perBucket));

    std::string chars;
    for (std::size_t i = 0; i < m_strings.size(); ++i) {
        const Entry& e = m_strings[i];
        const std::u16string units = utf16(e.text);
        const bool wide =
            std::any_of(units.begin(), units.end(), [](char16_t c) { return c > 0xFF; });
        std::string header(3, '\0');
        auto* h = reinterpret_cast<std::uint8_t*>(header.data());
        writeU16(h, static_cast<std::uint16_t>(units.size()));
        h[2] = static_cast<std::uint8_t>((wide ? 0x01 : 0) | (e.runs ? 0x08 : 0) |
                                         (e.phonetic ? 0x04 : 0));
        if (e.runs) {
            std::uint8_t b[2];
            writeU16(b, e.runs);
            header.append(reinterpret_cast<const char*>(b), 2);
        }
        if (e.phonetic) {
            std::uint8_t b[4];
            writeU32(b, e.phonetic);
            header.append(reinterpret_cast<const char*>(b), 4);
        }
        // The header and at least one character never split.
        if (w.room() < header.size() + (wide ? 2 : 1))
            w.newRecord();
        if (i % perBucket == 0) {
            std::uint8_t bucket[8] = {};
            writeU32(bucket, w.streamOffset());
            writeU16(bucket + 4, w.offsetInRecord());
            extSst.append(reinterpret_cast<const char*>(bucket), 8);
        }
        w.put(header);

        std::size_t done = 0;
        bool first = true;
        while (done < units.size()) {
            if (!first) {
                w.newRecord();
                w.put(std::string_view(wide ? "\x01" : "\x00", 1));
            }
            first = false;
            const std::size_t fit = std::min(units.size() - done, w.room() / (wide ? 2 : 1));
            chars.clear();
            for (std::size_t k = done; k < done + fit; ++k) {
                chars += static_cast<char>(units[k] & 0xFF);
                if (wide)
                    chars += static_cast<char>(units[k] >> 8);
            }
            w.put(chars);
            done += fit;
        }
        // Runs move whole; the phonetic block may split anywhere.
        std::string_view extra = e.extra;
        for (std::uint16_t r = 0; r < e.runs; ++r) {
            if (w.room() < 4)
                w.newRecord();
            w.put(extra.substr(0, 4));
            extra.remove_prefix(4);
        }
        while (!extra.empty()) {
            if (w.room() == 0)
                w.newRecord();
            const std::size_t here = std::min(extra.size(), w.room());
            w.put(extra.substr(0, here));
            extra.remove_prefix(here);
        }
    }
    w.close();
    return extSst;
}

} // namespace phonalyx::spreadsheet::xls

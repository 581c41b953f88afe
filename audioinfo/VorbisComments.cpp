#include "audioinfo/VorbisComments.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace audioinfo {

namespace {

constexpr std::size_t kPageHeaderBytes = 27;
constexpr std::uint8_t kContinued = 0x01;
constexpr std::uint8_t kFirstPage = 0x02;
constexpr std::uint8_t kLastPage = 0x04;

// The Ogg page checksum: CRC-32, polynomial 0x04C11DB7, no reflection, initial value and final
// xor 0, computed with the checksum field zeroed.
const std::array<std::uint32_t, 256>& crcTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

std::uint32_t pageCrc(std::span<const std::uint8_t> page)
{
    const auto& table = crcTable();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const std::uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) & 0xFF) ^ byte];
    }
    return crc;
}

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

struct Page {
    std::uint8_t type = 0;
    std::uint32_t serial = 0;
    std::uint32_t sequence = 0;
    std::span<const std::uint8_t> lacing;
    std::span<const std::uint8_t> body;
};

// Reads the pages one after the other from the start of the source into one reused buffer
// (at most one page, 65,307 bytes); a page that is cut short or fails its checksum ends the walk.
class PageReader {
public:
    explicit PageReader(ByteSource& source) : m_source(source) { }

    std::uint64_t offset() const { return m_offset; }

    bool next(Page& page)
    {
        std::uint8_t header[kPageHeaderBytes];
        if (m_source.read(m_offset, header) != kPageHeaderBytes)
            return false;
        if (std::memcmp(header, "OggS", 4) != 0 || header[4] != 0)
            return false;
        const std::size_t segments = header[26];
        m_buffer.resize(kPageHeaderBytes + segments);
        std::memcpy(m_buffer.data(), header, kPageHeaderBytes);
        if (m_source.read(m_offset + kPageHeaderBytes, std::span(m_buffer).subspan(kPageHeaderBytes)) != segments)
            return false;
        std::size_t bodySize = 0;
        for (std::size_t i = 0; i < segments; ++i)
            bodySize += m_buffer[kPageHeaderBytes + i];
        const std::size_t headerSize = m_buffer.size();
        m_buffer.resize(headerSize + bodySize);
        if (m_source.read(m_offset + headerSize, std::span(m_buffer).subspan(headerSize)) != bodySize)
            return false;
        if (pageCrc(m_buffer) != le32(&m_buffer[22]))
            return false;

        page.type = header[5];
        page.serial = le32(&header[14]);
        page.sequence = le32(&header[18]);
        page.lacing = std::span<const std::uint8_t>(m_buffer).subspan(kPageHeaderBytes, segments);
        page.body = std::span<const std::uint8_t>(m_buffer).subspan(headerSize);
        m_offset += m_buffer.size();
        return true;
    }

private:
    ByteSource& m_source;
    std::uint64_t m_offset = 0;
    std::vector<std::uint8_t> m_buffer;
};

// The checks the Vorbis decoder makes on the identification header; the comment tool refuses
// a file that fails any of them.
bool validIdentification(const std::vector<std::uint8_t>& p)
{
    if (p.size() < 30 || p[0] != 1 || std::memcmp(&p[1], "vorbis", 6) != 0)
        return false;
    const std::uint32_t version = le32(&p[7]);
    const std::uint8_t channels = p[11];
    const std::uint32_t rate = le32(&p[12]);
    const int shortBlock = p[28] & 0x0F; // block sizes as powers of two
    const int longBlock = p[28] >> 4;
    return version == 0 && channels > 0 && rate > 0 && shortBlock >= 6 && longBlock >= shortBlock && longBlock <= 13
        && (p[29] & 1) != 0;
}

void appendEscaped(std::string& out, const std::uint8_t* text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        switch (text[i]) {
        case '\0': out += "\\0"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += char(text[i]);
        }
    }
}

// The listing of a complete comment header, or nothing when a length runs past the packet or
// the closing framing bit is missing (the decoder rejects both).
std::optional<std::string> listComments(const std::vector<std::uint8_t>& p)
{
    if (p.size() < 7 || p[0] != 3 || std::memcmp(&p[1], "vorbis", 6) != 0)
        return std::nullopt;
    std::size_t pos = 7;
    auto length = [&](std::size_t& value) {
        if (p.size() - pos < 4)
            return false;
        value = le32(&p[pos]);
        pos += 4;
        return value <= p.size() - pos;
    };
    std::size_t vendor = 0;
    if (!length(vendor))
        return std::nullopt;
    pos += vendor;
    if (p.size() - pos < 4)
        return std::nullopt;
    const std::size_t count = le32(&p[pos]);
    pos += 4;
    if (count > (p.size() - pos) / 4)
        return std::nullopt;
    std::string out;
    out.reserve(p.size() - pos);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t size = 0;
        if (!length(size))
            return std::nullopt;
        appendEscaped(out, &p[pos], size);
        out += '\n';
        pos += size;
    }
    if (pos >= p.size() || (p[pos] & 1) == 0)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<std::string> readVorbisCommentListing(ByteSource& source)
{
    // The identification header alone on the first page, then the comment and setup headers,
    // which may share pages and span many. The tool lists nothing until all three are whole.
    PageReader reader(source);
    Page page;
    std::uint32_t serial = 0;
    std::uint64_t nextSequence = 0;
    int packets = 0;      // headers completed
    bool partial = false; // the current header goes on on the next page
    std::vector<std::uint8_t> identification;
    std::vector<std::uint8_t> comments;
    std::optional<std::string> listing;

    for (bool first = true; packets < 3; first = false) {
        if (reader.offset() >= kMaxVorbisHeaderBytes || !reader.next(page))
            return std::nullopt;
        if (first) {
            if ((page.type & kFirstPage) == 0)
                return std::nullopt;
            serial = page.serial;
        } else if (page.serial != serial || page.sequence != nextSequence || (page.type & kFirstPage) != 0) {
            return std::nullopt; // another stream in between, or a lost page
        }
        nextSequence = std::uint64_t(page.sequence) + 1;
        if (((page.type & kContinued) != 0) != partial)
            return std::nullopt;

        std::size_t at = 0;
        for (std::size_t s = 0; s < page.lacing.size() && packets < 3; ++s) {
            const std::size_t size = page.lacing[s];
            std::vector<std::uint8_t>* target = packets == 0 ? &identification : packets == 1 ? &comments : nullptr;
            if (target)
                target->insert(target->end(), page.body.begin() + at, page.body.begin() + at + size);
            at += size;
            partial = size == 255;
            if (partial)
                continue;
            ++packets;
            if (packets == 1 && (!validIdentification(identification) || s + 1 != page.lacing.size()))
                return std::nullopt;
            if (packets == 2 && !(listing = listComments(comments)))
                return std::nullopt;
        }
        if (first && packets != 1)
            return std::nullopt;
        if (packets < 3 && (page.type & kLastPage) != 0)
            return std::nullopt;
    }
    return listing;
}

std::optional<std::string> readVorbisCommentListing(const std::string& path)
{
    FileByteSource source(path);
    if (!source.isOpen())
        return std::nullopt;
    return readVorbisCommentListing(source);
}

} // namespace audioinfo

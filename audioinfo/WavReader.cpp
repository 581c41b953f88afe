/*
 * Walks the chunks of a RIFF or RF64 file to collect its format and the position and size of its
 * sample data. Each step reads an 8-byte chunk head, takes what it needs from the body and jumps
 * to the next chunk, until both "fmt " and "data" have been seen, in either order. The two
 * duration methods then work from the stored fields alone.
 */
#include "audioinfo/WavReader.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace audioinfo {
namespace {

std::uint16_t le16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::uint64_t le64(const std::uint8_t* p)
{
    return std::uint64_t(le32(p)) | (std::uint64_t(le32(p + 4)) << 32);
}

bool is(const std::uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Enough for any real file; a crafted one with millions of tiny chunks stops here.
constexpr int kMaxChunks = 4096;

} // namespace

// Uses the header's byte rate, or sample rate times block size when that is 0. At 176400 bytes per
// second, 441000 bytes are 2.5 seconds, which rounds to 3.
std::int32_t WavFormat::lengthSeconds() const
{
    double perSecond = avgBytesPerSec;
    if (perSecond <= 0)
        perSecond = double(sampleRate) * blockAlign;
    if (!valid || perSecond <= 0)
        return 0;
    const double seconds = std::round(double(dataSize) / perSecond);
    // Converting a double beyond the int32 range is undefined behaviour, so such lengths count as
    // unknown.
    if (seconds > double(std::numeric_limits<std::int32_t>::max()))
        return 0;
    return std::int32_t(seconds);
}

double WavFormat::exactSeconds() const
{
    if (!valid || blockAlign == 0 || sampleRate == 0)
        return 0;
    // The integer division drops an incomplete last block: 10 bytes in blocks of 4 count as 2
    // frames.
    return double(dataSize / blockAlign) / sampleRate;
}

WavFormat readWavFormat(ByteSource& source)
{
    WavFormat f;
    const std::uint64_t fileSize = source.size();
    std::array<std::uint8_t, 12> riff {};
    if (source.read(0, riff) != riff.size() || !is(riff.data() + 8, "WAVE"))
        return f;
    const bool rf64 = is(riff.data(), "RF64");
    if (!rf64 && !is(riff.data(), "RIFF"))
        return f;

    bool haveFmt = false;
    bool haveData = false;
    std::uint64_t rf64DataSize = 0;
    std::uint64_t pos = 12;
    for (int n = 0; n < kMaxChunks && pos + 8 <= fileSize && !(haveFmt && haveData); ++n) {
        std::array<std::uint8_t, 8> head {};
        if (source.read(pos, head) != head.size())
            break;
        const std::uint64_t size = le32(head.data() + 4);
        const std::uint64_t body = pos + 8;
        if (is(head.data(), "fmt ")) {
            if (size < 16)
                return {};
            std::array<std::uint8_t, 40> fmt {};
            // Reads at most the 40 bytes the array holds, however large the chunk claims to be;
            // `got` then decides which optional fields may be used.
            const std::size_t got = source.read(body, std::span(fmt).first(std::size_t(std::min<std::uint64_t>(size, 40))));
            if (got < 16)
                return {};
            f.formatTag = le16(&fmt[0]);
            f.channels = le16(&fmt[2]);
            f.sampleRate = le32(&fmt[4]);
            f.avgBytesPerSec = le32(&fmt[8]);
            f.blockAlign = le16(&fmt[12]);
            f.bitsPerSample = le16(&fmt[14]);
            // The word at 16 counts the extension bytes from offset 18 on: 2 cover the valid bits,
            // 22 reach the end of the GUID at offset 40.
            if (f.formatTag == WavFormat::kExtensible && got >= 20 && le16(&fmt[16]) >= 2)
                f.validBitsPerSample = le16(&fmt[18]);
            // The sub-format GUID is a format code followed by the fixed tail of the
            // standard media-subtype GUIDs; any other GUID names something we do not know.
            static constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            if (f.formatTag == WavFormat::kExtensible && got >= 40 && le16(&fmt[16]) >= 22
                && std::memcmp(&fmt[26], kGuidTail, sizeof kGuidTail) == 0)
                f.subFormat = le16(&fmt[24]);
            haveFmt = true;
        } else if (is(head.data(), "ds64") && rf64 && size >= 16) {
            std::array<std::uint8_t, 16> ds {};
            if (source.read(body, ds) == ds.size())
                rf64DataSize = le64(&ds[8]);
        } else if (is(head.data(), "data")) {
            std::uint64_t dataSize = size;
            // The 32-bit field cannot hold a larger size, so this value defers to the ds64 chunk,
            // which has to come before the data chunk to count.
            if (rf64 && size == 0xFFFFFFFFu)
                dataSize = rf64DataSize;
            // A header written before the data was complete (a stream, a cut copy) may
            // claim more than the file holds: count what is there.
            const std::uint64_t available = fileSize - std::min(fileSize, body);
            if (dataSize > available)
                dataSize = available;
            f.dataSize = dataSize;
            f.dataOffset = body;
            haveData = true;
        }
        // Chunks are padded to an even size.
        const std::uint64_t next = body + size + (size & 1);
        if (next <= pos)
            break;
        pos = next;
    }
    f.valid = haveFmt && haveData && f.channels > 0 && f.sampleRate > 0;
    // Drops partly filled fields, so a caller sees either a complete result or the defaults.
    if (!f.valid)
        f = WavFormat {};
    return f;
}

} // namespace audioinfo

/*
 * Finds the first MPEG audio frame of a file and derives its format, bitrate and length.
 * readMpegStream narrows the range first, taking an ID3v1 trailer off the end and ID3v2 tags off
 * the front, then searches for a header that a matching second frame confirms. The Xing or Info
 * header inside that frame is read along with it. The methods of MpegStream then calculate from
 * these stored facts without touching the source again. Header fields that are reserved or
 * unusable count as 0 throughout, and isValidFrameHeader turns such headers away.
 */
#include "audioinfo/MpegReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace audioinfo {
namespace {

// ISO/IEC 11172-3 and 13818-3 bitrates (kbit/s) by bitrate index 0..14.
constexpr std::array<std::array<int, 15>, 5> kBitrates = {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1 layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG 1 layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG 1 layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG 2/2.5 layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG 2/2.5 layers II, III
}};

constexpr std::array<int, 3> kRatesV1 = {44100, 48000, 32000};
// MPEG 2 rates; sampleRate() halves them for MPEG 2.5, for example 22050 to 11025.
constexpr std::array<int, 3> kRatesV2 = {22050, 24000, 16000};

std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

constexpr std::uint32_t kSyncMask = 0xFFE00000u;
// Version, layer and sample-rate bits stay the same from frame to frame.
constexpr std::uint32_t kStreamMask = 0xFFFE0C00u;

} // namespace

int MpegFrameHeader::version() const
{
    // 25 stands for MPEG 2.5, which keeps the result an integer; 0 marks the reserved code 1.
    switch (versionBits) {
    case 0: return 25;
    case 2: return 2;
    case 3: return 1;
    default: return 0;
    }
}

int MpegFrameHeader::layer() const
{
    // The code counts backwards: 3 is layer I, 2 is layer II and 1 is layer III.
    return layerBits == 0 ? 0 : 4 - layerBits;
}

int MpegFrameHeader::sampleRate() const
{
    if (sampleRateIndex > 2)
        return 0;
    switch (version()) {
    case 1: return kRatesV1[std::size_t(sampleRateIndex)];
    case 2: return kRatesV2[std::size_t(sampleRateIndex)];
    case 25: return kRatesV2[std::size_t(sampleRateIndex)] / 2;
    default: return 0;
    }
}

int MpegFrameHeader::bitrateKbps() const
{
    // Index 0 (free format) and 15 (forbidden) have no usable rate. This test also keeps the table
    // lookup below in range.
    if (bitrateIndex <= 0 || bitrateIndex >= 15 || layer() == 0 || version() == 0)
        return 0;
    std::size_t table;
    if (version() == 1)
        table = std::size_t(layer() - 1);
    else
        table = layer() == 1 ? 3 : 4;
    // MPEG 1 layer III with index 9 reads row 2 and gives 128.
    return kBitrates[table][std::size_t(bitrateIndex)];
}

int MpegFrameHeader::samplesPerFrame() const
{
    switch (layer()) {
    case 1: return 384;
    case 2: return 1152;
    case 3: return version() == 1 ? 1152 : 576;
    default: return 0;
    }
}

std::uint32_t MpegFrameHeader::frameLength() const
{
    const int rate = sampleRate();
    const int kbps = bitrateKbps();
    if (rate == 0 || kbps == 0)
        return 0;
    if (layer() == 1)
        return std::uint32_t((12 * kbps * 1000 / rate + paddingBit) * 4);
    // Bytes per frame are samples / 8 per kbit/s-to-Hz ratio (144 or 72), plus padding.
    return std::uint32_t(samplesPerFrame() / 8 * kbps * 1000 / rate + paddingBit);
}

MpegFrameHeader decodeFrameHeader(std::uint32_t raw)
{
    // Splits the fields without judging them. 0xFFFB9064 gives version bits 3, layer bits 1,
    // bitrate index 9 and sample rate index 0: MPEG 1 layer III, 128 kbit/s, 44100 Hz.
    MpegFrameHeader h;
    h.raw = raw;
    h.versionBits = int((raw >> 19) & 3);
    h.layerBits = int((raw >> 17) & 3);
    h.protectionBit = int((raw >> 16) & 1);
    h.bitrateIndex = int((raw >> 12) & 15);
    h.sampleRateIndex = int((raw >> 10) & 3);
    h.paddingBit = int((raw >> 9) & 1);
    h.privateBit = int((raw >> 8) & 1);
    h.channelModeBits = int((raw >> 6) & 3);
    h.copyrightBit = int((raw >> 3) & 1);
    h.originalBit = int((raw >> 2) & 1);
    h.emphasisBits = int(raw & 3);
    return h;
}

bool isValidFrameHeader(std::uint32_t raw)
{
    if ((raw & kSyncMask) != kSyncMask)
        return false;
    const MpegFrameHeader h = decodeFrameHeader(raw);
    // With rate and bitrate both non-zero, frameLength() is non-zero too, which the search for the
    // following frame builds on.
    return h.version() != 0 && h.layer() != 0 && h.bitrateKbps() != 0 && h.sampleRate() != 0;
}

std::size_t xingOffset(const MpegFrameHeader& header)
{
    // The Xing header follows the side information, whose size depends on version and channels.
    std::size_t sideInfo;
    if (header.version() == 1)
        sideInfo = header.isMono() ? 17 : 32;
    else
        sideInfo = header.isMono() ? 9 : 17;
    // 4 bytes of header and 2 of checksum come first. MPEG 1 stereo without a checksum gives 36.
    return 4 + (header.hasCrc() ? 2 : 0) + sideInfo;
}

XingHeader readXingHeader(std::span<const std::uint8_t> frame, const MpegFrameHeader& header)
{
    XingHeader x;
    const std::size_t at = xingOffset(header);
    if (frame.size() < at + 8)
        return x;
    const std::uint8_t* p = frame.data() + at;
    const bool xing = std::memcmp(p, "Xing", 4) == 0;
    if (!xing && std::memcmp(p, "Info", 4) != 0)
        return x;
    x.found = true;
    // "Info" has the same layout but marks a constant bitrate, so it counts as found and not as
    // vbr.
    x.vbr = xing;
    x.flags = bigEndian32(p + 4);
    std::size_t next = at + 8;
    // Each flag announces one optional field. `next` moves on even when the frame is too short to
    // hold the value, so the later size checks still test the right position.
    if (x.flags & 1) {
        if (frame.size() >= next + 4)
            x.frames = bigEndian32(frame.data() + next);
        next += 4;
    }
    if (x.flags & 2) {
        if (frame.size() >= next + 4)
            x.bytes = bigEndian32(frame.data() + next);
        next += 4;
    }
    if (x.flags & 4)
        next += 100; // the seek table
    if (x.flags & 8)
        next += 4; // the quality indicator
    // The encoder's tag: a 9-byte version text, then at offset 21 the delay and padding in
    // 12 bits each.
    if (frame.size() >= next + 24 && std::memcmp(frame.data() + next, "LAME", 4) == 0) {
        const std::uint8_t* t = frame.data() + next + 21;
        x.lameTag = true;
        // Three bytes hold both numbers: 24 03 E8 (hex) gives a delay of 0x240 = 576 and a padding
        // of 0x3E8 = 1000.
        x.encoderDelay = (std::uint32_t(t[0]) << 4) | (t[1] >> 4);
        x.encoderPadding = (std::uint32_t(t[1] & 0x0F) << 8) | t[2];
    }
    return x;
}

std::uint64_t id3v2TagSize(std::span<const std::uint8_t> head)
{
    if (head.size() < 10 || std::memcmp(head.data(), "ID3", 3) != 0 || head[3] == 0xFF || head[4] == 0xFF)
        return 0;
    std::uint64_t size = 0;
    for (std::size_t i = 6; i < 10; ++i) {
        if (head[i] & 0x80)
            return 0; // not a size code: no tag we can skip
        // Seven bits count per byte: 00 00 02 01 is 2 * 128 + 1 = 257, so the whole tag takes 267
        // bytes with its 10-byte header.
        size = (size << 7) | head[i];
    }
    const bool footer = head[3] >= 4 && (head[5] & 0x10);
    return 10 + size + (footer ? 10 : 0);
}

double MpegStream::bitrateKbps() const
{
    if (!found)
        return 0;
    const int rate = header.sampleRate();
    const int samples = header.samplesPerFrame();
    // The average over all frames needs a frame count; without one the first frame's own rate is
    // returned.
    if (xing.vbr && xing.frames > 0 && rate > 0 && samples > 0 && audioEnd > frameOffset) {
        const double bytes = double(audioEnd - frameOffset);
        // 4,800,000 bytes in 10,000 frames of 1152 samples at 48000 Hz give 160 kbit/s.
        return bytes * rate / double(xing.frames) / (samples / 8.0) / 1000.0;
    }
    return header.bitrateKbps();
}

std::int32_t MpegStream::lengthSeconds() const
{
    if (!found || audioEnd <= frameOffset)
        return 0;
    const int rate = header.sampleRate();
    const int samples = header.samplesPerFrame();
    double seconds = 0;
    // Only a variable bitrate uses the frame count here; a file with an "Info" header goes by its
    // size and bitrate, unlike in exactSeconds().
    if (xing.vbr && xing.frames > 0 && rate > 0 && samples > 0) {
        seconds = double(xing.frames) * samples / rate;
    } else {
        const int kbps = header.bitrateKbps();
        if (kbps <= 0)
            return 0;
        seconds = double(audioEnd - frameOffset) * 8.0 / (kbps * 1000.0);
    }
    // Checked before the cast, because converting a double outside the range of int32 is
    // undefined. The negated comparison catches NaN as well.
    if (!(seconds >= 0) || seconds > double(std::numeric_limits<std::int32_t>::max()))
        return 0;
    return std::int32_t(seconds);
}

std::size_t xingHeaderSpan(const MpegFrameHeader& header)
{
    // The longest form, with all optional fields present: 144 bytes after the offset, so 180 for
    // MPEG 1 stereo without a checksum.
    return xingOffset(header) + 8 + 4 + 4 + 100 + 4 + 24;
}

double MpegStream::exactSeconds() const
{
    if (!found || audioEnd <= frameOffset)
        return 0;
    const int rate = header.sampleRate();
    const int samples = header.samplesPerFrame();
    if (xing.found && xing.frames > 0 && rate > 0 && samples > 0) {
        double total = double(xing.frames) * samples;
        // Delay and padding are samples the encoder added, so they don't count as playing time.
        // Values that would use up the whole total are ignored.
        if (xing.lameTag && double(xing.encoderDelay) + xing.encoderPadding < total)
            total -= double(xing.encoderDelay) + xing.encoderPadding;
        return total / rate;
    }
    const int kbps = header.bitrateKbps();
    if (kbps <= 0)
        return 0;
    return double(audioEnd - frameOffset) * 8.0 / (kbps * 1000.0);
}

MpegStream readMpegStream(ByteSource& source)
{
    MpegStream s;
    s.fileSize = source.size();
    s.audioEnd = s.fileSize;
    if (s.fileSize < kMinimumMpegFileSize)
        return s;
    // Guards the unsigned subtraction in the next read.
    if (s.fileSize >= 128) {
        std::array<std::uint8_t, 3> tag {};
        if (source.read(s.fileSize - 128, tag) == 3 && std::memcmp(tag.data(), "TAG", 3) == 0)
            s.audioEnd = s.fileSize - 128;
    }

    // Skip the ID3v2 tag (and a second one some taggers leave in front of it).
    std::uint64_t start = 0;
    // A recognised tag moves start by at least 10 bytes, and four rounds are the limit. A tag may
    // claim more than the file holds, hence the check after the loop.
    for (int i = 0; i < 4 && start < s.audioEnd; ++i) {
        std::array<std::uint8_t, 10> head {};
        if (source.read(start, head) != head.size())
            break;
        const std::uint64_t tag = id3v2TagSize(head);
        if (tag == 0)
            break;
        start += tag;
    }
    if (start >= s.audioEnd)
        return s;

    const std::size_t window =
        static_cast<std::size_t>(std::min<std::uint64_t>(kFrameSearchBytes, s.audioEnd - start));
    // The frame almost always starts right after the tag: a small first look, the whole window
    // only when the frame is not in it. The search sees the same bytes either way.
    std::size_t look = std::min(window, kFrameFirstLook);
    std::vector<std::uint8_t> buf = source.readBlock(start, look);
    // Kept over both looks: each buffer begins at `start`, so the second search resumes where the
    // first stopped instead of repeating it.
    std::size_t i = 0;
    for (;;) {
        for (; i + 4 <= buf.size(); ++i) {
            if (buf[i] != 0xFF || (buf[i + 1] & 0xE0) != 0xE0)
                continue;
            const std::uint32_t raw = bigEndian32(&buf[i]);
            if (!isValidFrameHeader(raw))
                continue;
            const MpegFrameHeader h = decodeFrameHeader(raw);
            const std::uint64_t offset = start + i;
            const std::uint64_t next = offset + h.frameLength();
            // A lone sync pattern inside other data rarely has a matching frame right after it.
            if (next + 4 <= s.audioEnd) {
                std::array<std::uint8_t, 4> nb {};
                if (source.read(next, nb) != 4)
                    continue;
                const std::uint32_t nextRaw = bigEndian32(nb.data());
                // Bitrate and padding may change between frames, so only the fields in the stream
                // mask have to agree.
                if (!isValidFrameHeader(nextRaw) || (nextRaw & kStreamMask) != (raw & kStreamMask))
                    continue;
            } else if (next < s.audioEnd) {
                continue; // a few stray bytes after the frame: not a stream end
            }
            s.found = true;
            s.frameOffset = offset;
            s.header = h;
            const std::size_t need = xingHeaderSpan(h);
            // Near the end of the buffer the header could be cut off, so it is then read anew from
            // the source.
            if (i + need <= buf.size())
                s.xing = readXingHeader(std::span(buf).subspan(i, need), h);
            else
                s.xing = readXingHeader(source.readBlock(offset, need), h);
            break;
        }
        // A block shorter than asked means the source has no more to give, so a larger look would
        // not help.
        if (s.found || buf.size() < look || look >= window)
            break;
        look = window;
        buf = source.readBlock(start, look);
    }
    return s;
}

} // namespace audioinfo

#pragma once
// MPEG audio frame headers and the Xing/Info header of an mp3 file, plain C++.
#include <cstdint>
#include <span>

#include "audioinfo/ByteSource.h"

namespace audioinfo {

// The 32 bits of a frame header, split into its fields (raw field values).
struct MpegFrameHeader {
    std::uint32_t raw = 0;
    int versionBits = 0;     // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
    int layerBits = 0;       // 1 layer III, 2 layer II, 3 layer I, 0 reserved
    int protectionBit = 0;   // 0: a CRC follows the header
    int bitrateIndex = 0;    // 0 free format, 15 invalid
    int sampleRateIndex = 0; // 3 invalid
    int paddingBit = 0;
    int privateBit = 0;
    int channelModeBits = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int copyrightBit = 0;
    int originalBit = 0;
    int emphasisBits = 0;    // 0 none, 1 50/15, 2 reserved, 3 CCITT J.17

    int version() const;      // 1, 2 or 25; 0 reserved
    int layer() const;        // 1 to 3; 0 reserved
    int sampleRate() const;   // Hz; 0 when the index or version has no value
    int bitrateKbps() const;  // kbit/s; 0 for free format and invalid values
    int samplesPerFrame() const;
    // Bytes of the whole frame including the header; 0 when it cannot be computed.
    std::uint32_t frameLength() const;
    bool hasCrc() const { return protectionBit == 0; }
    bool isMono() const { return channelModeBits == 3; }
};

MpegFrameHeader decodeFrameHeader(std::uint32_t raw);
// Sync, a known version and layer, a tabled bitrate and a sample rate.
bool isValidFrameHeader(std::uint32_t raw);

// Where the Xing or Info header of a frame starts, counted from the frame's first byte.
std::size_t xingOffset(const MpegFrameHeader& header);

struct XingHeader {
    bool found = false;
    bool vbr = false;            // "Xing"; "Info" marks a constant-bitrate file
    std::uint32_t flags = 0;
    std::uint32_t frames = 0;    // 0 when the header does not give it
    std::uint32_t bytes = 0;     // 0 when the header does not give it
    // The encoder's tag behind it (the "LAME" extension): samples the encoder put before and
    // after the music; lameTag false when there is none.
    bool lameTag = false;
    std::uint32_t encoderDelay = 0;
    std::uint32_t encoderPadding = 0;
};

// Bytes of a frame from its header on that hold the Xing header with all its fields and
// the encoder's tag.
std::size_t xingHeaderSpan(const MpegFrameHeader& header);

// Reads the Xing or Info header from the bytes of a frame (starting at its header).
XingHeader readXingHeader(std::span<const std::uint8_t> frame, const MpegFrameHeader& header);

// Size of an ID3v2 tag at the start of `head` (header, body and footer), 0 when there is none.
std::uint64_t id3v2TagSize(std::span<const std::uint8_t> head);

struct MpegStream {
    std::uint64_t fileSize = 0;
    std::uint64_t audioEnd = 0;     // before an ID3v1 trailer
    bool found = false;
    std::uint64_t frameOffset = 0;
    MpegFrameHeader header;
    XingHeader xing;

    // Average bitrate (kbit/s) of a Xing file, else the header's; 0 when unknown.
    double bitrateKbps() const;
    // Playing time in whole seconds; 0 when it cannot be computed.
    std::int32_t lengthSeconds() const;
    // Playing time to the sample when the Xing header counts the frames and the encoder's
    // tag gives its delay and padding, else to the frame; 0 when it cannot be computed.
    double exactSeconds() const;
};

// Smaller files are not taken for mp3 streams.
inline constexpr std::uint64_t kMinimumMpegFileSize = 256;
// How far behind the ID3v2 tag the first frame is looked for.
inline constexpr std::size_t kFrameSearchBytes = 64 * 1024;
// The part of it read first.
inline constexpr std::size_t kFrameFirstLook = 4 * 1024;

// Finds the first frame after any ID3v2 tag (a header counts only when the frame after
// it starts with a matching header, or the stream ends there) and reads its Xing header.
MpegStream readMpegStream(ByteSource& source);

} // namespace audioinfo

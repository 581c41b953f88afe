// Fuzz target: the MPEG frame search and the Xing reader, from bytes only.
#include <cstdint>
#include <span>

#include "audioinfo/MpegReader.h"

namespace {
void Expect(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace audioinfo;
    const std::span<const std::uint8_t> bytes(data, size);
    MemoryByteSource source(bytes);
    const MpegStream stream = readMpegStream(source);
    if (stream.found) {
        // The four header bytes must lie wholly before the end of the audio, or the frame does not
        // count as found.
        Expect(stream.frameOffset + 4 <= stream.audioEnd);
        Expect(isValidFrameHeader(stream.header.raw));
        Expect(stream.header.frameLength() > 0);
    }
    Expect(stream.bitrateKbps() >= 0);
    Expect(stream.lengthSeconds() >= 0);
    // The bound is ten header bytes, a size of at most 28 bits (four bytes of seven) and ten
    // footer bytes.
    Expect(id3v2TagSize(bytes) <= 10 + 0x0FFFFFFFu + 10);

    if (size >= 4) {
        // The first four bytes go in big-endian and unchecked, so the decoder and the Xing reader
        // also meet headers that are not valid.
        const MpegFrameHeader h =
            decodeFrameHeader((std::uint32_t(data[0]) << 24) | (std::uint32_t(data[1]) << 16) |
                              (std::uint32_t(data[2]) << 8) | data[3]);
        const XingHeader x = readXingHeader(bytes, h);
        Expect(!x.vbr || x.found);
    }
    return 0;
}

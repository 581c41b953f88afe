#pragma once
// The format facts of a RIFF/WAVE file, read from its chunk headers, plain C++.
#include <cstdint>

#include "audioinfo/ByteSource.h"

namespace audioinfo {

struct WavFormat {
    bool valid = false;            // a usable fmt chunk and a data chunk were found
    std::uint16_t formatTag = 0;   // 1 PCM, 3 float, 0xFFFE extensible, ...
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t validBitsPerSample = 0; // extensible only
    std::uint16_t subFormat = 0;          // extensible only: the format its sub-format GUID names; 0 unknown
    std::uint64_t dataSize = 0;           // bytes of sample data actually in the file
    std::uint64_t dataOffset = 0;         // where the sample data starts

    // Whole seconds of the data (rounded); 0 when it cannot be computed.
    std::int32_t lengthSeconds() const;
    // Seconds of the sample frames the data holds; 0 when it cannot be computed.
    double exactSeconds() const;
    // How the samples are coded: formatTag, or for an extensible file the format of its
    // sub-format (1 PCM, 3 float, ...); 0 for an extensible file of an unknown sub-format.
    std::uint16_t sampleFormat() const { return formatTag == kExtensible ? subFormat : formatTag; }

    static constexpr std::uint16_t kPcm = 1;
    static constexpr std::uint16_t kFloat = 3;
    static constexpr std::uint16_t kExtensible = 0xFFFE;
};

// Walks the chunk headers only (never the sample data); a broken file gives valid = false.
WavFormat readWavFormat(ByteSource& source);

} // namespace audioinfo

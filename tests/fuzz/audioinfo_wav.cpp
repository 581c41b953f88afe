// Fuzz target: the RIFF/WAVE chunk walk, from bytes only.
#include <cstdint>
#include <span>

#include "audioinfo/WavReader.h"

namespace {
void Expect(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    audioinfo::MemoryByteSource source(std::span<const std::uint8_t>(data, size));
    const audioinfo::WavFormat wav = audioinfo::readWavFormat(source);
    if (wav.valid) {
        Expect(wav.channels > 0 && wav.sampleRate > 0);
        // A chunk may claim more data than there is, but the reported size must stay within the
        // input.
        Expect(wav.dataSize <= size);
    } else {
        Expect(wav.dataSize == 0 && wav.channels == 0);
    }
    // Asked for rejected input too, so the length must be usable even without a channel count.
    Expect(wav.lengthSeconds() >= 0);
    return 0;
}

// Fuzz target: the ID3v1 trailer codec and the ID3v2 genre text rule, from bytes only.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "audioinfo/Id3v1Codec.h"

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
    const auto last = size >= kId3v1Size ? bytes.last(kId3v1Size) : bytes;
    if (const auto fields = parseId3v1Trailer(last)) {
        // What was read is written back byte for byte.
        const auto record = encodeId3v1Record(*fields);
        Expect(std::equal(record.begin(), record.end(), last.begin() + 3));
    } else {
        Expect(last.size() != kId3v1Size || !std::equal(last.begin(), last.begin() + 3, "TAG"));
    }

    const int genre = genreNumberFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    Expect((genre >= 0 && genre < 148) || genre == 255);
    return 0;
}

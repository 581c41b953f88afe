// Seeds for audioinfo_vorbiscomments: Ogg Vorbis header pages with a few comments, one with the
// comment header spread over several small pages.
#include "audioinfo_seeds.h"

using namespace seeds;

namespace {
// The Ogg checksum takes the highest bit first, starts at zero and has no final inversion, so the
// usual zlib crc32 would not match it.
std::uint32_t crc(const Bytes& b)
{
    std::uint32_t c = 0;
    for (std::uint8_t byte : b) {
        c ^= std::uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    }
    return c;
}

// Strings carry their length in front as four little-endian bytes and have no terminator.
void appendString(Bytes& b, const std::string& s)
{
    append32le(b, std::uint32_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// The header packets laced into pages of at most `maxSegments` segments each.
Bytes oggVorbis(const std::vector<std::string>& comments, std::size_t maxSegments)
{
    Bytes id = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    append32le(id, 0);
    id.push_back(2);
    append32le(id, 44100);
    append32le(id, 0), append32le(id, 128000), append32le(id, 0);
    id.push_back(0xB8);
    id.push_back(1);
    Bytes comment = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    appendString(comment, "seed vendor");
    append32le(comment, std::uint32_t(comments.size()));
    for (const std::string& c : comments)
        appendString(comment, c);
    comment.push_back(1);
    // Only the packet type and signature are real here; the few bytes behind them hold no
    // codebooks.
    Bytes setup = {5, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 1};

    Bytes out;
    std::uint32_t sequence = 0;
    // Appends one finished page to out and takes the next sequence number, so pages must be made
    // in stream order.
    auto page = [&](std::uint8_t type, const Bytes& lacing, const Bytes& body) {
        Bytes p = {'O', 'g', 'g', 'S', 0, type};
        p.resize(p.size() + 8, 0);
        append32le(p, 0x1234);
        append32le(p, sequence++);
        // The checksum field at offset 22 must be zero while the sum is taken over the whole page;
        // the result is then written into it, lowest byte first.
        append32le(p, 0);
        p.push_back(std::uint8_t(lacing.size()));
        p.insert(p.end(), lacing.begin(), lacing.end());
        p.insert(p.end(), body.begin(), body.end());
        const std::uint32_t c = crc(p);
        for (int i = 0; i < 4; ++i)
            p[22 + std::size_t(i)] = std::uint8_t(c >> (8 * i));
        out.insert(out.end(), p.begin(), p.end());
    };
    // Type 2 marks the start of the stream, and the identification packet has this page to itself.
    page(2, {std::uint8_t(id.size())}, id);
    Bytes lacing, body;
    for (const Bytes* packet : {&comment, &setup}) {
        std::size_t left = packet->size();
        // A value below 255 ends a packet, so one whose length is a multiple of 255 needs a
        // closing 0; the loop therefore runs once more even when nothing is left.
        do {
            lacing.push_back(std::uint8_t(std::min<std::size_t>(left, 255)));
            left -= lacing.back();
        } while (lacing.back() == 255);
        body.insert(body.end(), packet->begin(), packet->end());
    }
    std::size_t at = 0, bodyAt = 0;
    bool continued = false;
    while (at < lacing.size()) {
        // The segment count is stored in one byte, so maxSegments must lie between 1 and 255; with
        // 0 the loop would never advance.
        const std::size_t n = std::min(maxSegments, lacing.size() - at);
        const Bytes pageLacing(lacing.begin() + std::ptrdiff_t(at), lacing.begin() + std::ptrdiff_t(at + n));
        std::size_t size = 0;
        for (std::uint8_t v : pageLacing)
            size += v;
        page(continued ? 1 : 0, pageLacing,
             Bytes(body.begin() + std::ptrdiff_t(bodyAt), body.begin() + std::ptrdiff_t(bodyAt + size)));
        // A page that ends on 255 breaks off inside a packet, and the next one must carry the
        // continuation flag 1. In the seed "spread" the lacing is 255, 255, 233, 11: the first
        // page takes 510 bytes, the second is flagged and takes 244.
        continued = pageLacing.back() == 255;
        at += n;
        bodyAt += size;
    }
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string out = argv[1];
    save(out, "none", oggVorbis({}, 255));
    // The line feed and the backslash exercise the escaping; the name TITLE comes twice in
    // different case.
    save(out, "tags", oggVorbis({"TITLE=Titel", "ARTIST=K\xC3\xBCnstler", "title=a\nb\\c", "EMPTY="}, 255));
    save(out, "spread", oggVorbis({std::string(700, 'x'), "ALBUM=\xFF\xFE"}, 2));
    return 0;
}

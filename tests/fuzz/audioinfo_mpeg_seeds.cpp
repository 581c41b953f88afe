// Seeds for audioinfo_mpeg: CBR, Xing, Info, mono, MPEG-2 streams, with and without tags.
#include "audioinfo_seeds.h"

using namespace seeds;

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string out = argv[1];
    // MPEG-1 layer III 128 kbit/s 44.1 kHz joint stereo: 417 bytes a frame.
    save(out, "cbr", frames(0xFFFB9044, 417, 8, nullptr, 0));
    save(out, "xing", frames(0xFFFB9044, 417, 8, "Xing", 36));
    save(out, "info", frames(0xFFFB9044, 417, 8, "Info", 36));
    // Mono: the Xing header sits 21 bytes in.
    save(out, "mono", frames(0xFFFB90C4, 417, 8, "Xing", 21));
    // MPEG-2 layer III 64 kbit/s 22.05 kHz stereo: 208 bytes a frame.
    save(out, "mpeg2", frames(0xFFF38004, 208, 8, "Xing", 21));
    Bytes tagged = id3v2(600);
    const Bytes body = frames(0xFFFB9044, 417, 6, nullptr, 0);
    tagged.insert(tagged.end(), body.begin(), body.end());
    const Bytes trailer = id3v1("Title", 17);
    tagged.insert(tagged.end(), trailer.begin(), trailer.end());
    save(out, "tagged", tagged);
    return 0;
}

// Seeds for audioinfo_wav: PCM 8/16/24 bit, extensible, a chunk before fmt.
#include "audioinfo_seeds.h"

using namespace seeds;

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string out = argv[1];
    save(out, "pcm8", wav(1, 1, 8000, 8, 800, false));
    save(out, "pcm16", wav(1, 2, 44100, 16, 1764, false));
    save(out, "pcm24", wav(1, 2, 48000, 24, 2880, true));
    save(out, "extensible", wav(0xFFFE, 2, 44100, 24, 2646, true));
    save(out, "odd", wav(1, 1, 11025, 8, 1103, true));
    return 0;
}

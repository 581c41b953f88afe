// Seeds for audioinfo_id3v1: trailers and genre texts.
#include "audioinfo_seeds.h"

using namespace seeds;

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string out = argv[1];
    save(out, "trailer", id3v1("Title", 17));
    // Thirty characters fill the title field to its last byte, so no zero byte marks its end and
    // the artist field starts right behind it.
    save(out, "nogenre", id3v1("A title of exactly thirty char", 255));
    for (const char* genre : {"(17)", "(17)Rock", "17", "Rock", "(RX)(CR)Trance", "Hip-Hop"})
        save(out, std::string("genre_") + std::to_string(std::strlen(genre)),
             Bytes(genre, genre + std::strlen(genre)));
    return 0;
}

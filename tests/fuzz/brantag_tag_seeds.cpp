// Writes the seed corpus of brantag_tag into the folder given: tags and
// frame bodies of every shape the reader knows, made here from bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "Frames.h"
#include "TagWriter.h"
#include "frames/CommentFrame.h"
#include "frames/TextFrame.h"
#include "frames/WebFrame.h"

using Bytes = std::vector<std::uint8_t>;
using namespace brantag::core;

namespace {

// A literal passed in stops at its first NUL, which is why zero bytes are given as separate Bytes
// parts below.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Both forms put the highest byte first. 200 becomes 0, 0, 1, 72 in seven-bit form and 0, 0, 0,
// 200 otherwise; below 128 the two are the same. Seven-bit values must stay under 2^28, as higher
// bits are dropped.
Bytes Size(std::uint32_t v, bool sevenBit) {
  if (sevenBit) return {std::uint8_t((v >> 21) & 127), std::uint8_t((v >> 14) & 127), std::uint8_t((v >> 7) & 127), std::uint8_t(v & 127)};
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
// The size counts the body alone, not the ten header bytes. sevenBit is chosen apart from the tag
// version, so a seed can pair a version with the other size form.
Bytes Frame(const std::string& id, const Bytes& body, bool sevenBit = false, std::uint8_t f0 = 0, std::uint8_t f1 = 0) {
  return Cat({B(id), Size(static_cast<std::uint32_t>(body.size()), sevenBit), Bytes{f0, f1}, body});
}
// The tag size covers frames and padding but not the header, and is in seven-bit form whatever the
// version.
Bytes Tag(std::uint8_t version, std::uint8_t flags, const Bytes& frames, std::size_t padding) {
  Bytes body = frames;
  body.resize(body.size() + padding, 0);
  return Cat({B("ID3"), Bytes{version, 0, flags}, Size(static_cast<std::uint32_t>(body.size()), true), body});
}

// The header has six bytes here: a three-letter id, a size of three plain bytes and no flags. A
// body must stay below 2^24 bytes.
Bytes Frame22(const std::string& id, const Bytes& body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  return Cat({B(id), Bytes{std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)}, body});
}
Bytes Deflate(const Bytes& data) {
  // compressBound gives room for the worst case; compress then sets n to the length really
  // written, and the buffer is cut to it.
  uLongf n = compressBound(data.size());
  Bytes out(n);
  if (compress(out.data(), &n, data.data(), data.size()) != Z_OK) std::abort();
  out.resize(n);
  return out;
}

// Files are numbered in the order of the Put calls, so a call added in the middle renames the
// seeds after it.
int counter = 0;
// The selector becomes input byte 0, which the target takes modulo 4: 0 text, 1 web, 2 comment, 3
// the whole tag.
void Put(const std::string& dir, std::uint8_t selector, const Bytes& bytes) {
  Bytes input{selector};
  input.insert(input.end(), bytes.begin(), bytes.end());
  std::ofstream(dir + "/seed" + std::to_string(counter++), std::ios::binary)
      .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // Encoding byte 1, a little-endian byte order mark, two characters and a two-byte terminator.
  const Bytes utf16 = {1, 0xFF, 0xFE, 'T', 0, 0xE4, 0, 0, 0};
  const Bytes comment = Cat({Bytes{0}, B("eng"), B("desc"), Bytes{0}, B("note")});
  const Bytes web = Cat({Bytes{0}, B("home"), Bytes{0}, B("http://example.org")});

  Put(dir, 0, Cat({Bytes{0}, B("Hi"), Bytes{0}}));
  Put(dir, 0, utf16);
  Put(dir, 0, Cat({Bytes{3}, B("K\xC3\xB6ln")}));
  // Encoding 2 is big-endian UTF-16 without a byte order mark.
  Put(dir, 0, Bytes{2, 0x04, 0x1C, 0, 'a'});
  Put(dir, 1, web);
  // Only the description is UTF-16; the link behind its two-byte terminator stays one byte a
  // character.
  Put(dir, 1, Cat({Bytes{1, 0xFF, 0xFE, 'h', 0, 0, 0}, B("http://x")}));
  Put(dir, 2, comment);
  // The description is empty: its terminator comes at once, and the byte order mark belongs to the
  // text.
  Put(dir, 2, Cat({Bytes{1}, B("deu"), Bytes{0, 0, 0xFF, 0xFE, 'x', 0}}));

  // Tags written by the library itself.
  clsFrames frames;
  for (const char* id : {"TIT2", "TPE1", "TALB"}) {
    auto f = std::make_unique<clsText_Frame>();
    f->FrameID(id);
    // The Cyrillic letter lies outside Latin-1, so this text needs a Unicode encoding to survive.
    f->Data(std::string(id) + " Grüße Ж");
    frames.Add(std::move(f));
  }
  auto c = std::make_unique<clsComment_Frame>();
  c->FrameID("COMM");
  c->Data("comment");
  frames.Add(std::move(c));
  auto w = std::make_unique<clsWeb_Frame>();
  w->FrameID("WXXX");
  w->Data("http://example.org");
  frames.Add(std::move(w));
  Put(dir, 3, RenderTag(frames, "seed"));

  const Bytes v3frames = Cat({Frame("TIT2", Cat({Bytes{0}, B(std::string(200, 't'))})), Frame("COMM", comment),
                              Frame("APIC", Cat({Bytes{0}, B("image/png"), Bytes{0, 3, 0}, Bytes(50, 0x89)})),
                              Frame("TXXX", utf16, false, 0x40, 0), Frame("TPE1", utf16)});
  Put(dir, 3, Tag(3, 0, v3frames, 64));
  // Version 3 with seven-bit frame sizes: the 151 bytes of the first body are stored as 0, 0, 1,
  // 23, which would be 279 if read as a plain number.
  Put(dir, 3, Tag(3, 0, Cat({Frame("TALB", Cat({Bytes{0}, B(std::string(150, 'a'))}), true), Frame("WXXX", web, true)}), 0));
  // The extended header's size of 6 leaves out its own four bytes in v2.3, so ten bytes come
  // before the first frame; the v2.4 seed further down counts them in and has six.
  Put(dir, 3, Tag(3, 0x40, Cat({Bytes{0, 0, 0, 6, 0, 0, 0, 0, 0, 0}, Frame("TIT2", utf16)}), 10));
  // Flag 0x80 stands for unsynchronisation, where a zero is put in after 0xFF and has to be
  // dropped on reading.
  Put(dir, 3, Tag(3, 0x80, Cat({Frame("TIT2", Bytes{0, 'a', 0xFF, 0x00, 'b'})}), 0));
  // The frame is marked as compressed, yet its two bytes cannot even hold the inflated size.
  Put(dir, 3, Tag(3, 0, Frame("TIT2", Bytes{0, 'a'}, false, 0, 0x80), 0));
  // The length 3 in front of TPE1 counts its data after the stuffed zero is dropped. TALB has a
  // group byte, a length of 9 and then nine bytes that are no zlib stream.
  const Bytes v4frames = Cat({Frame("TIT2", Cat({Bytes{3}, B("Caf\xC3\xA9")}), true),
                              Frame("TDRC", Cat({Bytes{0}, B("2004-05-06")}), true),
                              Frame("TPE1", Cat({Bytes{0, 0, 0, 3}, Bytes{0, 0xFF, 0x00, 'x'}}), true, 0x20, 0x03),
                              Frame("TALB", Cat({Bytes{7, 0, 0, 0, 9}, Bytes(9, 0x78)}), true, 0, 0x49),
                              Frame("APIC", Cat({Bytes{3}, B("image/jpeg"), Bytes{0, 3}, B("d\xC3\xA9"), Bytes{0, 1, 2}}), true)});
  Put(dir, 3, Tag(4, 0x10, v4frames, 30));
  Put(dir, 3, Tag(4, 0x40, Cat({Bytes{0, 0, 0, 6, 1, 0}, Frame("TIT2", Bytes{0, 'z'}, true)}), 0));
  // The header claims the largest size four seven-bit bytes can express, while a single small
  // frame follows.
  Put(dir, 3, Cat({B("ID3"), Bytes{3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, Frame("TIT2", Bytes{0, 'x'})}));
  Put(dir, 3, Cat({B("ID3"), Bytes{2, 0, 0, 0, 0, 0, 10}, B("TT2"), Bytes{0, 0, 4, 0, 'a', 'b', 'c'}}));
  // ID3v2.2: three-letter ids, a picture with its image format, an id without a v2.3 form.
  const Bytes v22frames = Cat({Frame22("TT2", utf16), Frame22("COM", comment), Frame22("TCO", Cat({Bytes{0}, B("(17)")})),
                               Frame22("PIC", Cat({Bytes{0}, B("PNG"), Bytes{3}, B("d"), Bytes{0}, Bytes(40, 0x89)})),
                               Frame22("XYZ", Bytes{0, 'q'})});
  Put(dir, 3, Tag(2, 0, v22frames, 20));
  Put(dir, 3, Tag(2, 0x80, Frame22("TT2", Bytes{0, 'a', 0xFF, 0x00, 'b'}), 0));
  // A picture of 65536 bytes: its size read the v2.4 way (16384) lands on an album frame
  // inside it that runs to the picture's end, so that reading walks the tag cleanly too.
  Bytes picture = Cat({Bytes{0}, B("image/jpeg"), Bytes{0, 3, 0}, Bytes(65536 - 14, 0xD8)});
  const Bytes decoy = Frame("TALB", Cat({Bytes{0}, B("x")}), true);
  // Only the ten header bytes are laid over the picture; the decoy's body is whatever picture data
  // follows.
  std::copy(decoy.begin(), decoy.begin() + 10, picture.begin() + 16384);
  // What is left behind the decoy's header is 49142 bytes, so its end meets the end of the
  // picture, where TPE1 starts.
  const Bytes decoySize = Size(65536 - 16384 - 10, true);
  std::copy(decoySize.begin(), decoySize.end(), picture.begin() + 16384 + 4);
  Put(dir, 3, Tag(3, 0, Cat({Frame("TIT2", Bytes{0, 'v'}), Frame("APIC", picture), Frame("TPE1", Bytes{0, 'h'})}), 0));
  Put(dir, 3, Tag(2, 0, Cat({Frame22("PIC", Cat({Bytes{0}, B("JPG"), Bytes{3, 0}, Bytes(30000, 0xE0)})),
                             Frame22("GEO", Cat({Bytes{0}, B("a/b"), Bytes{0, 'f', 0, 'd', 0}, Bytes(20000, 7)})),
                             Frame22("TT2", Bytes{0, 'z'})}),
                  100));
  // Compressed frames: v2.3 with the inflated size in front, v2.4 with its data length indicator.
  const Bytes title = Cat({Bytes{0}, B(std::string(60, 'p'))});
  const Bytes inflated = Size(static_cast<std::uint32_t>(title.size()), false);
  Put(dir, 3, Tag(3, 0, Cat({Frame("TIT2", Cat({inflated, Deflate(title)}), false, 0, 0x80),
                             Frame("COMM", Cat({Size(static_cast<std::uint32_t>(comment.size()), false), Deflate(comment)}),
                                   false, 0, 0x80)}),
                  10));
  // Here the length in front is in seven-bit form, and the flags 0x09 announce both the
  // compression and that length.
  Put(dir, 3, Tag(4, 0, Frame("TIT2", Cat({Size(static_cast<std::uint32_t>(title.size()), true), Deflate(title)}), true, 0, 0x09),
                  0));
  return 0;
}

// Tags of other software read, ours read by a reader that follows the
// ID3v2.3 standard (written here independently of the library), audio intact.
#include <map>

#include "ID3v2.h"
#include "support.h"

using namespace brantag::core;
using namespace support;

namespace {

// ---- an independent, strict ID3v2.3 reader -----------------------------------

std::string Utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xF0 | (cp >> 18));
    s += char(0x80 | ((cp >> 12) & 0x3F));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

// Text of encoding 0 or 1, terminators dropped.
std::string DecodeText(std::uint8_t enc, const Bytes& b, std::size_t from) {
  std::string out;
  if (enc == 0) {
    for (std::size_t i = from; i < b.size(); ++i)
      if (b[i]) out += Utf8(b[i]);
    return out;
  }
  REQUIRE(enc == 1);
  bool le = true;
  for (std::size_t i = from; i + 1 < b.size(); i += 2) {
    const unsigned u = le ? (b[i] | (b[i + 1] << 8)) : ((b[i] << 8) | b[i + 1]);
    if (u == 0xFEFF) continue;
    if (u == 0xFFFE) {
      le = !le;
      continue;
    }
    if (u == 0) continue;
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < b.size()) {
      const unsigned lo = le ? (b[i + 2] | (b[i + 3] << 8)) : ((b[i + 2] << 8) | b[i + 3]);
      out += Utf8(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
      i += 2;
      continue;
    }
    out += Utf8(u);
  }
  return out;
}

struct StandardTag {
  std::vector<std::pair<std::string, Bytes>> frames;
  std::size_t end = 0;  // first byte after the tag
  const Bytes* Find(const std::string& id) const {
    for (const auto& f : frames)
      if (f.first == id) return &f.second;
    return nullptr;
  }
  std::string Text(const std::string& id) const {
    const Bytes* b = Find(id);
    return b && !b->empty() ? DecodeText((*b)[0], *b, 1) : std::string("<none>");
  }
};

// Header size sync-safe, frame sizes plain 32-bit big-endian; every frame
// must end inside the tag, and after the last one only zero padding may follow.
StandardTag ReadStandard(const Bytes& f) {
  StandardTag t;
  REQUIRE(f.size() >= 10 && f[0] == 'I' && f[1] == 'D' && f[2] == '3' && f[3] == 3);
  for (int i = 6; i < 10; ++i) REQUIRE(f[static_cast<std::size_t>(i)] < 0x80);
  const std::size_t size = (std::size_t(f[6]) << 21) | (std::size_t(f[7]) << 14) | (std::size_t(f[8]) << 7) | f[9];
  t.end = 10 + size;
  REQUIRE(t.end <= f.size());
  std::size_t p = 10;
  while (p + 10 <= t.end && f[p] != 0) {
    const std::string id(f.begin() + long(p), f.begin() + long(p) + 4);
    for (char c : id) REQUIRE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    const std::size_t n = (std::size_t(f[p + 4]) << 24) | (std::size_t(f[p + 5]) << 16) | (std::size_t(f[p + 6]) << 8) |
                          f[p + 7];
    REQUIRE(n > 0 && p + 10 + n <= t.end);
    t.frames.emplace_back(id, Bytes(f.begin() + long(p) + 10, f.begin() + long(p + 10 + n)));
    p += 10 + n;
  }
  for (; p < t.end; ++p) REQUIRE(f[p] == 0);
  return t;
}

// ---- fixtures made with sox and lame ---------------------------------------------

struct Fixtures {
  TempDir dir;
  std::string wav, png;
  Fixtures() {
    wav = dir / "tone.wav";
    REQUIRE(Run({"sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "1", "sine", "440"}) == 0);
    png = dir / "cover.png";
    Bytes image = B("\x89PNG\r\n\x1A\n");
    for (int i = 0; i < 600; ++i) image.push_back(static_cast<std::uint8_t>(i * 13 + 1));
    image[100] = 0xFF;
    image[101] = 0x00;
    WriteFile(png, image);
  }
  std::string Encode(const std::string& name, const std::vector<std::string>& tagArgs) {
    const std::string mp3 = dir / name;
    std::vector<std::string> args{"env", "LC_ALL=C.UTF-8", "lame", "--quiet", "-b", "128"};
    args.insert(args.end(), tagArgs.begin(), tagArgs.end());
    args.push_back(wav);
    args.push_back(mp3);
    REQUIRE(Run(args) == 0);
    return mp3;
  }
  Bytes Decode(const std::string& mp3) {
    const std::string out = mp3 + ".decoded.wav";
    REQUIRE(Run({"lame", "--quiet", "--decode", mp3, out}) == 0);
    return ReadFile(out);
  }
};

Fixtures& Fix() {
  static Fixtures f;
  return f;
}

}  // namespace

TEST(tools_present) {
  REQUIRE(HaveProgram("lame"));
  REQUIRE(HaveProgram("sox"));
}

TEST(lame_utf16_tags_read) {
  const std::string mp3 = Fix().Encode("utf16.mp3", {"--add-id3v2", "--tt", "Tïtle", "--ta", "Мумий Тролль", "--tl",
                                                     "Альбом", "--ty", "2001", "--tc", "ein Kommentar", "--tn", "5",
                                                     "--tg", "Rock"});
  const StandardTag standard = ReadStandard(ReadFile(mp3));
  REQUIRE(standard.Find("TPE1"));
  CHECK_EQ((*standard.Find("TPE1"))[0], 1);  // the fixture really is UTF-16
  clsID3v2 tag;
  tag.ReadTag(mp3);
  CHECK(tag.HasTag());
  CHECK_EQ(tag.GetFrameValue(2), std::string("Tïtle"));
  CHECK_EQ(tag.GetFrameValue(3), std::string("Мумий Тролль"));
  CHECK_EQ(tag.GetFrameValue(4), std::string("Альбом"));
  CHECK_EQ(tag.GetFrameValue(5), std::string("2001"));
  CHECK_EQ(tag.GetFrameValue(7), std::string("ein Kommentar"));
  CHECK_EQ(tag.GetFrameValue(1), std::string("5"));
  CHECK_EQ(tag.GetFrameValue(6), std::string("Rock"));
}

TEST(lame_latin1_tags_read) {
  const std::string mp3 =
      Fix().Encode("latin1.mp3", {"--add-id3v2", "--tt", "Schöne Grüße", "--ta", "Die Ärzte", "--ty", "1998"});
  clsID3v2 tag;
  tag.ReadTag(mp3);
  CHECK(tag.HasTag());
  CHECK_EQ(tag.GetFrameValue(2), std::string("Schöne Grüße"));
  CHECK_EQ(tag.GetFrameValue(3), std::string("Die Ärzte"));
  CHECK_EQ(tag.GetFrameValue(5), std::string("1998"));
}

TEST(picture_kept_after_set_and_write) {
  const std::string mp3 =
      Fix().Encode("cover.mp3", {"--add-id3v2", "--tt", "Mit Bild", "--ta", "Someone", "--ti", Fix().png});
  const Bytes before = ReadFile(mp3);
  const StandardTag old = ReadStandard(before);
  const Bytes* oldPicture = old.Find("APIC");
  REQUIRE(oldPicture);
  REQUIRE(oldPicture->size() > 600);
  const Bytes audio(before.begin() + long(old.end), before.end());
  const Bytes pcm = Fix().Decode(mp3);

  clsID3v2 tag;
  tag.ReadTag(mp3);
  tag.SetFrameValue(2, "Neuer Titel");
  tag.SetFrameValue(4, "Neues Album");
  tag.WriteTag(mp3);

  const Bytes after = ReadFile(mp3);
  const StandardTag now = ReadStandard(after);
  REQUIRE(now.Find("APIC"));
  CHECK(*now.Find("APIC") == *oldPicture);
  for (const auto& f : old.frames)
    if (f.first != "TIT2") CHECK(now.Find(f.first) && *now.Find(f.first) == f.second);
  CHECK_EQ(now.Text("TIT2"), std::string("Neuer Titel"));
  CHECK_EQ(now.Text("TALB"), std::string("Neues Album"));
  CHECK_EQ(now.Text("TPE1"), std::string("Someone"));
  CHECK(Bytes(after.begin() + long(now.end), after.end()) == audio);
  CHECK(Fix().Decode(mp3) == pcm);
}

TEST(large_frames_read_by_standard_reader) {
  const std::string mp3 = Fix().Encode("plain.mp3", {"--id3v2-only", "--tt", "x"});
  const Bytes pcm = Fix().Decode(mp3);
  std::string longTitle;
  for (int i = 0; i < 40; ++i) longTitle += "Grüße ";  // 240 characters
  std::string longComment;
  for (int i = 0; i < 100; ++i) longComment += "Комментарий ";
  clsID3v2 tag;
  tag.ReadTag(mp3);
  tag.SetFrameValue(2, longTitle);
  tag.SetFrameValue(3, "Künstler");
  tag.SetFrameValue(7, longComment);
  tag.SetFrameValue(11, "http://example.org/" + std::string(200, 'p'));
  tag.WriteTag(mp3);

  const StandardTag standard = ReadStandard(ReadFile(mp3));
  CHECK_EQ(standard.Text("TIT2"), longTitle);
  CHECK_EQ(standard.Text("TPE1"), std::string("Künstler"));
  const Bytes* comm = standard.Find("COMM");
  REQUIRE(comm);
  CHECK_EQ((*comm)[0], 1);
  CHECK(comm->size() > 2000);
  // encoding, language, description (BOM and terminator), then the text
  CHECK_EQ(DecodeText(1, *comm, 4 + 4), longComment);
  const Bytes* wxxx = standard.Find("WXXX");
  REQUIRE(wxxx);
  CHECK_EQ(DecodeText(0, *wxxx, 2), "http://example.org/" + std::string(200, 'p'));
  CHECK(Fix().Decode(mp3) == pcm);

  clsID3v2 back;
  back.ReadTag(mp3);
  CHECK_EQ(back.GetFrameValue(2), longTitle);
  CHECK_EQ(back.GetFrameValue(7), longComment);
}

TEST(remove_tag_leaves_playable_audio) {
  const std::string mp3 = Fix().Encode("remove.mp3", {"--add-id3v2", "--tt", "weg"});
  const Bytes pcm = Fix().Decode(mp3);
  clsID3v2 tag;
  tag.RemoveTag(mp3);
  const Bytes after = ReadFile(mp3);
  CHECK(after.size() > 4 && after[0] == 0xFF && (after[1] & 0xE0) == 0xE0);
  CHECK(Fix().Decode(mp3) == pcm);
}

TEST_MAIN

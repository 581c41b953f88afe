// Tags of other software read, ours read by a reader that follows the
// ID3v2.3 standard (written here independently of the library), audio intact.
#include <map>

#include "ID3v2.h"
#include "standard_reader.h"
#include "support.h"

using namespace brantag::core;
using namespace support;
using namespace standard;

namespace {

// ---- fixtures made with sox and lame ---------------------------------------------

struct Fixtures {
  // Declared before the paths, so the directory exists when the constructor body builds names in
  // it, and it is destroyed after them.
  TempDir dir;
  std::string wav, png;
  Fixtures() {
    wav = dir / "tone.wav";
    // One second of a 440 Hz sine in stereo; sox needs no input file because -n stands for a null
    // one.
    REQUIRE(Run({"sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "1", "sine", "440"}) == 0);
    png = dir / "cover.png";
    // Only the eight signature bytes are genuine PNG. The 600 that follow are a pattern, so the
    // file is 608 bytes long and serves for byte comparison, not for display.
    Bytes image = B("\x89PNG\r\n\x1A\n");
    for (int i = 0; i < 600; ++i) image.push_back(static_cast<std::uint8_t>(i * 13 + 1));
    // FF 00 is the pair that ID3v2 unsynchronisation produces, so a reader or writer that wrongly
    // undoes or applies it would alter the picture and fail the comparisons.
    image[100] = 0xFF;
    image[101] = 0x00;
    WriteFile(png, image);
  }
  // Tag options go before the input and output paths. The result lies in the shared directory, so
  // a name used twice would overwrite the earlier file; each test therefore picks its own. An
  // empty option list gives an MP3 to which a test can add its own tag.
  std::string Encode(const std::string& name, const std::vector<std::string>& tagArgs) {
    const std::string mp3 = dir / name;
    // The UTF-8 locale lets lame interpret the non-ASCII tag arguments as the characters written
    // in this source.
    std::vector<std::string> args{"env", "LC_ALL=C.UTF-8", "lame", "--quiet", "-b", "128"};
    args.insert(args.end(), tagArgs.begin(), tagArgs.end());
    args.push_back(wav);
    args.push_back(mp3);
    REQUIRE(Run(args) == 0);
    return mp3;
  }
  // The WAV path depends only on the MP3 path, so a second call overwrites the first output.
  // Comparing before and after still works because the bytes are returned in memory.
  Bytes Decode(const std::string& mp3) {
    const std::string out = mp3 + ".decoded.wav";
    REQUIRE(Run({"lame", "--quiet", "--decode", mp3, out}) == 0);
    return ReadFile(out);
  }
};

// Built on the first call and shared by the tests after that, so sox runs once and the directory
// lasts until the program ends.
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
  // GetFrameValue takes a field number: 1 is the track, 2 the title, 3 the artist, 4 the album, 5
  // the year, 6 the genre and 7 the comment. Text is compared as UTF-8, whatever encoding the
  // frame uses.
  CHECK_EQ(tag.GetFrameValue(2), std::string("Tïtle"));
  CHECK_EQ(tag.GetFrameValue(3), std::string("Мумий Тролль"));
  CHECK_EQ(tag.GetFrameValue(4), std::string("Альбом"));
  CHECK_EQ(tag.GetFrameValue(5), std::string("2001"));
  CHECK_EQ(tag.GetFrameValue(7), std::string("ein Kommentar"));
  CHECK_EQ(tag.GetFrameValue(1), std::string("5"));
  CHECK_EQ(tag.GetFrameValue(6), std::string("Rock"));
}

TEST(lame_latin1_tags_read) {
  // These umlauts and the sharp s all fit Latin-1, unlike the Cyrillic text above, yet the values
  // must come back as the same UTF-8 strings that were passed in.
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
  // Points into `old`, which must therefore stay alive and unchanged until the comparison after
  // the write.
  const Bytes* oldPicture = old.Find("APIC");
  REQUIRE(oldPicture);
  REQUIRE(oldPicture->size() > 600);
  // `old.end` is the offset where the tag stops, so this copy holds everything behind it, to be
  // compared byte for byte later.
  const Bytes audio(before.begin() + long(old.end), before.end());
  // Decoded now because WriteTag changes the same file in place.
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
  // The title is the only old frame allowed to differ. The album needs no exception: lame was
  // given none, so it is not in `old`.
  for (const auto& f : old.frames)
    if (f.first != "TIT2") CHECK(now.Find(f.first) && *now.Find(f.first) == f.second);
  CHECK_EQ(now.Text("TIT2"), std::string("Neuer Titel"));
  CHECK_EQ(now.Text("TALB"), std::string("Neues Album"));
  CHECK_EQ(now.Text("TPE1"), std::string("Someone"));
  // The new tag may have another length, so the audio is cut at the new tag's own end, not at the
  // old offset.
  CHECK(Bytes(after.begin() + long(now.end), after.end()) == audio);
  CHECK(Fix().Decode(mp3) == pcm);
}

TEST(large_frames_read_by_standard_reader) {
  // From 128 upwards a size is written differently in plain and in seven-bit form, so only frames
  // this large show whether the right one was used for v2.3.
  const std::string mp3 = Fix().Encode("plain.mp3", {"--id3v2-only", "--tt", "x"});
  const Bytes pcm = Fix().Decode(mp3);
  std::string longTitle;
  for (int i = 0; i < 40; ++i) longTitle += "Grüße ";  // 240 characters
  std::string longComment;
  // Twelve characters a hundred times make 1200, or 2400 bytes in UTF-16, which is why the frame
  // must exceed 2000 bytes below.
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
  // Cyrillic does not fit Latin-1, so the v2.3 frame has to use encoding 1, UTF-16 with a byte
  // order mark.
  CHECK_EQ((*comm)[0], 1);
  CHECK(comm->size() > 2000);
  // encoding, language, description (BOM and terminator), then the text
  CHECK_EQ(DecodeText(1, *comm, 4 + 4), longComment);
  const Bytes* wxxx = standard.Find("WXXX");
  REQUIRE(wxxx);
  // Offset 2 skips the encoding byte and the terminator of an empty description. The URL itself is
  // Latin-1 in the standard, hence encoding 0.
  CHECK_EQ(DecodeText(0, *wxxx, 2), "http://example.org/" + std::string(200, 'p'));
  CHECK(Fix().Decode(mp3) == pcm);

  // A fresh object, so the values must come from the file and not from what was set above.
  clsID3v2 back;
  back.ReadTag(mp3);
  CHECK_EQ(back.GetFrameValue(2), longTitle);
  CHECK_EQ(back.GetFrameValue(7), longComment);
}

// A v2.4 tag that mutagen wrote, with several values, dates and people
// lists, is read and written back as v2.3 the way mutagen itself converts
// one: mutagen then finds v2.3 frames only, each value one string.
TEST(mutagen_v24_tag_converted_to_v23) {
  // Debian's python3-mutagen belongs to the system's interpreter.
  const std::string python = "/usr/bin/python3";
  REQUIRE(Run({python, "-c", "import mutagen"}) == 0);
  const std::string mp3 = Fix().Encode("mutagen.mp3", {});
  const std::string writer = Fix().dir / "write.py", reader = Fix().dir / "read.py", out = Fix().dir / "frames.txt";
  // Encoding 3 is UTF-8, which exists only in v2.4, and 1 is UTF-16, so the conversion has to deal
  // with both.
  WriteFile(writer, B(R"PY(import sys
from mutagen.id3 import ID3, TIT2, TPE1, TCON, TDRC, TDOR, TIPL, TMCL, TALB
t = ID3()
t.add(TIT2(encoding=3, text=["Straße"]))
t.add(TPE1(encoding=3, text=["Künstler Eins", "Артист Два"]))
t.add(TALB(encoding=1, text=["Album"]))
t.add(TCON(encoding=3, text=["Rock", "Krautrock"]))
t.add(TDRC(encoding=3, text=["2004-05-06T07:08"]))
t.add(TDOR(encoding=3, text=["1999"]))
t.add(TIPL(encoding=3, people=[["producer", "P. Eins"]]))
t.add(TMCL(encoding=3, people=[["guitar", "G. Drei"]]))
t.save(sys.argv[1], v2_version=4)
)PY"));
  // translate=False stops mutagen from upgrading the frames to their v2.4 forms on loading, which
  // would hide what was written. Sorting frames and people makes the listing independent of their
  // order in the tag.
  WriteFile(reader, B(R"PY(import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
with open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write("version %d.%d\n" % t.version[:2])
    for f in sorted(t.values(), key=lambda f: f.FrameID):
        if hasattr(f, "people"):
            out.write(f.FrameID + "=" + "|".join(a + ":" + b for a, b in sorted(f.people)) + "\n")
        else:
            out.write(f.FrameID + "=" + "|".join(str(x) for x in f.text) + "\n")
)PY"));
  REQUIRE(Run({"env", "LC_ALL=C.UTF-8", python, writer, mp3}) == 0);
  const Bytes before = ReadFile(mp3);
  // Byte 3 of the header, right after "ID3", is the major version; without a 4 here there would be
  // no conversion to test.
  REQUIRE(before.size() > 10 && before[3] == 4);

  clsID3v2 tag;
  tag.ReadTag(mp3);
  CHECK_EQ(tag.GetFrameValue(2), std::string("Straße"));
  CHECK_EQ(tag.GetFrameValue(3), std::string("Künstler Eins/Артист Два"));
  CHECK_EQ(tag.GetFrameValue(4), std::string("Album"));
  CHECK_EQ(tag.GetFrameValue(6), std::string("Rock/Krautrock"));
  CHECK_EQ(tag.GetFrameValue(5), std::string("2004"));
  const Bytes pcm = Fix().Decode(mp3);
  tag.WriteTag(mp3);

  REQUIRE(Run({"env", "LC_ALL=C.UTF-8", python, reader, mp3, out}) == 0);
  const Bytes listed = ReadFile(out);
  // The timestamp 2004-05-06T07:08 becomes three frames: TYER 2004, TDAT 0605 with the day first,
  // and TIME 0708. The two people lists merge into one IPLS, and TDOR becomes TORY.
  CHECK_EQ(std::string(listed.begin(), listed.end()),
           std::string("version 2.3\n"
                       "IPLS=guitar:G. Drei|producer:P. Eins\n"
                       "TALB=Album\n"
                       "TCON=Rock/Krautrock\n"
                       "TDAT=0605\n"
                       "TIME=0708\n"
                       "TIT2=Straße\n"
                       "TORY=1999\n"
                       "TPE1=Künstler Eins/Артист Два\n"
                       "TYER=2004\n"));
  // Eight frames went in; the split date adds two and the merged people lists take one away, which
  // leaves nine.
  CHECK(ReadStandard(ReadFile(mp3)).frames.size() == 9);
  CHECK(Fix().Decode(mp3) == pcm);
}

namespace {

const std::string kPython = "/usr/bin/python3";  // Debian's python3-mutagen belongs to the system's interpreter

// Every frame as mutagen sees it, keyed by mutagen's frame key.
std::map<std::string, std::string> MutagenView(const std::string& mp3) {
  // Each call overwrites the same file, but the result is parsed into a map before returning, so
  // views taken before and after an edit are independent.
  const std::string out = Fix().dir / "view.txt";
  REQUIRE(Run({"env", "LC_ALL=C.UTF-8", kPython, MUTAGEN_VIEW_SCRIPT, mp3, out}) == 0);
  std::map<std::string, std::string> view;
  const Bytes text = ReadFile(out);
  std::string all(text.begin(), text.end());
  for (std::size_t p = 0; p < all.size();) {
    const std::size_t eol = all.find('\n', p), tab = all.find('\t', p);
    // A missing tab is caught too: find then gives npos, the largest value, which is not below
    // eol. Only the first tab splits the line, so a value may contain more.
    REQUIRE(eol != std::string::npos && tab < eol);
    view[all.substr(p, tab - p)] = all.substr(tab + 1, eol - tab - 1);
    p = eol + 1;
  }
  return view;
}

// Checks that `after` is `before` with only the frame `key` changed, to `value`.
void CheckOnlyChanged(std::map<std::string, std::string> before, const std::map<std::string, std::string>& after,
                      const std::string& key, const std::string& value) {
  // `before` is a copy, so the caller's map stays as it was. A key that was absent is added and
  // then expected in `after`.
  before[key] = value;
  // The loop below finds lost or altered frames but not additional ones; equal sizes rule those
  // out.
  CHECK_EQ(after.size(), before.size());
  for (const auto& [k, v] : before) {
    const auto it = after.find(k);
    if (it == after.end())
      check::Fail(__FILE__, __LINE__, "mutagen no longer finds " + k);
    else if (it->second != v)
      check::Fail(__FILE__, __LINE__, k + ": " + it->second + " instead of " + v);
  }
}

Bytes PngBytes() {
  Bytes png = ReadFile(Fix().png);
  REQUIRE(png.size() > 600);
  return png;
}

}  // namespace

// An ID3v2.2 tag as older rips carry it: mutagen reads the same values from it before
// and from our ID3v2.3 tag after an edit of the title, picture included.
TEST(v22_tag_converted_as_other_programs_read_it) {
  const std::string mp3 = Fix().Encode("v22.mp3", {});
  const Bytes audio = ReadFile(mp3);
  // v2.2 frames have three-letter names. The artist is "Kü" in little-endian UTF-16 with mark and
  // terminator. TXX passes a length of 9 because its text contains a NUL: six letters, the NUL and
  // two more. PIC holds encoding, a three-letter format, picture type 3, the description with its
  // NUL, then the image.
  const Bytes frames =
      Frame22("TT2", TextBody("Alter Titel")) + Frame22("TP1", Bytes{1, 0xFF, 0xFE, 'K', 0, 0xFC, 0, 0, 0}) +
      Frame22("TAL", TextBody("Album")) + Frame22("COM", Bytes{0} + B("eng") + Bytes{0} + B("Ein Kommentar")) +
      Frame22("TRK", TextBody("3/12")) + Frame22("TYE", TextBody("1999")) + Frame22("TCO", TextBody("(17)")) +
      Frame22("TCM", TextBody("Komponist")) + Frame22("TXX", Bytes{0} + B("Quelle\0CD", 9)) +
      Frame22("PIC", Bytes{0} + B("PNG") + Bytes{3} + B("Vorne") + Bytes{0} + PngBytes());
  // The size in the header counts the frames and the 64 bytes of zero padding, but not the ten
  // header bytes.
  WriteFile(mp3, B("ID3") + Bytes{2, 0, 0} + Size4(static_cast<std::uint32_t>(frames.size() + 64), SizeForm::SevenBit) +
                     frames + Bytes(64, 0) + audio);
  const auto before = MutagenView(mp3);
  // Shows that mutagen understood the handmade tag, since otherwise the comparison at the end
  // could match two nearly empty views.
  REQUIRE(before.count("APIC:Vorne") == 1);
  REQUIRE(before.count("TIT2") == 1);

  clsID3v2 tag;
  tag.ReadTag(mp3);
  CHECK_EQ(tag.GetFrameValue(2), std::string("Alter Titel"));
  tag.SetFrameValue(2, "Neuer Titel");
  tag.WriteTag(mp3);

  const Bytes after = ReadFile(mp3);
  const StandardTag now = ReadStandard(after);
  CHECK(Bytes(after.begin() + long(now.end), after.end()) == audio);
  CheckOnlyChanged(before, MutagenView(mp3), "TIT2", "TIT2=Neuer Titel");
}

// id3lib stores frames compressed; mutagen reads them. After an edit of the compressed
// title there is one title, the new one, and every other frame reads as before.
TEST(compressed_frames_read_and_replaced_as_other_programs_see_them) {
  const std::string mp3 = Fix().Encode("compressed.mp3", {});
  const Bytes audio = ReadFile(mp3);
  // A compressed v2.3 frame starts with the four-byte size of the unpacked body, followed by the
  // zlib data; 0x80 in the second flag byte marks it as compressed.
  auto packed = [](std::string_view id, const Bytes& body) {
    return Frame(id, Size4(static_cast<std::uint32_t>(body.size()), SizeForm::Plain) + Deflate(body), SizeForm::Plain,
                 0, 0x80);
  };
  const Bytes picture = Bytes{0} + B("image/png") + Bytes{0, 3} + B("Vorne") + Bytes{0} + PngBytes();
  const Bytes frames = packed("TIT2", TextBody("Gepackt")) + Frame("TPE1", TextBody("Artist")) +
                       packed("COMM", Bytes{0} + B("deu") + Bytes{0} + B("Kommentar")) + packed("APIC", picture) +
                       Frame("TALB", TextBody("Album"));
  WriteFile(mp3, Tag(3, frames, 100) + audio);
  const auto before = MutagenView(mp3);
  REQUIRE(before.count("TIT2") == 1);
  CHECK_EQ(before.at("TIT2"), std::string("TIT2=Gepackt"));

  clsID3v2 tag;
  tag.ReadTag(mp3);
  CHECK_EQ(tag.GetFrameValue(2), std::string("Gepackt"));
  CHECK_EQ(tag.GetFrameValue(7), std::string("Kommentar"));
  tag.SetFrameValue(2, "Neu");
  tag.WriteTag(mp3);

  const StandardTag now = ReadStandard(ReadFile(mp3));
  // Counted with the standard reader because MutagenView keeps one value per key, so a second
  // title with the same key would go unnoticed there.
  std::size_t titles = 0;
  for (const auto& f : now.frames) titles += f.first == "TIT2";
  CHECK_EQ(titles, 1u);
  CheckOnlyChanged(before, MutagenView(mp3), "TIT2", "TIT2=Neu");
}

// A v2.4 genre list with a number among its names: mutagen and eyeD3 read the right
// genres from the v2.3 tag written over it.
TEST(v24_genres_with_a_number_read_back_as_genres) {
  const std::string mp3 = Fix().Encode("genres.mp3", {});
  const std::string writer = Fix().dir / "genres.py", genre = Fix().dir / "genre_view.py", out = Fix().dir / "genre.txt";
  // 17 is the ID3v1 number of Rock, so the list names that genre twice, once as text and once as a
  // number.
  WriteFile(writer, B(R"PY(import sys
from mutagen.id3 import ID3, TIT2, TCON
t = ID3()
t.add(TIT2(encoding=3, text=["Titel"]))
t.add(TCON(encoding=3, text=["Rock", "17", "Krautrock"]))
t.save(sys.argv[1], v2_version=4)
)PY"));
  REQUIRE(Run({"env", "LC_ALL=C.UTF-8", kPython, writer, mp3}) == 0);
  const auto before = MutagenView(mp3);

  clsID3v2 tag;
  tag.ReadTag(mp3);
  // Nothing is set in between: writing alone must turn the v2.4 tag into v2.3.
  tag.WriteTag(mp3);
  REQUIRE(ReadFile(mp3)[3] == 3);
  // "Rock" and "17" are one genre, so three stored values are expected back as two, while the
  // title must stay as it was.
  CheckOnlyChanged(before, MutagenView(mp3), "TCON", "Rock|Krautrock");

  // Prints the second part of the version, then the genre's number and name, so "3 17 Rock" means
  // a v2.3 tag whose genre was recognised.
  WriteFile(genre, B(R"PY(import sys, logging
logging.disable(logging.CRITICAL)
import eyed3
f = eyed3.load(sys.argv[1])
with open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write("%d %s %s\n" % (f.tag.version[1], f.tag.genre.id, f.tag.genre.name))
)PY"));
  REQUIRE(Run({"env", "LC_ALL=C.UTF-8", kPython, genre, mp3, out}) == 0);
  const Bytes seen = ReadFile(out);
  CHECK_EQ(std::string(seen.begin(), seen.end()), std::string("3 17 Rock\n"));
}

TEST(remove_tag_leaves_playable_audio) {
  const std::string mp3 = Fix().Encode("remove.mp3", {"--add-id3v2", "--tt", "weg"});
  const Bytes pcm = Fix().Decode(mp3);
  clsID3v2 tag;
  // Called on a new object without ReadTag first, so removal must work from the file alone.
  tag.RemoveTag(mp3);
  const Bytes after = ReadFile(mp3);
  // Eleven set bits, FF and the top three of the next byte, are the MPEG frame sync, so the file
  // must begin directly with audio and no remains of the tag or its padding.
  CHECK(after.size() > 4 && after[0] == 0xFF && (after[1] & 0xE0) == 0xE0);
  CHECK(Fix().Decode(mp3) == pcm);
}

TEST_MAIN

// clsID3v2 on real files: reading, writing, removing, failures.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/file.h>

#include <csignal>
#include <filesystem>

#include "FileFunctions.h"
#include "ID3v2.h"
#include "TagHeader.h"
#include "frames/TextFrame.h"
#include "support.h"

using namespace brantag::core;
using namespace support;

namespace {

std::string Value(const clsID3v2& t, int id) { return t.GetFrameValue(id); }

// Frames of a file's tag, as an ID3v2.3 reader sees them: id -> body.
std::vector<std::pair<std::string, Bytes>> FramesOf(const Bytes& file) {
  // Walks the tag by hand instead of through the library, so a mistake shared by the library's
  // reader and writer can't hide. Bodies come back raw, with encoding byte and terminators; the
  // frame flags are dropped, so tests that care about flags index into the file bytes themselves.
  std::vector<std::pair<std::string, Bytes>> out;
  // Only major version 3 passes, which makes each call also a check that the library wrote
  // ID3v2.3.
  REQUIRE(file.size() >= 10 && file[0] == 'I' && file[3] == 3);
  // The tag size is sync-safe, seven bits to a byte: 00 00 02 01 is 2 * 128 + 1 = 257.
  const std::size_t size = (std::size_t(file[6]) << 21) | (std::size_t(file[7]) << 14) | (std::size_t(file[8]) << 7) | file[9];
  std::size_t p = 10;
  // Ends when less than a frame header is left or when the ID starts with a zero byte, which is
  // where padding begins.
  while (p + 10 <= 10 + size && file[p] != 0) {
    // Frame sizes in ID3v2.3 are plain 32-bit big-endian, unlike the tag size above. A body of 200
    // bytes written in the seven-bit form, 00 00 01 48, would be taken here as 328.
    const std::size_t n = (std::size_t(file[p + 4]) << 24) | (std::size_t(file[p + 5]) << 16) |
                          (std::size_t(file[p + 6]) << 8) | file[p + 7];
    // A body has to end inside the tag; without this the iterators below could run past the
    // vector.
    REQUIRE(p + 10 + n <= 10 + size);
    out.emplace_back(std::string(file.begin() + long(p), file.begin() + long(p) + 4),
                     Bytes(file.begin() + long(p) + 10, file.begin() + long(p + 10 + n)));
    p += 10 + n;
  }
  return out;
}

// Order and duplicates are kept, so comparing the result with a list also checks the sequence of
// the frames.
std::vector<std::string> IdsOf(const std::vector<std::pair<std::string, Bytes>>& frames) {
  std::vector<std::string> ids;
  for (const auto& f : frames) ids.push_back(f.first);
  return ids;
}

// Offset of the first byte behind the tag: the ten header bytes plus the sync-safe size, padding
// included. Expects a file that starts with a complete tag header, and takes no account of a
// footer.
std::size_t TagEnd(const Bytes& file) {
  return 10 + ((std::size_t(file[6]) << 21) | (std::size_t(file[7]) << 14) | (std::size_t(file[8]) << 7) | file[9]);
}

// An APIC body: encoding 0, MIME type, its terminator, picture type 3, description, its
// terminator, then 3000 image bytes, 3018 bytes in all.
const Bytes kPicture = [] {
  Bytes b = Bytes{0} + B("image/png") + Bytes{0, 3} + B("cover") + Bytes{0};
  for (int i = 0; i < 3000; ++i) b.push_back(static_cast<std::uint8_t>(i * 7));
  // The prefix takes 1 + 9 + 2 + 5 + 1 = 18 bytes, so indices 20 and 21 are the third and fourth
  // image bytes. FF 00 is the pair that undoing unsynchronisation would shorten to FF.
  b[20] = 0xFF;  // bytes a careless writer would mangle
  b[21] = 0x00;
  return b;
}();

}  // namespace

// The object first holds a tag with one frame, so the later checks prove that the failed read
// emptied it and not that it was empty from the start.
TEST(read_missing_file_raises_109_and_clears) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  WriteFile(file, Tag(3, Frame("TIT2", TextBody("Title"))) + Audio(100));
  clsID3v2 tag;
  tag.ReadTag(file);
  CHECK(tag.HasTag());
  CHECK_EQ(tag.Frames().Count(), 1);
  const std::string missing = dir / "missing.mp3";
  CHECK_RAISES(tag.ReadTag(missing), Err(109), "ID3v2::ReadTag", "The file, " + missing + ", was not found.");
  CHECK(!tag.HasTag());
  CHECK_EQ(tag.Frames().Count(), 0);
  // A folder is reported with the same number as a missing file.
  CHECK_RAISES(tag.ReadTag(dir.path()), Err(109), "ID3v2::ReadTag", "*");
}

// A tagged file is read before the plain one and again before the empty one; a flag left over from
// the read before would show up as true.
TEST(has_tag_cleared_at_each_read) {
  TempDir dir;
  WriteFile(dir / "tagged.mp3", Tag(3, Frame("TIT2", TextBody("T"))) + Audio(50));
  WriteFile(dir / "plain.mp3", Audio(50));
  WriteFile(dir / "empty.mp3", {});
  WriteFile(dir / "short.mp3", B("ID3\x03"));
  clsID3v2 tag;
  tag.ReadTag(dir / "tagged.mp3");
  CHECK(tag.HasTag());
  tag.ReadTag(dir / "plain.mp3");
  CHECK(!tag.HasTag());
  CHECK_EQ(tag.Frames().Count(), 0);
  tag.ReadTag(dir / "tagged.mp3");
  tag.ReadTag(dir / "empty.mp3");
  CHECK(!tag.HasTag());
  tag.ReadTag(dir / "short.mp3");  // a header cut short: a tag without frames
  CHECK(tag.HasTag());
  CHECK_EQ(tag.Frames().Count(), 0);
}

// The tag carries 300 zero bytes behind four frames, and the count must stay at four.
TEST(reads_frames_and_stops_at_padding) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  // The title ends in a terminator that must not become part of the value read.
  const Bytes frames = Frame("TIT2", TextBody(std::string("Word\0", 5))) + Frame("TPE1", TextBody("Artist")) +
                       Frame("COMM", Bytes{0} + B("eng") + Bytes{0} + B("A comment")) +
                       Frame("WXXX", Bytes{0} + Bytes{0} + B("http://example.org"));
  WriteFile(file, Tag(3, frames, 300) + Audio(100));
  clsID3v2 tag;
  tag.ReadTag(file);
  CHECK(tag.HasTag());
  CHECK_EQ(tag.Frames().Count(), 4);
  CHECK_EQ(Value(tag, 2), std::string("Word"));
  CHECK_EQ(Value(tag, 3), std::string("Artist"));
  CHECK_EQ(Value(tag, 7), std::string("A comment"));
  CHECK_EQ(Value(tag, 11), std::string("http://example.org"));
  // An ID the library knows but the tag lacks gives an empty string; an ID outside its range, as
  // in the next two checks, raises 108 on reading and on setting alike.
  CHECK_EQ(Value(tag, 4), std::string());
  CHECK_RAISES(Value(tag, 13), Err(108), "ID3v2::LookupFrameID", "An unknown frame ID (13)  was supplied.");
  CHECK_RAISES(tag.SetFrameValue(-1, "x"), Err(108), "ID3v2::LookupFrameID", "An unknown frame ID (-1)  was supplied.");
}

// The reader has to find out the size form by itself, since both occur in tags marked as version
// 3.
TEST(frame_sizes_plain_and_seven_bit) {
  TempDir dir;
  const std::string body(199, 'x');
  // 200 bytes: plain 00 00 00 C8, and 00 00 01 48 as older writers put it.
  for (SizeForm form : {SizeForm::Plain, SizeForm::SevenBit}) {
    const std::string file = dir / "a.mp3";
    // The tag holds 236 bytes: 210 for TALB, 16 for TIT2 and 10 of padding. Read plain, 00 00 01
    // 48 is 328 and leaves the tag, so only the seven-bit reading leads to the second frame. That
    // frame's size, 6, looks the same in both forms.
    WriteFile(file, Tag(3, Frame("TALB", TextBody(body), form) + Frame("TIT2", TextBody("after")), 10) + Audio(10));
    clsID3v2 tag;
    tag.ReadTag(file);
    CHECK_EQ(tag.Frames().Count(), 2);
    CHECK_EQ(Value(tag, 4), body);
    CHECK_EQ(Value(tag, 2), std::string("after"));
    // Item counts from 1, and FrameSize leaves out the ten header bytes: one encoding byte plus
    // 199 characters.
    CHECK_EQ(tag.Frames().Item(1).FrameSize(), 200);
  }
}

TEST(writes_and_reads_back) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  const Bytes audio = Audio(5000);
  WriteFile(file, audio);
  clsID3v2 tag;
  tag.ReadTag(file);
  CHECK(!tag.HasTag());
  // On a file without a tag each new ID appends a frame, so the order of these calls is the order
  // of the frames checked below.
  tag.SetFrameValue(2, "Über den Wolken");
  tag.SetFrameValue(3, "Reinhard Mey");
  tag.SetFrameValue(7, "Kommentar");
  tag.SetFrameValue(11, "http://example.org/");
  tag.SetFrameValue(1, "3/12");
  tag.SetFrameValue(12, "Мелодия");
  // An empty value still makes a frame; it is the seventh one counted below.
  tag.SetFrameValue(6, "");
  tag.WriteTag(file);
  CHECK(tag.HasTag());
  const Bytes written = ReadFile(file);
  CHECK_EQ(Bytes(written.begin() + long(TagEnd(written)), written.end()), audio);
  // The bytes behind the tag header are filled up to a multiple of 257.
  CHECK_EQ((TagEnd(written) - 10) % 257, 0u);
  const auto frames = FramesOf(written);
  REQUIRE(frames.size() == 7);
  CHECK_EQ(frames[0].first, std::string("TIT2"));
  // Ü fits ISO-8859-1 and goes out as the single byte DC under encoding 0. The literal is split
  // because "be" would otherwise be read as more hex digits of the escape.
  CHECK_EQ(frames[0].second, (Bytes{0} + B("\xDC" "ber den Wolken") + Bytes{0}));
  CHECK_EQ(frames[2].first, std::string("COMM"));
  // A new comment names a language (none chosen: "XXX"), not three zero bytes.
  CHECK_EQ(frames[2].second, (Bytes{0} + B("XXX") + Bytes{0} + B("Kommentar") + Bytes{0}));
  CHECK_EQ(frames[5].second[0], 1);  // Cyrillic goes out as UTF-16
  // The empty genre: an encoding byte and a terminator.
  CHECK_EQ(frames[6].second, (Bytes{0, 0}));

  // A fresh object, so the values can come from nothing but the file.
  clsID3v2 again;
  again.ReadTag(file);
  CHECK(again.HasTag());
  CHECK_EQ(Value(again, 2), std::string("Über den Wolken"));
  CHECK_EQ(Value(again, 3), std::string("Reinhard Mey"));
  CHECK_EQ(Value(again, 7), std::string("Kommentar"));
  CHECK_EQ(Value(again, 11), std::string("http://example.org/"));
  CHECK_EQ(Value(again, 1), std::string("3/12"));
  CHECK_EQ(Value(again, 12), std::string("Мелодия"));
  CHECK_EQ(Value(again, 6), std::string());
}

// Two frames with one ID both stay in the list; getting and setting by ID go to the first match,
// and the second is reached through Item.
TEST(set_frame_value_changes_the_first_frame_only) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  WriteFile(file, Tag(3, Frame("TIT2", TextBody("one")) + Frame("TIT2", TextBody("two"))) + Audio(10));
  clsID3v2 tag;
  tag.ReadTag(file);
  CHECK_EQ(tag.Frames().Count(), 2);
  CHECK_EQ(Value(tag, 2), std::string("one"));
  tag.SetFrameValue(2, "first");
  CHECK_EQ(Value(tag, 2), std::string("first"));
  CHECK_EQ(tag.Frames().Item(2).Data(), std::string("two"));
}

TEST(unknown_frames_kept_byte_for_byte) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  const Bytes audio = Audio(2000);
  // UTF-16 with two byte-order marks: description "k", a two-byte terminator, then the value "v".
  // Decoding and encoding it again could easily change these bytes, so an exact match shows they
  // were carried over.
  const Bytes txxx = Bytes{1, 0xFF, 0xFE, 'k', 0, 0, 0, 0xFF, 0xFE, 'v', 0};
  WriteFile(file, Tag(3, Frame("TIT2", TextBody("Old")) + Frame("APIC", kPicture, SizeForm::Plain, 0, 0) +
                             Frame("TXXX", txxx, SizeForm::Plain, 0x40, 0) + Frame("TPE1", TextBody("Artist")),
                      500) +
                      audio);
  clsID3v2 tag;
  tag.ReadTag(file);
  CHECK_EQ(tag.Frames().Count(), 4);
  // One edited frame among four: it is built anew, while the other three have to pass through the
  // write untouched.
  tag.SetFrameValue(2, "New");
  tag.WriteTag(file);
  const Bytes written = ReadFile(file);
  const auto frames = FramesOf(written);
  REQUIRE(frames.size() == 4);
  CHECK_EQ(frames[0].first, std::string("TIT2"));
  CHECK_EQ(frames[0].second, (Bytes{0} + B("New") + Bytes{0}));
  CHECK_EQ(frames[1].first, std::string("APIC"));
  CHECK(frames[1].second == kPicture);
  CHECK_EQ(frames[2].first, std::string("TXXX"));
  CHECK_EQ(frames[2].second, txxx);
  // Tag header 10, TIT2 header 10 and body 5, APIC header 10 and its body, then byte 8 of the TXXX
  // header, the first of its two flag bytes.
  CHECK_EQ(written[10 + 10 + 5 + 10 + kPicture.size() + 8], 0x40);  // the TXXX flags, as read
  // No terminator is added here, in contrast to the edited title: an unedited text frame goes out
  // with the bytes it came with.
  CHECK_EQ(frames[3].second, (Bytes{0} + B("Artist")));
  CHECK_EQ(Bytes(written.begin() + long(TagEnd(written)), written.end()), audio);
}

TEST(second_write_leaves_nothing_of_the_old_tag) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  const Bytes audio = Audio(3000);
  WriteFile(file, audio);
  clsID3v2 tag;
  // The long title needs 2012 bytes of frames; the short one that follows needs 17, which one
  // block of 257 holds.
  tag.SetFrameValue(2, std::string(2000, 'L'));
  tag.WriteTag(file);
  tag.SetFrameValue(2, "short");
  tag.WriteTag(file);
  const Bytes written = ReadFile(file);
  // The exact size shows that the second tag shrinks to what it needs and does not keep the room
  // of the first.
  CHECK_EQ(written.size(), 257u + 10u + audio.size());
  CHECK_EQ(Bytes(written.begin() + 267, written.end()), audio);
  // One entry in the folder means that no temporary file stayed behind.
  CHECK_EQ(ListDir(dir.path()).size(), 1u);
}

TEST(version_2_tag_read_and_written_as_version_3) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  const Bytes audio = Audio(700);
  Bytes png = B("\x89PNG\r\n\x1A\n");
  for (int i = 0; i < 400; ++i) png.push_back(static_cast<std::uint8_t>(i * 11));
  // ID3v2.2 frames have three-letter IDs and a shorter header. TP1 is "Kü" in UTF-16 with a
  // byte-order mark and terminator; XYZ is an ID without a counterpart, and CRM is the encrypted
  // meta frame.
  const Bytes frames = Frame22("TT2", TextBody("Titel")) + Frame22("TP1", Bytes{1, 0xFF, 0xFE, 'K', 0, 0xFC, 0, 0, 0}) +
                       Frame22("TAL", TextBody("Album")) + Frame22("COM", Bytes{0} + B("deu") + Bytes{0} + B("Notiz")) +
                       Frame22("TRK", TextBody("3/12")) + Frame22("TYE", TextBody("1999")) +
                       Frame22("TCO", TextBody("(17)")) + Frame22("XYZ", TextBody("unbekannt")) +
                       Frame22("PIC", Bytes{0} + B("PNG") + Bytes{3} + B("Vorne") + Bytes{0} + png) +
                       Frame22("CRM", B("owner\0", 6) + B("x"));
  // The header is put together by hand for version 2; its sync-safe size covers the frames and the
  // 30 bytes of padding.
  WriteFile(file, B("ID3") + Bytes{2, 0, 0} + Size4(static_cast<std::uint32_t>(frames.size() + 30), SizeForm::SevenBit) +
                      frames + Bytes(30, 0) + audio);

  clsID3v2 tag;
  tag.ReadTag(file);
  CHECK(tag.HasTag());
  CHECK_EQ(Value(tag, 2), std::string("Titel"));
  CHECK_EQ(Value(tag, 3), std::string("Kü"));
  CHECK_EQ(Value(tag, 4), std::string("Album"));
  CHECK_EQ(Value(tag, 7), std::string("Notiz"));
  CHECK_EQ(Value(tag, 1), std::string("3/12"));
  CHECK_EQ(Value(tag, 5), std::string("1999"));
  CHECK_EQ(Value(tag, 6), std::string("(17)"));
  tag.SetFrameValue(2, "Neu");
  tag.WriteTag(file);

  const Bytes written = ReadFile(file);
  CHECK_EQ(written[3], 3);
  CHECK_EQ(Bytes(written.begin() + long(TagEnd(written)), written.end()), audio);
  const auto out = FramesOf(written);
  const std::vector<std::string> ids = IdsOf(out);
  // The unknown frame and the encrypted meta frame have no v2.3 form.
  CHECK((ids == std::vector<std::string>{"TIT2", "TPE1", "TALB", "COMM", "TRCK", "TYER", "TCON", "APIC"}));
  REQUIRE(out.size() == 8);
  // The length 4 takes in the literal's closing zero, which stands for the terminator of an edited
  // text.
  CHECK_EQ(out[0].second, (Bytes{0} + B("Neu", 4)));
  // An unedited text body moves over as it is, terminator included; only the frame header changes
  // its form.
  CHECK_EQ(out[1].second, (Bytes{1, 0xFF, 0xFE, 'K', 0, 0xFC, 0, 0, 0}));
  CHECK_EQ(out[3].second, (Bytes{0} + B("deu") + Bytes{0} + B("Notiz")));
  // PIC names its format with three letters, APIC with a zero-terminated MIME type, so "PNG"
  // becomes "image/png" and a zero. Picture type, description and image bytes follow unchanged.
  CHECK_EQ(out[7].second, (Bytes{0} + B("image/png") + Bytes{0, 3} + B("Vorne") + Bytes{0} + png));
}

// One object reads tags of every size in turn (its read buffer reused or
// replaced between them) and writes each to a new file: every picture comes
// out as it was read, never with bytes of another file's tag.
TEST(pictures_written_as_read_whatever_was_read_before) {
  TempDir dir;
  const Bytes audio = Audio(900);
  // The seed gives each picture its own bytes, and i >> 9 changes the pattern every 512 bytes, so
  // data from another picture or from a wrong offset doesn't compare equal.
  auto picture = [](std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 13 + seed) ^ (i >> 9));
    return b;
  };
  auto apic = [](const Bytes& data) { return Bytes{0} + B("image/jpeg") + Bytes{0, 3} + B("Cover") + Bytes{0} + data; };
  // ID3v2.4 frame sizes are sync-safe, which matters here because the picture is far longer than
  // 127 bytes.
  auto frame4 = [](std::string_view id, const Bytes& body) {
    return B(id) + Size4(static_cast<std::uint32_t>(body.size()), SizeForm::SevenBit) + Bytes{0, 0} + body;
  };
  struct Case {
    const char* name;
    Bytes file;
    Bytes apic;  // the APIC body an ID3v2.3 tag gets; empty for none
  };
  const Bytes big = picture(100 * 1024, 1), huge = picture(700 * 1024, 2), v4 = picture(40 * 1024, 3),
              v2 = picture(30 * 1024, 4), small = picture(2000, 5);
  const Bytes frames22 = Frame22("TT2", TextBody("Fuenf")) + Frame22("PIC", Bytes{0} + B("JPG") + Bytes{3} + Bytes{0} + v2);
  // In the v2.4 description, Ã and ¼ take the UTF-8 bytes C3 83 C2 BC. In encoding 0 they are the
  // single bytes C3 BC, the same two bytes that ü has in the expected literal. The v2.2 picture
  // has an empty description, hence its bare 0, 3, 0 after the MIME type.
  std::vector<Case> cases = {
      {"v2.3, 100 KB", Tag(3, Frame("TIT2", TextBody("Eins")) + Frame("APIC", apic(big)), 300) + audio, apic(big)},
      {"no picture", Tag(3, Frame("TIT2", TextBody("Zwei")), 100) + audio, {}},
      {"v2.3, 700 KB", Tag(3, Frame("APIC", apic(huge)) + Frame("TIT2", TextBody("Drei")), 10) + audio, apic(huge)},
      // UTF-8 has no place in ID3v2.3: the description is written anew, the picture follows it.
      {"v2.4, UTF-8 description",
       Tag(4, frame4("TIT2", Bytes{3} + B("Vier")) +
                  frame4("APIC", Bytes{3} + B("image/png") + Bytes{0, 4} + B("HÃ¼lle") + Bytes{0} + v4)) +
           audio,
       Bytes{0} + B("image/png") + Bytes{0, 4} + B("Hülle") + Bytes{0} + v4},
      {"v2.2 PIC",
       B("ID3") + Bytes{2, 0, 0} + Size4(static_cast<std::uint32_t>(frames22.size()), SizeForm::SevenBit) + frames22 +
           audio,
       Bytes{0} + B("image/jpeg") + Bytes{0, 3, 0} + v2},
      {"v2.3, small", Tag(3, Frame("APIC", apic(small)) + Frame("TIT2", TextBody("Sechs"))) + audio, apic(small)},
  };
  // Declared outside the loop on purpose: a new object for each case would start with a new buffer
  // and test nothing about reuse.
  clsID3v2 tag;
  // Every order of sizes: growing, shrinking, past the kept size and back.
  for (const std::size_t i : {0, 1, 2, 0, 3, 4, 2, 5, 0, 3}) {
    const Case& c = cases[i];
    const std::string in = dir / "in.mp3", out = dir / "out.mp3";
    WriteFile(in, c.file);
    tag.ReadTag(in);
    WriteFile(in, audio);  // what was read is in memory now, not in the file
    // The target starts without a tag in each round, so an APIC found in it can't stem from an
    // earlier one.
    WriteFile(out, audio);
    tag.WriteTag(out);
    const auto frames = FramesOf(ReadFile(out));
    // Stays empty when the tag has no APIC, which is what the case without a picture expects; a
    // picture left over from the read before would fail there.
    Bytes written;
    for (const auto& f : frames)
      if (f.first == "APIC") written = f.second;
    // Reported by hand so that the message names the case.
    if (written != c.apic) check::Fail(__FILE__, __LINE__, std::string("picture of ") + c.name);
  }
}

TEST(unreadable_tag_is_never_replaced) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  const Bytes frames22 = Frame22("TT2", TextBody("abc"));
  // ID3v2.2 with its compression flag, and a version this library does not know.
  const Bytes compressed22 = B("ID3") + Bytes{2, 0, 0x40} + Size4(static_cast<std::uint32_t>(frames22.size()), SizeForm::SevenBit) + frames22;
  // The same frame under a major version of 5.
  const Bytes version5 = Tag(5, Frame("TIT2", TextBody("abc")));
  for (const Bytes& head : {compressed22, version5}) {
    const Bytes original = head + Audio(300);
    WriteFile(file, original);
    clsID3v2 tag;
    tag.ReadTag(file);
    // Reading raises nothing here, and HasTag gives the same answer as for a file without any tag.
    // The difference comes out at the write, which refuses instead of putting a new tag in front
    // of the old one.
    CHECK(!tag.HasTag());
    tag.SetFrameValue(2, "x");
    CHECK_RAISES(tag.WriteTag(file), Err(114), "clsID3v2::WriteTag",
                 "The file " + file + " holds an ID3v2 tag of a kind this library cannot read; it was left unchanged.");
    // The refusal must come before anything is changed, and no temporary file may remain.
    CHECK(ReadFile(file) == original);
    CHECK_EQ(ListDir(dir.path()).size(), 1u);
  }
}

TEST(compressed_frames_read_and_replaced) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  const Bytes audio = Audio(500);
  const Bytes title = TextBody("Gepackter Titel");
  const Bytes comment = Bytes{0} + B("eng") + Bytes{0} + B(std::string(300, 'c'));
  // ID3v2.3: flag 0x80 in the second byte, then the inflated size, then the zlib stream.
  auto packed = [](std::string_view id, const Bytes& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    // The frame size counts the four bytes of inflated size as well as the zlib stream.
    return Frame(id, Size4(n, SizeForm::Plain) + Deflate(body), SizeForm::Plain, 0, 0x80);
  };
  const Bytes packedPicture = packed("APIC", kPicture);
  const Bytes frames = packed("TIT2", title) + Frame("TPE1", TextBody("Artist")) + packed("COMM", comment) + packedPicture;
  WriteFile(file, Tag(3, frames, 20) + audio);

  clsID3v2 tag;
  tag.ReadTag(file);
  CHECK_EQ(Value(tag, 2), std::string("Gepackter Titel"));
  CHECK_EQ(Value(tag, 7), std::string(300, 'c'));
  // The title arrived compressed; its replacement goes out as plain text.
  tag.SetFrameValue(2, "Neu");
  tag.WriteTag(file);

  const Bytes written = ReadFile(file);
  CHECK_EQ(Bytes(written.begin() + long(TagEnd(written)), written.end()), audio);
  const auto out = FramesOf(written);
  const std::vector<std::string> ids = IdsOf(out);
  CHECK((ids == std::vector<std::string>{"TIT2", "TPE1", "COMM", "APIC"}));
  REQUIRE(out.size() == 4);
  CHECK_EQ(out[0].second, (Bytes{0} + B("Neu", 4)));
  // The comment was not edited, yet it comes out inflated, because the library reads this kind of
  // frame. Compare the picture below.
  CHECK_EQ(out[2].second, comment);
  // A frame the library does not read stays exactly as it was, compressed.
  CHECK_EQ(out[3].second, Bytes(packedPicture.begin() + 10, packedPicture.end()));

  // ID3v2.4: compression with its data length indicator.
  const Bytes body4 = Bytes{0, 0, 0, std::uint8_t(title.size())} + Deflate(title);
  // The flag byte 0x09 joins 0x08 for compression and 0x01 for the data length indicator. That
  // length is 16, one encoding byte and 15 characters, which is the same number in plain and
  // sync-safe form.
  Bytes tag4 = Tag(4, B("TIT2") + Size4(static_cast<std::uint32_t>(body4.size()), SizeForm::SevenBit) + Bytes{0, 0x09} + body4);
  WriteFile(file, tag4 + audio);
  tag.ReadTag(file);
  CHECK_EQ(Value(tag, 2), std::string("Gepackter Titel"));

  // A stream that does not inflate keeps its frame as it was; an edit replaces it, never adds a second one.
  Bytes broken = packed("TIT2", title);
  // The frame header takes 10 bytes and the inflated size 4, so the stream starts at 14. Indices
  // 20 and 21 lie inside it: sizes, flags and the two-byte zlib header stay intact and the damage
  // is met while inflating.
  broken[20] ^= 0x55;
  broken[21] ^= 0x55;
  WriteFile(file, Tag(3, broken + Frame("TPE1", TextBody("Artist"))) + audio);
  tag.ReadTag(file);
  // The value is empty, and the read raises no error for it.
  CHECK_EQ(Value(tag, 2), std::string());
  tag.SetFrameValue(2, "Neu");
  tag.WriteTag(file);
  const auto replaced = FramesOf(ReadFile(file));
  // Had the edit added a title beside the damaged one, there would be three frames.
  REQUIRE(replaced.size() == 2);
  CHECK_EQ(replaced[0].first, std::string("TIT2"));
  CHECK_EQ(replaced[0].second, (Bytes{0} + B("Neu", 4)));
}

TEST(version_4_tag_read_and_kept) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  const Bytes audio = Audio(1200);
  // f0 holds the status flags, f1 the format flags of an ID3v2.4 frame header.
  auto frame4 = [](std::string_view id, const Bytes& body, std::uint8_t f0 = 0, std::uint8_t f1 = 0) {
    return B(id) + Size4(static_cast<std::uint32_t>(body.size()), SizeForm::SevenBit) + Bytes{f0, f1} + body;
  };
  Bytes longText = Bytes{3} + B(std::string(150, 'y') + "\xC3\xA9");  // 153 bytes: sync-safe differs from plain
  const Bytes picture = kPicture;
  // A frame with a data-length indicator and frame-level unsynchronisation.
  const Bytes unsyncBody = Bytes{0, 0, 0, 7} + Bytes{0} + B("a") + Bytes{0xFF, 0x00, 0xE0} + B("b");
  // The sync-safe size of TALB is 00 00 01 19, 128 + 25 = 153, where a plain reading gives 281.
  // TPE1 has 0x02 for unsynchronisation and 0x01 for the length indicator set together. "17"
  // stands in a literal of its own because \0 directly before it would be read as an octal escape.
  const Bytes frames = frame4("TIT2", Bytes{3} + B("Caf\xC3\xA9")) + frame4("TALB", longText) +
                       frame4("TDRC", Bytes{0} + B("2004-05-06")) + frame4("APIC", picture) +
                       frame4("TPE1", unsyncBody, 0x20, 0x03) + frame4("TXXX", Bytes{3} + B("k\0v\xC3\xA9", 5)) +
                       // a number among the genres refers to one of the numbered genres (17 is Rock)
                       frame4("TCON", Bytes{3} + B("Rock\0" "17\0" "Krautrock", 17));
  Bytes tag = Tag(4, frames, 40, TagHeader::kFooter);
  tag[3] = 4;
  // A footer repeats the header with "3DI" in front. Its ten bytes are not part of the tag size,
  // so reader and writer have to skip them on the strength of the flag.
  const Bytes footer = B("3DI") + Bytes{4, 0, TagHeader::kFooter} + Bytes(tag.begin() + 6, tag.begin() + 10);
  WriteFile(file, tag + footer + audio);

  clsID3v2 t;
  t.ReadTag(file);
  CHECK(t.HasTag());
  CHECK_EQ(Value(t, 2), std::string("Café"));
  CHECK_EQ(Value(t, 4), std::string(150, 'y') + "é");
  CHECK_EQ(Value(t, 5), std::string("2004"));
  CHECK_EQ(Value(t, 3), std::string("a\xC3\xBF\xC3\xA0" "b"));  // ÿà after undoing 0xFF 0x00
  // Rock and 17 name the same genre and appear once, as the reference (17); the name without a
  // number follows as text.
  CHECK_EQ(Value(t, 6), std::string("(17)Krautrock"));
  t.WriteTag(file);

  const Bytes written = ReadFile(file);
  CHECK_EQ(written[3], 3);
  // The match shows that the old footer went away with its tag; left behind, its ten bytes would
  // stand in front of the audio.
  CHECK_EQ(Bytes(written.begin() + long(TagEnd(written)), written.end()), audio);
  const auto out = FramesOf(written);
  const std::vector<std::string> ids = IdsOf(out);
  CHECK_EQ(ids.size(), 8u);
  // The recording time becomes the v2.3 year and date frames in its place.
  CHECK((ids == std::vector<std::string>{"TIT2", "TALB", "TYER", "TDAT", "APIC", "TPE1", "TXXX", "TCON"}));
  CHECK_EQ(out[0].second, (Bytes{0} + B("Caf\xE9")));  // UTF-8 is no ID3v2.3 encoding
  CHECK_EQ(out[2].second, (Bytes{0} + B("2004")));
  // TDAT is day then month, so 2004-05-06 gives "0605".
  CHECK_EQ(out[3].second, (Bytes{0} + B("0605")));
  CHECK(out[4].second == picture);
  CHECK_EQ(out[6].second, (Bytes{0} + B("k\0v\xE9", 4)));
  // v2.4 status flag "file alter preservation" (0x20) is v2.3's 0x40; the data length indicator is gone.
  std::size_t tpe1 = 10;
  // TPE1 is the sixth frame: step over the tag header and the five frames before it to reach its
  // header.
  for (std::size_t i = 0; i < 5; ++i) tpe1 += 10 + out[i].second.size();
  CHECK_EQ(Bytes(written.begin() + long(tpe1), written.begin() + long(tpe1) + 4), B("TPE1"));
  CHECK_EQ(written[tpe1 + 8], 0x40);
  // Both format flags are cleared because the body below is written with the unsynchronisation
  // undone and without the length bytes.
  CHECK_EQ(written[tpe1 + 9], 0x00);
  CHECK_EQ(out[5].second, (Bytes{0} + B("a\xFF\xE0" "b")));

  clsID3v2 back;
  back.ReadTag(file);
  CHECK_EQ(Value(back, 2), std::string("Café"));
  CHECK_EQ(Value(back, 5), std::string("2004"));
}

TEST(extended_header_and_unsynchronisation) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  // v2.3 extended header: size 6 (plain), flags, padding size.
  const Bytes ext = Bytes{0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
  // The 6 does not count the size field itself, so ten bytes have to be skipped before the first
  // frame ID.
  WriteFile(file, Tag(3, ext + Frame("TIT2", TextBody("Ext")), 0, TagHeader::kExtendedHeader) + Audio(20));
  clsID3v2 tag;
  tag.ReadTag(file);
  CHECK_EQ(Value(tag, 2), std::string("Ext"));

  // Unsynchronised tag: the 0xFF in the text was followed by an inserted 0x00.
  Bytes body = Frame("TIT2", Bytes{0, 'a', 0xFF, 'b'});
  // The zero is inserted after the frame was built, so the frame size still says 4 while five body
  // bytes stand in the file. The reader therefore has to undo the insertion for the whole tag
  // before it walks the frames.
  Bytes unsynced;
  for (std::size_t i = 0; i < body.size(); ++i) {
    unsynced.push_back(body[i]);
    if (body[i] == 0xFF) unsynced.push_back(0x00);
  }
  WriteFile(file, Tag(3, unsynced, 0, TagHeader::kUnsynchronisation) + Audio(20));
  tag.ReadTag(file);
  CHECK_EQ(Value(tag, 2), std::string("a\xC3\xBF" "b"));
}

TEST(frame_size_beyond_the_tag_stops_reading) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  // A size larger than the whole tag: the walk ends, no failure.
  WriteFile(file, Tag(3, Frame("TIT2", TextBody("ok")) + B("TPE1") + Bytes{0, 0, 1, 0, 0, 0} + TextBody("x")) + Audio(10));
  clsID3v2 tag;
  tag.ReadTag(file);
  // 00 00 01 00 is 256 plain and 128 in the seven-bit form, and the tag holds 25 bytes, so neither
  // reading fits.
  CHECK_EQ(tag.Frames().Count(), 1);
}

TEST(frame_past_the_end_raises_9) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  // The size 20 is less than the 27 bytes of the whole tag, but the body starts at 23 and would
  // end at 43. That is the difference from the test above: a size beyond the whole tag ends the
  // walk quietly, one that merely runs over the end raises 9.
  Bytes frames = Frame("TIT2", TextBody("ok")) + B("TPE1") + Bytes{0, 0, 0, 20, 0, 0} + TextBody("cut");
  WriteFile(file, Tag(3, frames) + Audio(100));
  clsID3v2 tag;
  CHECK_RAISES(tag.ReadTag(file), 9, "ID3v2::ReadTag", "Subscript out of range");
  // The error does not empty the object: the frames read before it can still be used.
  CHECK(tag.HasTag());
  CHECK_EQ(tag.Frames().Count(), 1);
  CHECK_EQ(Value(tag, 2), std::string("ok"));
}

TEST(short_comment_reported_but_kept) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  const Bytes audio = Audio(100);
  // Four bytes hold the encoding and the language but no description and no terminator.
  WriteFile(file, Tag(3, Frame("COMM", Bytes{0, 'e', 'n', 'g'}) + Frame("TIT2", TextBody("later"))) + audio);
  clsID3v2 tag;
  CHECK_RAISES(tag.ReadTag(file), Err(104), "Comment_Frame::parseBytes",
               "The data supplied does not make a valid comment frame.");
  CHECK(tag.HasTag());
  CHECK_EQ(tag.Frames().Count(), 2);
  // The title stands behind the bad comment, so the read goes through to the end and raises its
  // error afterwards.
  CHECK_EQ(Value(tag, 2), std::string("later"));
  tag.WriteTag(file);
  const auto frames = FramesOf(ReadFile(file));
  REQUIRE(frames.size() == 2);
  // The bytes that could not be parsed are written back as they came.
  CHECK_EQ(frames[0].second, (Bytes{0, 'e', 'n', 'g'}));
}

TEST(remove_tag) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  const Bytes audio = Audio(900);
  WriteFile(file, audio);
  clsID3v2 tag;
  tag.SetFrameValue(2, "stays");
  tag.RemoveTag(file);  // no tag: nothing changes
  CHECK_EQ(ReadFile(file), audio);
  // Removing from a file without a tag leaves the frames in memory alone; removing a tag that is
  // there, further down, empties them.
  CHECK_EQ(tag.Frames().Count(), 1);
  CHECK_EQ(ListDir(dir.path()).size(), 1u);

  WriteFile(file, Tag(3, Frame("TIT2", TextBody("x")), 30) + audio);
  tag.ReadTag(file);
  CHECK(tag.HasTag());
  tag.RemoveTag(file);
  CHECK(!tag.HasTag());
  CHECK_EQ(tag.Frames().Count(), 0);
  // The 30 bytes of padding have to go together with the frames.
  CHECK_EQ(ReadFile(file), audio);
  CHECK_RAISES(tag.RemoveTag(dir / "none.mp3"), Err(109), "clsID3v2::RemoveTag",
               "The file, " + (dir / "none.mp3") + ", was not found.");
  CHECK_RAISES(tag.WriteTag(dir / "none.mp3"), Err(109), "clsID3v2::WriteTag",
               "The file, " + (dir / "none.mp3") + ", was not found.");
}

TEST(read_only_files) {
  TempDir dir;
  const std::string file = dir / "ro.mp3";
  const Bytes original = Tag(3, Frame("TIT2", TextBody("orig"))) + Audio(300);
  WriteFile(file, original);
  ::chmod(file.c_str(), 0444);
  clsID3v2 tag;
  tag.ReadTag(file);  // reading is fine
  tag.SetFrameValue(2, "changed");
  // With false as the second argument the read-only attribute is respected, and both calls raise
  // 111.
  CHECK_RAISES(tag.WriteTag(file, false), Err(111), "clsID3v2::WriteTag", "The file " + file + ", is read only");
  CHECK_RAISES(tag.RemoveTag(file, false), Err(111), "clsID3v2::RemoveTag", "The file " + file + ", is read only");
  CHECK_EQ(ReadFile(file), original);
  struct stat st;
  ::stat(file.c_str(), &st);
  // The mask leaves out the file type bits. The refused calls must not have changed the mode.
  CHECK_EQ(st.st_mode & 07777, 0444u);
  CHECK_EQ(ListDir(dir.path()).size(), 1u);

  tag.WriteTag(file);  // a_bIgnoreReadOnly defaults to true: the attribute is cleared
  ::stat(file.c_str(), &st);
  // The owner's write bit is added and stays set after the write; the other bits are as before.
  // Removing, below, does the same: 0440 becomes 0640.
  CHECK_EQ(st.st_mode & 07777, 0644u);
  clsID3v2 back;
  back.ReadTag(file);
  CHECK_EQ(Value(back, 2), std::string("changed"));

  ::chmod(file.c_str(), 0440);
  tag.RemoveTag(file, true);
  ::stat(file.c_str(), &st);
  CHECK_EQ(st.st_mode & 07777, 0640u);
}

TEST(mode_kept) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  WriteFile(file, Audio(100));
  ::chmod(file.c_str(), 0604);
  // 0604 is a mode that a newly created file would hardly get by itself, so a replacement file
  // that kept its own mode would be noticed.
  clsID3v2 tag;
  tag.SetFrameValue(2, "m");
  tag.WriteTag(file);
  struct stat st;
  ::stat(file.c_str(), &st);
  CHECK_EQ(st.st_mode & 07777, 0604u);
}

TEST(tag_larger_than_file_raises_112) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  // Declares 0x0FFFFFFF bytes (256 MB) in a file of a few bytes.
  const Bytes bogus = B("ID3") + Bytes{3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F} + B("TIT2") + Bytes{0, 0, 0, 3, 0, 0, 0, 'a', 'b'};
  WriteFile(file, bogus);
  clsID3v2 tag;
  tag.ReadTag(file);  // reads what is there
  CHECK(tag.HasTag());
  // The frame itself is complete: size 3, an encoding byte and "ab". Reading makes do with the
  // bytes that exist.
  CHECK_EQ(Value(tag, 2), std::string("ab"));
  // Writing and removing need the place where the audio starts, and the declared size puts it
  // behind the end of the file. The source text is "ID3v2::WriteTag", without the "cls" that the
  // 109, 111 and 114 errors of this method carry, and it is compared literally.
  CHECK_RAISES(tag.WriteTag(file), Err(112), "ID3v2::WriteTag", "The file " + file + " has an invalid file size.");
  CHECK_RAISES(tag.RemoveTag(file), Err(112), "clsID3v2::RemoveTag", "The file " + file + " has an invalid file size.");
  CHECK_EQ(ReadFile(file), bogus);
  CHECK_EQ(ListDir(dir.path()).size(), 1u);
}

TEST(failed_write_leaves_the_original) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  const Bytes original = Tag(3, Frame("TIT2", TextBody("orig"))) + Audio(200000);
  WriteFile(file, original);
  clsID3v2 tag;
  tag.ReadTag(file);
  tag.SetFrameValue(2, "new");

  // Files may not grow past 64 KiB: the copy of the audio fails halfway.
  std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit returns an error; by default the signal would end
  // the test process. The old limit is kept to be put back afterwards.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
  // again.
  small.rlim_cur = 64 * 1024;
  ::setrlimit(RLIMIT_FSIZE, &small);
  bool raised = false;
  try {
    tag.WriteTag(file);
  } catch (const TagError& e) {
    raised = true;
    CHECK_EQ(e.Number(), 61);
    CHECK_EQ(e.Source(), std::string("clsID3v2::WriteTag"));
    // rfind with position 0 tests for a prefix; the rest of the text is left open.
    CHECK(e.Description().rfind("Disk full", 0) == 0);
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  CHECK(raised);
  CHECK(ReadFile(file) == original);
  // The half-written copy has to be gone as well.
  CHECK_EQ(ListDir(dir.path()), std::vector<std::string>{"a.mp3"});
}

TEST(read_only_folder_leaves_the_original) {
  // Root may write anywhere, so the write runs as an unprivileged user then.
  TempDir dir;
  const std::string folder = dir / "ro";
  ::mkdir(folder.c_str(), 0755);
  const std::string file = folder + "/a.mp3";
  const Bytes original = Audio(4000);
  WriteFile(file, original);
  const bool root = ::geteuid() == 0;
  const uid_t nobody = 65534;
  // The child needs to reach the file as another user: the outer folder is opened for passing
  // through, and folder and file are handed over to that user.
  if (root) {
    ::chmod(dir.path().c_str(), 0755);
    REQUIRE(::chown(folder.c_str(), nobody, nobody) == 0);
    REQUIRE(::chown(file.c_str(), nobody, nobody) == 0);
  }
  ::chmod(folder.c_str(), 0555);
  // The change of user can't be taken back, so it happens in a child, and the parent keeps its
  // rights for the checks and the cleaning up.
  const pid_t pid = ::fork();
  REQUIRE(pid >= 0);
  if (pid == 0) {
    // The group goes first: once the user ID is given up, the process may no longer change its
    // group. Exit codes: 3 for a failed change of user, 2 for a wrong error, 1 for no error, 0 for
    // the expected one. _exit runs no destructors, so the child leaves the parent's TempDir alone.
    if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(3);
    clsID3v2 tag;
    tag.SetFrameValue(2, "x");
    try {
      tag.WriteTag(file);
    } catch (const TagError& e) {
      ::_exit(e.Number() == 70 && e.Source() == "clsID3v2::WriteTag" ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  CHECK(WIFEXITED(status));
  CHECK_EQ(WEXITSTATUS(status), 0);
  CHECK(ReadFile(file) == original);
  CHECK_EQ(ListDir(folder), std::vector<std::string>{"a.mp3"});
}

TEST(write_through_a_symbolic_link) {
  TempDir dir;
  ::mkdir((dir / "real").c_str(), 0755);
  // Link and target lie in different folders, so a write that worked beside the link instead of
  // beside the target would show.
  const std::string target = dir / "real/a.mp3", link = dir / "link.mp3";
  WriteFile(target, Audio(300));
  REQUIRE(::symlink(target.c_str(), link.c_str()) == 0);
  clsID3v2 tag;
  tag.SetFrameValue(2, "via link");
  tag.WriteTag(link);
  struct stat st;
  // lstat looks at the link itself; stat would follow it and could not tell whether the link had
  // been replaced by a file.
  REQUIRE(::lstat(link.c_str(), &st) == 0);
  CHECK(S_ISLNK(st.st_mode));
  clsID3v2 back;
  back.ReadTag(target);
  CHECK_EQ(Value(back, 2), std::string("via link"));
  CHECK_EQ(ListDir(dir / "real"), std::vector<std::string>{"a.mp3"});
}

TEST(temporary_names_taken_by_others) {
  TempDir dir;
  const std::string file = dir / "a.mp3";
  WriteFile(file, Audio(100));
  // Names of the old scheme belong to whoever made them; they are left alone.
  WriteFile(file + ".new", B("someone else's"));
  // A temporary file that a running write holds stays; a write takes the next name.
  const std::string busy = TempNameFor(file, 0);
  WriteFile(busy, B("in use"));
  // The lock, not the mere presence of the file, marks the name as in use. flock belongs to the
  // open file, so it also holds against a second open in this same process, and closing the
  // descriptor releases it.
  UniqueFd holder(::open(busy.c_str(), O_RDONLY));
  REQUIRE(::flock(holder.get(), LOCK_EX) == 0);
  clsID3v2 tag;
  tag.SetFrameValue(2, "t");
  tag.WriteTag(file);
  CHECK_EQ(ReadFile(file + ".new"), B("someone else's"));
  CHECK_EQ(ReadFile(busy), B("in use"));
  // The tagged file, the ".new" file and the busy one; the name that the write took for itself is
  // gone again.
  CHECK_EQ(ListDir(dir.path()).size(), 3u);
  clsID3v2 back;
  back.ReadTag(file);
  CHECK_EQ(Value(back, 2), std::string("t"));

  // Once its writer is gone, the next write of that file removes it.
  holder.reset();
  // The same file without a lock on it counts as left behind: two entries remain, the tagged file
  // and the ".new" one.
  tag.WriteTag(file);
  CHECK_EQ(ListDir(dir.path()).size(), 2u);

  // Every name held by a running write: an error, no endless search, the file unchanged.
  std::vector<UniqueFd> holders;
  // Takes the lock on each of the kTempSlots names that a write of this file can try.
  for (int slot = 0; slot < kTempSlots; ++slot) {
    WriteFile(TempNameFor(file, slot), B("busy"));
    holders.emplace_back(::open(TempNameFor(file, slot).c_str(), O_RDONLY));
    REQUIRE(::flock(holders.back().get(), LOCK_EX) == 0);
  }
  const Bytes before = ReadFile(file);
  tag.SetFrameValue(2, "u");
  bool raised = false;
  try {
    tag.WriteTag(file);
  } catch (const TagError& e) {
    raised = true;
    CHECK_EQ(e.Source(), std::string("clsID3v2::WriteTag"));
  }
  CHECK(raised);
  CHECK(ReadFile(file) == before);
  // Closing the descriptors frees all names at once, and a single write then clears every leftover
  // file.
  holders.clear();
  tag.WriteTag(file);
  CHECK_EQ(ListDir(dir.path()).size(), 2u);
}

TEST(long_file_names_are_tagged) {
  TempDir dir;
  // Lengths in bytes, up to the 255 that common file systems allow for one name; a temporary name
  // made by adding a suffix to the full name would be too long.
  for (const std::size_t bytes : {252u, 253u, 255u}) {
    std::string name;
    while (name.size() + 3 + 4 <= bytes) name += "\xE6\xBC\xA2";  // 3-byte characters
    // Fills up to the exact length: for 255 bytes, 83 characters make 249, then two x and ".mp3".
    // For 253 no x is needed, and for 252 there are 82 characters and two x, so the character
    // boundaries fall differently.
    name += std::string(bytes - 4 - name.size(), 'x') + ".mp3";
    REQUIRE(name.size() == bytes);
    const std::string file = dir / name;
    WriteFile(file, Audio(500));
    clsID3v2 tag;
    tag.SetFrameValue(2, "lang");
    tag.WriteTag(file);
    clsID3v2 back;
    back.ReadTag(file);
    CHECK_EQ(Value(back, 2), std::string("lang"));
    tag.RemoveTag(file);
    CHECK(ReadFile(file) == Audio(500));
    CHECK_EQ(ListDir(dir.path()), std::vector<std::string>{name});
    std::filesystem::remove(file);
  }
}

TEST(fifo_and_device_refused_at_once) {
  TempDir dir;
  const std::string fifo = dir / "pipe.mp3";
  REQUIRE(::mkfifo(fifo.c_str(), 0644) == 0);
  // Run in a child, so that a call that blocks is caught by the clock and killed.
  const pid_t pid = ::fork();
  REQUIRE(pid >= 0);
  if (pid == 0) {
    // Counts the calls, out of six, that returned normally or raised something else; the count
    // becomes the exit status.
    int failures = 0;
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
      clsID3v2 tag;
      tag.SetFrameValue(2, "x");
      for (int op = 0; op < 3; ++op) {
        try {
          if (op == 0) tag.ReadTag(path);
          if (op == 1) tag.WriteTag(path);
          if (op == 2) tag.RemoveTag(path);
          // Reached when the call came back without an error, which is a failure here.
          ++failures;
        } catch (const TagError& e) {
          // Said as what it is: the path is there, it is no regular file.
          if (e.Number() != 75 || e.Description().find(path + ": not a regular file") == std::string::npos)
            ++failures;
        }
      }
    }
    ::_exit(failures);
  }
  int status = 0;
  pid_t done = 0;
  // waitpid with WNOHANG returns 0 while the child still runs; a hundred rounds of 10 ms make up
  // the second.
  for (int i = 0; i < 100 && done == 0; ++i) {  // one second
    done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) ::usleep(10000);
  }
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // The child has been killed and collected by now; its status says nothing about the calls, so
    // the checks below are skipped.
    check::Fail(__FILE__, __LINE__, "a FIFO or device blocked the tag library");
    return;
  }
  CHECK(WIFEXITED(status));
  CHECK_EQ(WEXITSTATUS(status), 0);
  // The refused write left no temporary file beside the FIFO and did not replace it.
  CHECK_EQ(ListDir(dir.path()), std::vector<std::string>{"pipe.mp3"});
}

TEST_MAIN

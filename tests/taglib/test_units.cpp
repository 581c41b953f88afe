// Size codec, numbered errors, file helpers, frame kinds and the frame collection.
#include <algorithm>
#include <array>
#include <memory>

#include "ErrConsts.h"
#include "FileFunctions.h"
#include "FrameFactory.h"
#include "Frames.h"
#include "ID3v2.h"
#include "ID3v2Enums.h"
#include "TagWriter.h"
#include "TextCodec.h"
#include "frames/CommentFrame.h"
#include "frames/TextFrame.h"
#include "frames/WebFrame.h"
#include "support.h"

using namespace brantag::core;
using support::B;
using support::Bytes;
using support::Err;
using support::operator+;

// Returns the frame body alone: it starts with the text encoding byte and does not contain the
// ten-byte frame header.
static Bytes Get(const clsFrame& f) {
  Bytes b;
  f.getBytes(b);
  return b;
}

// ---- size codec ------------------------------------------------------------

TEST(long_to_byte_of_1000) {
  std::array<std::uint8_t, 4> b{};
  // Each byte carries seven bits: 1000 = 7 * 128 + 104, which gives 07 and 68.
  LongToByte(1000, b);
  CHECK_EQ(Bytes(b.begin(), b.end()), (Bytes{0x00, 0x00, 0x07, 0x68}));
  CHECK_EQ(ByteToLong(b), 1000);
}

// Bytes are weighted by powers of 128 but not masked to seven bits, so 0xFF in the last place
// counts as 255 and not 127. That makes the decoding ambiguous: C8 alone is 200, and so is 01 48,
// as 128 + 72. Four bytes of FF give 255 * (2097152 + 16384 + 128 + 1) = 538984575.
TEST(byte_to_long_reads_whole_bytes) {
  CHECK_EQ(ByteToLong(std::array<std::uint8_t, 4>{0, 0, 1, 0}), 128);
  CHECK_EQ(ByteToLong(std::array<std::uint8_t, 4>{0, 0, 0, 0xFF}), 255);
  CHECK_EQ(ByteToLong(std::array<std::uint8_t, 4>{0, 0, 0, 0xC8}), 200);
  CHECK_EQ(ByteToLong(std::array<std::uint8_t, 4>{0, 0, 1, 0x48}), 200);
  CHECK_EQ(ByteToLong(std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}), 538984575);
}

TEST(long_to_byte_keeps_28_bits) {
  std::array<std::uint8_t, 4> b{};
  LongToByte(200, b);
  CHECK_EQ(Bytes(b.begin(), b.end()), (Bytes{0, 0, 1, 0x48}));
  // Bit 28 does not fit in four groups of seven bits and is dropped without an error, which leaves
  // 5.
  LongToByte((1 << 28) + 5, b);
  CHECK_EQ(Bytes(b.begin(), b.end()), (Bytes{0, 0, 0, 5}));
  LongToByte(0x0FFFFFFF, b);
  CHECK_EQ(Bytes(b.begin(), b.end()), (Bytes{0x7F, 0x7F, 0x7F, 0x7F}));
}

TEST(codec_wrong_array_reports_its_source) {
  // The array length is checked at run time, and the error names the function that found it, so
  // the two directions can be told apart.
  std::array<std::uint8_t, 3> three{};
  CHECK_RAISES(LongToByte(1, three), 9, "ID3v2Enums::LongToByte", "Subscript out of range");
  CHECK_RAISES(ByteToLong(three), 9, "ID3v2Enums::ByteToLong", "Subscript out of range");
}

// The third argument picks the direction: 1 multiplies by a power of two (3 * 16 = 48) and 2
// divides by one (1000 / 128 = 7). The values 3 and 0 give 0. Negative input is divided, not
// shifted bitwise, since an arithmetic right shift of -1000 by 7 would give -8. A left shift that
// leaves the 32-bit range, here 2^40, raises error 6.
TEST(shift_directions) {
  CHECK_EQ(Shift(3, 4, 1), 48);
  CHECK_EQ(Shift(1000, 7, 2), 7);
  CHECK_EQ(Shift(-1000, 7, 2), -7);  // toward zero
  CHECK_EQ(Shift(1000, 7, 3), 0);
  CHECK_EQ(Shift(1000, 7, 0), 0);
  CHECK_RAISES(Shift(1 << 20, 20, 1), 6, "Shift", "Overflow");
}

// ---- errors ------------------------------------------------------------------

TEST(raise_error_replaces_file_placeholder) {
  // Placeholders and replacements are paired by position. The number raised is the table number
  // wrapped by Err, not the bare 109.
  CHECK_RAISES(RaiseError(109, "ID3v2::ReadTag", {"%FILE%"}, {"/music/a.mp3"}), Err(109), "ID3v2::ReadTag",
               "The file, /music/a.mp3, was not found.");
}

TEST(raise_error_with_unequal_lists_raises_1000) {
  // Two placeholders with one replacement cannot be paired, so error 1000 is raised in place of
  // the requested 109.
  CHECK_RAISES(RaiseError(109, "x", {"%FILE%", "%ID%"}, {"a"}), Err(1000), "RaiseError",
               "The replace array size does not match the with array");
}

TEST(error_table_texts) {
  CHECK_EQ(ErrorMessage(101), std::string_view("The field ID, %ID%, supplied is invalid."));
  CHECK_EQ(ErrorMessage(102), std::string_view("The frame ID, %ID%, supplied is invalid."));
  CHECK_EQ(ErrorMessage(103), std::string_view("The frame object supplied is invalid."));
  CHECK_EQ(ErrorMessage(104), std::string_view("The data supplied does not make a valid comment frame."));
  CHECK_EQ(ErrorMessage(105), std::string_view("The data supplied does not make a valid text frame"));
  CHECK_EQ(ErrorMessage(106), std::string_view("The data supplied does not make a valid web frame."));
  CHECK_EQ(ErrorMessage(107),
           std::string_view("The flag data supplied is either invalid or out of an acceptable range."));
  // The two spaces after the closing parenthesis are part of the text, and the lookup test below
  // expects them too.
  CHECK_EQ(ErrorMessage(108), std::string_view("An unknown frame ID (%FRAMEID%)  was supplied."));
  CHECK_EQ(ErrorMessage(109), std::string_view("The file, %FILE%, was not found."));
  CHECK_EQ(ErrorMessage(110), std::string_view("The frame header data is of an incorrect size."));
  CHECK_EQ(ErrorMessage(111), std::string_view("The file %FILE%, is read only"));
  CHECK_EQ(ErrorMessage(112), std::string_view("The file %FILE% has an invalid file size."));
  CHECK_EQ(ErrorMessage(113), std::string_view("The source array and destination array are not the same size"));
  // Err adds the number to 0x80040000: 109 is 0x6D, giving 0x8004006D, which is negative when read
  // as a signed 32-bit value.
  CHECK_EQ(Err(109), static_cast<std::int32_t>(-2147221395));
  CHECK_EQ(static_cast<std::uint32_t>(Err(109)), 0x8004006Du);
}

TEST(lookup_frame_id_table_and_error_108) {
  const char* ids[] = {"TRCK", "TIT2", "TPE1", "TALB", "TYER", "TCON", "COMM", "TCOM", "TOPE", "TCOP", "WXXX", "TENC"};
  // Field numbers start at 1 while the array starts at 0. Other tests here use these numbers
  // directly: 2 is TIT2 and 7 is COMM.
  for (int i = 1; i <= 12; ++i) CHECK_EQ(LookupFrameID(i), std::string_view(ids[i - 1]));
  CHECK_RAISES(LookupFrameID(13), Err(108), "ID3v2::LookupFrameID", "An unknown frame ID (13)  was supplied.");
  CHECK_RAISES(LookupFrameID(0), Err(108), "ID3v2::LookupFrameID", "An unknown frame ID (0)  was supplied.");
}

TEST(frame_kinds) {
  for (const char* t : {"TRCK", "TIT2", "TPE1", "TALB", "TYER", "TCON", "TCOM", "TOPE", "TCOP", "TENC"})
    CHECK_EQ(GetFrameKind(std::string_view(t)), kKindText);
  CHECK_EQ(GetFrameKind(std::string_view("WXXX")), kKindWeb);
  CHECK_EQ(GetFrameKind(std::string_view("COMM")), kKindComment);
  CHECK_EQ(GetFrameKind(std::string_view("APIC")), kKindOther);
  // TXXX starts with T like the text frames but is not treated as one, so the kind cannot be
  // decided from the first letter.
  CHECK_EQ(GetFrameKind(std::string_view("TXXX")), kKindOther);
}

TEST(extract_frame_header_needs_ten_bytes) {
  // The header is four bytes of ID, four of size and two of flags, all returned as raw bytes; the
  // size is not decoded here.
  const Bytes ten = B("TIT2") + Bytes{0, 0, 0, 5, 0x40, 0x20};
  const auto h = ExtractFrameHeader(ten);
  CHECK_EQ(Bytes(h.id.begin(), h.id.end()), B("TIT2"));
  CHECK_EQ(Bytes(h.size.begin(), h.size.end()), (Bytes{0, 0, 0, 5}));
  CHECK_EQ(Bytes(h.flags.begin(), h.flags.end()), (Bytes{0x40, 0x20}));
  CHECK_RAISES(ExtractFrameHeader(std::span(ten).first(9)), Err(110), "ID3v2::ExtractFrameHeader",
               "The frame header data is of an incorrect size.");
}

TEST(copy_array_needs_equal_sizes) {
  Bytes src{1, 2, 3}, dst(3), small(2);
  CopyArray(src, dst);
  CHECK_EQ(dst, src);
  CHECK_RAISES(CopyArray(src, small), Err(113), "clsID3v2::CopyArray",
               "The source array and destination array are not the same size");
}

// Padding fills the frames up to the next multiple of 257 and is zero when they already end on
// one. 258 leaves a remainder of 1, so 256 bytes follow; 14 needs 243.
TEST(padding_rule_257) {
  CHECK_EQ(PaddingFor(0), 0u);
  CHECK_EQ(PaddingFor(257), 0u);
  CHECK_EQ(PaddingFor(514), 0u);
  CHECK_EQ(PaddingFor(258), 256u);
  CHECK_EQ(PaddingFor(14), 243u);
}

TEST(render_tag_pads_and_uses_plain_frame_sizes) {
  clsFrames frames;
  // One text frame with a body of 247 bytes: 257 bytes with its header, no padding.
  auto f = std::make_unique<clsText_Frame>();
  f->FrameID("TIT2");
  f->Data(std::string(245, 'a'));  // + NUL + encoding byte = 247
  frames.Add(std::move(f));
  Bytes tag = RenderTag(frames, "t");
  CHECK_EQ(tag.size(), 10u + 257u);
  // The tag header holds the size without its own ten bytes in the seven-bit code: 257 = 2 * 128 +
  // 1, hence 2, 1.
  CHECK_EQ(Bytes(tag.begin(), tag.begin() + 10), (B("ID3") + Bytes{3, 0, 0, 0, 0, 2, 1}));
  // The frame size is a plain big-endian number, unlike the tag size above. In the seven-bit code
  // 247 would be 01 77.
  CHECK_EQ(Bytes(tag.begin() + 14, tag.begin() + 18), (Bytes{0, 0, 0, 247}));
  // One byte more: 258 bytes of frames get 256 bytes of padding.
  frames.Item(1).Data(std::string(246, 'a'));
  tag = RenderTag(frames, "t");
  // 258 + 256 = 514, which is twice 257.
  CHECK_EQ(tag.size(), 10u + 258u + 256u);
  CHECK(std::all_of(tag.begin() + 10 + 258, tag.end(), [](std::uint8_t b) { return b == 0; }));
  // No frames: a header and nothing else.
  clsFrames none;
  // An empty collection still renders a valid ten-byte header with size 0, because the padding for
  // 0 bytes is 0.
  CHECK_EQ(RenderTag(none, "t"), (B("ID3") + Bytes{3, 0, 0, 0, 0, 0, 0}));
}

TEST(frame_of_200_bytes_gets_plain_size) {
  clsFrames frames;
  auto f = std::make_unique<clsText_Frame>();
  f->FrameID("TALB");
  f->Data(std::string(198, 'x'));  // 1 + 198 + 1 = 200
  frames.Add(std::move(f));
  const Bytes tag = RenderTag(frames, "t");
  // 200 needs the eighth bit, so it tells the two codings apart: plain it is C8, in the seven-bit
  // code it would be 01 48.
  CHECK_EQ(Bytes(tag.begin() + 14, tag.begin() + 18), (Bytes{0, 0, 0, 0xC8}));
}

// ---- file helpers ----------------------------------------------------------------

TEST(get_new_file_name) {
  support::TempDir dir;
  // 83 three-byte characters and ".mp3": a 253-byte name, as other taggers write them.
  std::string longName;
  for (int i = 0; i < 83; ++i) longName += "\xE6\xBC\xA2";
  longName += ".mp3";
  // The long name leaves almost no room under the usual 255-byte limit for file names, so a
  // temporary name made by adding a suffix to it would not fit.
  for (const std::string& name : {std::string("song.mp3"), longName}) {
    const std::string file = dir / name;
    support::WriteFile(file, B("x"));
    const std::string first = GetNewFileName(file);
    const std::string prefix = dir.path() + "/";
    // rfind with position 0 can only match at the start, so this is a prefix test: the temporary
    // file must be in the same directory as the song.
    REQUIRE(first.rfind(prefix, 0) == 0);
    const std::string tempName = first.substr(prefix.size());
    // short, hidden, and no audio extension that a scan would pick up
    CHECK(tempName.size() < 40);
    CHECK_EQ(tempName[0], '.');
    CHECK(tempName.find('/') == std::string::npos);
    CHECK_EQ(tempName.substr(tempName.size() - 7), std::string(".tagtmp"));
    // GetNewFileName only proposes a name. Creating the file here is what takes the slot and makes
    // the next call move on to another name.
    support::WriteFile(first, B("y"));
    const std::string second = GetNewFileName(file);
    CHECK(second != first);
    CHECK_EQ(second.rfind(prefix, 0), 0u);
    // the same file always gets the same names; another file others
    CHECK_EQ(GetNewFileName(file), second);
    CHECK(GetNewFileName(dir / "other.mp3") != first);
  }
  // Every slot taken: no name, rather than a search without end.
  const std::string file = dir / "full.mp3";
  // Takes every slot from 0 to kTempSlots - 1, so the search has nothing left and returns an empty
  // string, which a caller has to check for.
  for (int slot = 0; slot < kTempSlots; ++slot) support::WriteFile(TempNameFor(file, slot), B("z"));
  CHECK_EQ(GetNewFileName(file), std::string());
  CHECK_EQ(GetNewFileName("plain.mp3").rfind(".", 0), 0u);
}

TEST(is_file_read_only) {
  support::TempDir dir;
  const std::string file = dir / "a.mp3";
  support::WriteFile(file, B("x"));
  CHECK(!IsFileReadOnly(file));
  ::chmod(file.c_str(), 0444);
  CHECK(IsFileReadOnly(file));
  CHECK(FileExists(file));
  CHECK(!FileExists(dir / "missing.mp3"));
  // A missing file raises an error, so the result false means that the file exists and can be
  // written.
  CHECK_RAISES(IsFileReadOnly(dir / "missing.mp3"), Err(109), "IsFileReadOnly",
               "The file, " + (dir / "missing.mp3") + ", was not found.");
}

// ---- frames ---------------------------------------------------------------------

TEST(text_body_round_trip) {
  clsText_Frame f;
  const Bytes body{0, 'H', 'i', 0};
  // The first byte is the encoding and the rest is text. The closing NUL stays part of Data, so
  // the size is 1 + 2 + 1 = 4 and the body comes back byte for byte.
  f.parseBytes(body);
  CHECK_EQ(f.TextEncoding(), 0);
  // The length is given because a string built from the literal alone would stop at the NUL.
  CHECK_EQ(f.Data(), std::string("Hi\0", 3));
  CHECK_EQ(f.FrameSize(), 4);
  CHECK_EQ(Get(f), body);
}

TEST(data_write_appends_one_nul) {
  clsText_Frame f;
  f.FrameID("TIT2");
  f.Data("abc");
  CHECK_EQ(f.Data(), std::string("abc\0", 4));
  // Text that already ends in a NUL does not get a second one, so a value read with Data can be
  // written back unchanged.
  f.Data(std::string("abc\0", 4));
  CHECK_EQ(f.Data(), std::string("abc\0", 4));
  f.Data("");
  CHECK_EQ(f.Data(), std::string("\0", 1));
  // Even empty text takes two bytes: the encoding byte and the NUL.
  CHECK_EQ(f.FrameSize(), 2);
  CHECK_EQ(Get(f), (Bytes{0, 0}));
}

TEST(new_frame_defaults) {
  clsComment_Frame c;
  CHECK_EQ(c.Data(), std::string("\0", 1));
  CHECK_EQ(c.Description(), std::string("\0", 1));
  CHECK_EQ(c.Language(), std::string("\0\0\0", 3));
  CHECK_EQ(c.TextEncoding(), 0);
  CHECK_EQ(c.getFlags(), (std::array<std::uint8_t, 2>{0, 0}));
  clsWeb_Frame w;
  CHECK_EQ(w.Description(), std::string("\0", 1));
  // The three bytes are the encoding, the NUL of the empty description and one byte for the
  // address.
  CHECK_EQ(w.FrameSize(), 3);
}

TEST(comment_body_round_trip) {
  clsComment_Frame f;
  // The order is encoding, three bytes of language, description up to its NUL, then the text. The
  // text has no NUL here and parsing adds none; only setting Data does. The size is 1 + 3 + 5 + 4
  // = 13.
  const Bytes body = Bytes{0} + B("eng") + B("desc") + Bytes{0} + B("note");
  f.parseBytes(body);
  CHECK_EQ(f.Language(), std::string("eng"));
  CHECK_EQ(f.Description(), std::string("desc\0", 5));
  CHECK_EQ(f.Data(), std::string("note"));
  CHECK_EQ(Get(f), body);
  CHECK_EQ(f.FrameSize(), static_cast<std::int32_t>(body.size()));
}

TEST(comment_of_four_bytes_fails_104) {
  clsComment_Frame f;
  f.Data("keep");
  // Four bytes hold just the encoding and the language, with nothing for a description. The input
  // must be checked before any field is changed, since the old text has to survive the failure.
  CHECK_RAISES(f.parseBytes(Bytes{0, 'e', 'n', 'g'}), Err(104), "Comment_Frame::parseBytes",
               "The data supplied does not make a valid comment frame.");
  CHECK_EQ(f.Data(), std::string("keep\0", 5));  // unchanged
}

TEST(comment_without_nul_gives_description_only) {
  clsComment_Frame f;
  // With no NUL to split at, everything after the language becomes the description and the text is
  // left empty, without even a NUL.
  f.parseBytes(Bytes{0} + B("eng") + B("abc"));
  CHECK_EQ(f.Description(), std::string("abc"));
  CHECK_EQ(f.Data(), std::string());
}

TEST(web_without_nul_gives_both_fields) {
  clsWeb_Frame f;
  // Unlike a comment, a web frame without a NUL puts the whole rest into both fields, so the
  // address is not lost when the description was left out.
  f.parseBytes(Bytes{0} + B("http://example.org/"));
  CHECK_EQ(f.Description(), std::string("http://example.org/"));
  CHECK_EQ(f.Data(), std::string("http://example.org/"));
}

TEST(web_frame_fields) {
  clsWeb_Frame f;
  const Bytes body = Bytes{0} + B("Home") + Bytes{0} + B("http://x.org");
  f.parseBytes(body);
  CHECK_EQ(f.Description(), std::string("Home\0", 5));
  CHECK_EQ(f.Data(), std::string("http://x.org"));
  CHECK_EQ(Get(f), body);
  // A description beyond ISO-8859-1 goes out as UTF-16; the address stays ISO-8859-1.
  f.Description("Домой");
  const Bytes out = Get(f);
  CHECK_EQ(out[0], 1);
  // The address takes one byte per character, so its 12 characters are the last 12 bytes even
  // though the encoding byte says UTF-16.
  CHECK_EQ(Bytes(out.end() - 12, out.end()), B("http://x.org"));
  clsWeb_Frame back;
  back.parseBytes(out);
  // sizeof counts the terminating NUL of the literal, so the expected string is the 10 bytes of
  // UTF-8 text plus one NUL.
  CHECK_EQ(back.Description(), std::string("Домой\0", sizeof("Домой")));
  CHECK_EQ(back.Data(), std::string("http://x.org"));
}

TEST(empty_bodies_fail) {
  clsText_Frame t;
  CHECK_RAISES(t.parseBytes({}), Err(105), "TextFrame::parseBytes", "The data supplied does not make a valid text frame");
  clsWeb_Frame w;
  CHECK_RAISES(w.parseBytes({}), Err(106), "Web_Frame::parseBytes", "The data supplied does not make a valid web frame.");
}

TEST(frame_id_must_have_four_characters) {
  clsText_Frame t;
  CHECK_RAISES(t.FrameID("TIT"), Err(102), "Text_Frame::FrameID", "The frame ID, TIT, supplied is invalid.");
  clsWeb_Frame w;
  CHECK_RAISES(w.FrameID("WXXXX"), Err(102), "Web_Frame::FrameID", "The frame ID, WXXXX, supplied is invalid.");
  clsComment_Frame c;
  // An empty ID is rejected too; it replaces the placeholder with nothing, which leaves the two
  // commas in the message.
  CHECK_RAISES(c.FrameID(""), Err(102), "Comment_Frame::FrameID", "The frame ID, , supplied is invalid.");
  c.FrameID("COMM");
  CHECK_EQ(c.FrameID(), std::string("COMM"));
}

TEST(set_flags_needs_two_elements) {
  clsText_Frame t;
  const Bytes three{1, 2, 3};
  CHECK_RAISES(t.setFlags(three), Err(107), "Text_Frame::setFlags",
               "The flag data supplied is either invalid or out of an acceptable range.");
  clsWeb_Frame w;
  CHECK_RAISES(w.setFlags(three), Err(107), "Web_Frame::setFlags", "*");
  clsComment_Frame c;
  CHECK_RAISES(c.setFlags(three), Err(107), "Comment_Frame::setFlags", "*");
  // With exactly two elements the bytes are stored as given.
  t.setFlags(Bytes{0x40, 0x00});
  CHECK_EQ(t.getFlags(), (std::array<std::uint8_t, 2>{0x40, 0x00}));
}

TEST(language_is_three_characters) {
  clsComment_Frame c;
  // The language field has a fixed width in the body, with no separator after it. Short values are
  // filled with spaces and long ones cut, because any other length would move the start of the
  // description.
  c.Language("de");
  CHECK_EQ(c.Language(), std::string("de "));
  c.Language("english");
  CHECK_EQ(c.Language(), std::string("eng"));
}

TEST(text_encoding_follows_the_text) {
  clsText_Frame f;
  f.FrameID("TPE1");
  f.Data("Die Ärzte");  // fits ISO-8859-1
  Bytes b = Get(f);
  // Data is UTF-8, where Ä takes two bytes, but the body holds the single ISO-8859-1 byte C4 under
  // encoding 0.
  CHECK_EQ(b, (Bytes{0} + B("Die \xC4rzte") + Bytes{0}));
  f.Data("Мумий Тролль");
  b = Get(f);
  CHECK_EQ(f.TextEncoding(), 1);
  CHECK_EQ(b[0], 1);
  CHECK_EQ(b[1], 0xFF);
  CHECK_EQ(b[2], 0xFE);
  // One encoding byte, a two-byte byte order mark (FF FE, little-endian), then 12 characters and
  // the NUL at two bytes each: 29 bytes.
  CHECK_EQ(b.size(), 1u + 2u + 2u * 13u);
  clsText_Frame back;
  back.parseBytes(b);
  CHECK_EQ(back.Data(), std::string("Мумий Тролль\0", sizeof("Мумий Тролль")));
  // Asked for UTF-16, ISO-8859-1 text is written so too.
  f.Data("abc");
  // The encoding is set after the text, and the size follows it: 1 + 2 + 4 * 2 = 11, where
  // ISO-8859-1 would need 5.
  f.TextEncoding(1);
  CHECK_EQ(Get(f), (Bytes{1, 0xFF, 0xFE, 'a', 0, 'b', 0, 'c', 0, 0, 0}));
  CHECK_EQ(f.FrameSize(), 11);
}

TEST(decodes_every_encoding) {
  CHECK_EQ(DecodeStrings(0, B("\xE4\xF6\xFC")), std::string("äöü"));
  CHECK_EQ(DecodeStrings(1, Bytes{0xFE, 0xFF, 0x00, 'A', 0x00, 0xE4}), std::string("Aä"));
  // A list of strings may repeat the byte order mark for each one. The second mark is dropped,
  // while the NUL between the strings stays.
  CHECK_EQ(DecodeStrings(1, Bytes{0xFF, 0xFE, 'A', 0x00, 0, 0, 0xFF, 0xFE, 'B', 0}), std::string("A\0B", 3));
  // Encoding 2 has no byte order mark and is read as big-endian: 04 1C is U+041C.
  CHECK_EQ(DecodeStrings(2, Bytes{0x00, 'A', 0x04, 0x1C}), std::string("AМ"));
  CHECK_EQ(DecodeStrings(3, B("K\xC3\xB6ln")), std::string("Köln"));
  // The units D83D and DE00 form a surrogate pair for U+1F600, which becomes one four-byte UTF-8
  // character and not two of three bytes.
  CHECK_EQ(DecodeStrings(1, Bytes{0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), std::string("\xF0\x9F\x98\x80"));
  // Broken input still decodes to valid text.
  CHECK_EQ(DecodeStrings(3, B("\xC3")), std::string("\xEF\xBF\xBD"));
  // A high surrogate without its partner has no valid UTF-8 form, so U+FFFD takes its place.
  CHECK_EQ(DecodeStrings(1, Bytes{0xFF, 0xFE, 0x00, 0xD8}), std::string("\xEF\xBF\xBD"));
}

// ---- collection -----------------------------------------------------------------

TEST(collection_members) {
  clsFrames frames;
  frames.Clear();  // nothing to do
  CHECK_EQ(frames.Count(), 0);
  CHECK_RAISES(frames.Add(nullptr), Err(103), "cFrames::Add", "The frame object supplied is invalid.");
  for (const char* id : {"TIT2", "TPE1", "TALB"}) {
    auto f = std::make_unique<clsText_Frame>();
    f->FrameID(id);
    // The collection takes ownership, so f is empty after this and the frame is reached through
    // Item.
    frames.Add(std::move(f));
  }
  CHECK_EQ(frames.Count(), 3);
  CHECK_EQ(frames.Item(2).FrameID(), std::string("TPE1"));
  // Positions start at 1 and close up after a removal: TALB moves from 3 to 2, so an index kept
  // from before now points elsewhere or is out of range.
  frames.Remove(2);
  CHECK_EQ(frames.Item(2).FrameID(), std::string("TALB"));
  std::string order;
  for (const auto& f : frames) order += f->FrameID();
  CHECK_EQ(order, std::string("TIT2TALB"));
  CHECK_RAISES(frames.Item(3), 9, "cFrames::Item", "Subscript out of range");
  frames.Clear();
  CHECK_EQ(frames.Count(), 0);
}

// The base class accepts the setters but stores nothing, so a derived frame has to override them
// to keep a value.
TEST(base_frame_does_nothing) {
  clsFrame f;
  f.FrameID("TIT2");
  f.Data("x");
  CHECK_EQ(f.FrameID(), std::string());
  CHECK_EQ(f.Data(), std::string());
  CHECK_EQ(f.FrameSize(), 0);
}

// ---- the user's comment among players' comments ------------------------------

static Bytes Comm(std::string_view lang, std::string_view desc, std::string_view text) {
  // The language must be exactly three bytes, since nothing marks its end. The text gets no
  // closing NUL.
  return support::Frame("COMM", Bytes{0} + B(lang) + B(desc) + Bytes{0} + B(text));
}

// The index starts at 1. The pointer is borrowed from the collection and is valid only while that
// frame stays in it.
static const clsFrame* FrameAt(clsID3v2& tag, std::int32_t index) { return &tag.Frames().Item(index); }

TEST(comment_is_the_frame_without_description) {
  clsID3v2 tag;
  const Bytes bytes = support::Tag(3, Comm("eng", "iTunNORM", " 0000021F 00000200") + Comm("eng", "", "english") +
                                          Comm("deu", "", "deutsch") + Comm("eng", "iTunSMPB", " 00000000"));
  CHECK(clsID3v2::ParseTag(bytes, tag.Frames()));
  // Frame 1 is passed over because it has a description; the first COMM frame with an empty one is
  // taken as the user's comment.
  CHECK_EQ(tag.GetFrameValue(7), std::string("english"));  // no language chosen: the first one
  tag.CommentLanguage("deu");
  CHECK_EQ(tag.GetFrameValue(7), std::string("deutsch"));
  // The chosen language directs writing as well as reading: frame 3 is changed in place, the
  // players' frames keep their values, and the count stays at 4.
  tag.SetFrameValue(7, "neu");
  // Setting the text appended a NUL. Going through c_str() cuts it off, so the comparison is with
  // the bare text.
  CHECK_EQ(FrameAt(tag, 3)->Data().c_str(), std::string("neu"));
  CHECK_EQ(FrameAt(tag, 1)->Data().c_str(), std::string(" 0000021F 00000200"));
  CHECK_EQ(FrameAt(tag, 2)->Data().c_str(), std::string("english"));
  CHECK_EQ(FrameAt(tag, 4)->Data().c_str(), std::string(" 00000000"));
  CHECK_EQ(tag.Frames().Count(), 4);
}

TEST(new_comment_beside_described_ones_gets_a_language) {
  clsID3v2 tag;
  CHECK(clsID3v2::ParseTag(support::Tag(3, Comm("eng", "iTunNORM", " 0000021F")), tag.Frames()));
  // A described comment does not stand in for a missing one: the value is empty, and the next
  // write adds a frame without touching iTunNORM.
  CHECK_EQ(tag.GetFrameValue(7), std::string());
  tag.SetFrameValue(7, "erster");
  CHECK_EQ(tag.Frames().Count(), 2);
  CHECK_EQ(FrameAt(tag, 1)->Data().c_str(), std::string(" 0000021F"));
  // With no language chosen, the new frame gets XXX and not the three NULs that a fresh comment
  // frame starts with.
  CHECK_EQ(FrameAt(tag, 2)->Language(), std::string("XXX"));
  CHECK_EQ(tag.GetFrameValue(7), std::string("erster"));

  clsID3v2 english;
  // Chosen before the write, the language goes into the frame that SetFrameValue creates in the
  // empty tag.
  english.CommentLanguage("eng");
  english.SetFrameValue(7, "first");
  CHECK_EQ(FrameAt(english, 1)->Language(), std::string("eng"));
}

TEST_MAIN

// Tags laid out the ways real writers lay them out, read and then written
// back: the values read, and the frames a strict ID3v2.3 reader finds after
// the write.
#include <functional>
#include <map>

#include "ID3v2.h"
#include "standard_reader.h"
#include "support.h"

using namespace brantag::core;
using namespace support;
using namespace standard;

namespace {

const Bytes kPicture = [] {
  Bytes b = Bytes{0} + B("image/jpeg") + Bytes{0, 3} + B("front") + Bytes{0};
  for (int i = 0; i < 102400; ++i) b.push_back(static_cast<std::uint8_t>((i * 7) ^ (i >> 9)));
  return b;
}();

// ID3v2.4 frames: sync-safe sizes.
Bytes Frame4(std::string_view id, const Bytes& body) { return Frame(id, body, SizeForm::SevenBit); }

Bytes Tag4(const Bytes& frames, std::size_t padding) {
  Bytes tag = Tag(4, frames, padding);
  return tag;
}

struct Case {
  const char* name;
  Bytes tag;
  std::map<int, std::string> values;           // eID3FrameIDs -> GetFrameValue after ReadTag
  std::int32_t error;                          // raised by ReadTag, 0 for none
  std::vector<std::string> idsAfterWrite;      // frames in the written tag, in order
  std::map<std::string, std::string> texts;    // id -> text as the strict reader decodes it
  std::function<void(const StandardTag&)> more = {};
};

std::vector<Case> Cases() {
  const std::string title130(130, 'T');
  const std::string comment200 = "Ein langer Kommentar, " + std::string(177, 'k');  // 199 characters
  const Bytes zeros400(400, 0);
  std::vector<Case> cases;

  // Sizes in the 7-bit code with a long first frame: the plain reading of
  // 00 00 01 03 (131) is 259, which lands in the padding.
  cases.push_back({"seven_bit_long_title_first",
                   Tag(3,
                       Frame("TIT2", TextBody(title130), SizeForm::SevenBit) +
                           Frame("TPE1", TextBody("Artist"), SizeForm::SevenBit) +
                           Frame("TALB", TextBody("Album"), SizeForm::SevenBit),
                       300),
                   {{2, title130}, {3, "Artist"}, {4, "Album"}},
                   0,
                   {"TIT2", "TPE1", "TALB"},
                   {{"TIT2", title130}, {"TPE1", "Artist"}, {"TALB", "Album"}}});

  // A comment of 200 bytes ahead of title and artist: 00 00 01 48 read plain is 328.
  cases.push_back({"seven_bit_long_comment_first",
                   Tag(3,
                       Frame("COMM", Bytes{0} + B("deu") + Bytes{0} + B(comment200), SizeForm::SevenBit) +
                           Frame("TIT2", TextBody("Titel"), SizeForm::SevenBit) +
                           Frame("TPE1", TextBody("Interpret"), SizeForm::SevenBit),
                       200),
                   {{2, "Titel"}, {3, "Interpret"}, {7, comment200}},
                   0,
                   {"COMM", "TIT2", "TPE1"},
                   {{"TIT2", "Titel"}, {"TPE1", "Interpret"}}});

  // Plain sizes, and the 7-bit reading of the large last frame lands on its
  // zero bytes: both readings walk to the end, the standard one is kept.
  cases.push_back({"plain_sizes_zeros_inside_last_frame",
                   Tag(3, Frame("TIT2", TextBody("Null")) + Frame("PRIV", B("owner") + Bytes{0} + zeros400), 20),
                   {{2, "Null"}},
                   0,
                   {"TIT2", "PRIV"},
                   {{"TIT2", "Null"}},
                   [](const StandardTag& t) { CHECK_EQ(t.Find("PRIV")->size(), 406u); }});

  // An empty frame between others, followed by a 100 KB picture.
  cases.push_back({"empty_frame_then_picture",
                   Tag(3,
                       Frame("TIT2", TextBody("Titel")) + Frame("TPE1", Bytes{}) + Frame("TALB", TextBody("Album")) +
                           Frame("APIC", kPicture),
                       64),
                   {{2, "Titel"}, {3, ""}, {4, "Album"}},
                   0,
                   {"TIT2", "TALB", "APIC"},
                   {{"TIT2", "Titel"}, {"TALB", "Album"}},
                   [](const StandardTag& t) { CHECK(*t.Find("APIC") == kPicture); }});

  // The last frame claims more bytes than the tag holds.
  cases.push_back({"cut_off_last_frame",
                   Tag(3, Frame("TIT2", TextBody("Vorher")) + Frame("TPE1", TextBody("Auch")) + B("TALB") +
                              Bytes{0, 0, 0, 50, 0, 0} + TextBody("abgeschnitt")),
                   {{2, "Vorher"}, {3, "Auch"}, {4, ""}},
                   9,
                   {"TIT2", "TPE1"},
                   {{"TIT2", "Vorher"}, {"TPE1", "Auch"}}});

  // ID3v2.4: dates, people lists, several values in one frame, frames v2.3 lacks.
  const Bytes utf16Artists = Bytes{1, 0xFF, 0xFE, 'A', 0, 'n', 0, 'n', 0, 'a', 0, 0, 0, 0xFF, 0xFE, 0x11, 0x04, 0x35, 0x04,
                                   0x42, 0x04, 0x4F, 0x04, 0, 0};
  cases.push_back({"v24_dates_people_and_values",
                   Tag4(Frame4("TIT2", Bytes{3} + B("Stra\xC3\x9F" "e")) +
                            Frame4("TPE1", Bytes{3} + B("K\xC3\xBCnstler Eins\0\xD0\x90\xD1\x80\xD1\x82\xD0\xB8\xD1\x81\xD1\x82 \xD0\x94\xD0\xB2\xD0\xB0", 34)) +
                            Frame4("TCON", Bytes{0} + B("17\0Krautrock", 12)) +
                            Frame4("TDRC", Bytes{0} + B("2004-05-06T07:08")) + Frame4("TDOR", Bytes{0} + B("1999")) +
                            Frame4("TIPL", Bytes{0} + B("producer\0P. Eins\0mix\0M. Zwei\0", 29)) +
                            Frame4("TMCL", Bytes{3} + B("guitar\0G. Drei", 14)) + Frame4("SEEK", Bytes{0, 0, 1, 0}) +
                            Frame4("TSOP", Bytes{0} + B("Eins, K\xFCnstler")) +
                            Frame4("RVA2", B("track") + Bytes{0, 1, 0xFF, 0x00, 0}) + Frame4("TCOM", utf16Artists),
                        100),
                   {{2, "Straße"}, {3, "Künstler Eins/Артист Два"}, {6, "(17)Krautrock"}, {5, "2004"}, {8, "Anna/Бетя"}},
                   0,
                   {"TIT2", "TPE1", "TCON", "TYER", "TDAT", "TIME", "TORY", "IPLS", "TSOP", "RVA2", "TCOM"},
                   {{"TIT2", "Straße"},
                    {"TPE1", "Künstler Eins/Артист Два"},
                    {"TCON", "(17)Krautrock"},
                    {"TYER", "2004"},
                    {"TDAT", "0605"},
                    {"TIME", "0708"},
                    {"TORY", "1999"},
                    {"TSOP", "Eins, Künstler"},
                    {"TCOM", "Anna/Бетя"}},
                   [](const StandardTag& t) {
                     // One string: one byte-order mark, no terminator inside.
                     for (const char* id : {"TPE1", "TCOM"}) {
                       const Bytes& b = *t.Find(id);
                       REQUIRE(b.size() > 3 && b[0] == 1);
                       int boms = 0, terminators = 0;
                       for (std::size_t i = 1; i + 1 < b.size(); i += 2) {
                         boms += b[i] == 0xFF && b[i + 1] == 0xFE;
                         terminators += b[i] == 0 && b[i + 1] == 0 && i + 2 < b.size();
                       }
                       CHECK_EQ(boms, 1);
                       CHECK_EQ(terminators, 0);
                     }
                     CHECK_EQ(*t.Find("IPLS"),
                              Bytes{0} + B("producer\0P. Eins\0mix\0M. Zwei\0guitar\0G. Drei\0", 44));
                   }});

  // Genre names as several values; numbers only as far as they lead.
  cases.push_back({"v24_genre_names",
                   Tag4(Frame4("TCON", Bytes{3} + B("Rock\0Krautrock\0", 15)) + Frame4("TDRC", Bytes{0} + B("1975")),
                        0),
                   {{6, "Rock/Krautrock"}, {5, "1975"}},
                   0,
                   {"TCON", "TYER"},
                   {{"TCON", "Rock/Krautrock"}, {"TYER", "1975"}}});
  return cases;
}

}  // namespace

TEST(crafted_tags_read_and_written) {
  TempDir dir;
  const Bytes audio = Audio(3000);
  for (const Case& c : Cases()) {
    std::fprintf(stderr, "  case %s\n", c.name);
    const std::string file = dir / (std::string(c.name) + ".mp3");
    WriteFile(file, c.tag + audio);
    clsID3v2 tag;
    std::int32_t raised = 0;
    try {
      tag.ReadTag(file);
    } catch (const TagError& e) {
      raised = e.Number();
    }
    CHECK_EQ(raised, c.error);
    CHECK(tag.HasTag());
    for (const auto& [id, value] : c.values) CHECK_EQ(tag.GetFrameValue(id), value);

    tag.WriteTag(file);
    const Bytes written = ReadFile(file);
    const StandardTag standard = ReadStandard(written);
    std::vector<std::string> ids;
    for (const auto& f : standard.frames) ids.push_back(f.first);
    CHECK_EQ(ids.size(), c.idsAfterWrite.size());
    CHECK(ids == c.idsAfterWrite);
    for (const auto& [id, text] : c.texts) CHECK_EQ(standard.Text(id), text);
    if (c.more) c.more(standard);
    CHECK(Bytes(written.begin() + long(standard.end), written.end()) == audio);

    // What was written reads back the same, without a failure.
    clsID3v2 back;
    back.ReadTag(file);
    for (const auto& [id, value] : c.values) CHECK_EQ(back.GetFrameValue(id), value);
    CHECK_EQ(ListDir(dir.path()).size(), 1u);
    std::filesystem::remove(file);
  }
}

TEST_MAIN

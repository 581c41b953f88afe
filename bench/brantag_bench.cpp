// Reads the ID3v2 tags of a generated collection of mp3 files with Brantag
// (through its shared library, as the program does) and with TagLib, in the
// same run over the same files with a warm cache, rounds interleaved, and
// prints the medians of files per second beside the machine's load.
//
//   brantag_bench [--files N] [--rounds R] [--keep FOLDER]
//   brantag_bench --profile FILE [--repeat N] [--reader brantag|taglib]
//
// The collection is made like a real one: one short tone encoded with lame,
// tagged the ways taggers tag. Most tags come from a small writer of this
// program's own (ID3v2.2, v2.3 and v2.4; ISO-8859-1, UTF-16 and UTF-8 texts;
// umlauts and Cyrillic; cover pictures of 50-200 KB on three files of four;
// an ID3v1 tag at the end of some; now and then a tag of a megabyte with a
// big cover, a back cover and lyrics), the rest from mutagen, eyeD3 and lame
// themselves. --profile reads one file again and again with one library,
// for valgrind --tool=callgrind --toggle-collect='*ProfiledReads*'.
#include <sys/wait.h>
#include <unistd.h>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tstring.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "brantag/client.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The arguments are taken by value because execvp wants writable char pointers, ended by a null
// one. The child leaves with _exit(127) when the program cannot be started, so it never returns
// into the benchmark's own code.
int Run(std::vector<std::string> args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which callers treat like any other non-zero result.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty vector, not an error.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The first number in the file is the one-minute average; -1 stays when the file cannot be read.
double LoadAverage() {
  double load = -1;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

// Sorts its own copy, so the caller's order of rounds is kept. The list must not be empty; main
// runs at least one round. Four values give the mean of the second and third.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- a minimal ID3v2 writer (independent of the library under test) ----------

void Utf8ToCodePoints(const std::string& s, std::vector<char32_t>& out) {
  // Expects well-formed UTF-8 of at most three bytes a character. "ü" is C3 BC: 3 << 6 | 3C gives
  // U+00FC. "–" is E2 80 93 and gives U+2013.
  out.clear();
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      i += 1;
    } else if ((c & 0xE0) == 0xC0) {
      out.push_back(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
      i += 2;
    } else {
      out.push_back(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
      i += 3;
    }
  }
}

// The values are the encoding byte that ID3v2 puts in front of a text, so they go into the frame
// unchanged.
enum Encoding : std::uint8_t { kLatin1 = 0, kUtf16 = 1, kUtf8 = 3 };

// Generate fills this by position, as in {4, true, kUtf8}, so the order of the fields matters.
struct Style {
  int version = 3;           // 2, 3 or 4
  bool wideAlways = false;   // every text in the wide encoding, as Windows taggers write
  Encoding wide = kUtf16;    // the encoding of texts beyond ISO-8859-1
};

// ISO-8859-1 is used when every character fits into one byte: "Björk" does, while "Звезда" or a
// text with "–" (U+2013) takes the style's wide encoding. An empty text fits too.
Encoding EncodingFor(const Style& style, const std::string& text) {
  if (style.wideAlways) return style.wide;
  std::vector<char32_t> cps;
  Utf8ToCodePoints(text, cps);
  return std::all_of(cps.begin(), cps.end(), [](char32_t c) { return c <= 0xFF; }) ? kLatin1 : style.wide;
}

// The terminator is as wide as the encoding's unit: one zero byte, or two for UTF-16. An empty
// terminated UTF-16 text therefore becomes FF FE 00 00.
void AppendText(Bytes& out, Encoding enc, const std::string& text, bool terminated) {
  if (enc == kUtf8) {
    out.insert(out.end(), text.begin(), text.end());
    if (terminated) out.push_back(0);
    return;
  }
  std::vector<char32_t> cps;
  Utf8ToCodePoints(text, cps);
  // The byte order mark announces little-endian, which is why the low byte goes out first below:
  // U+0417 becomes 17 04.
  if (enc == kUtf16) out.insert(out.end(), {0xFF, 0xFE});
  for (char32_t c : cps) {
    out.push_back(static_cast<std::uint8_t>(c <= 0xFFFF ? c : '?'));
    if (enc == kUtf16) out.push_back(static_cast<std::uint8_t>(c <= 0xFFFF ? c >> 8 : 0));
  }
  if (terminated) out.push_back(0);
  if (terminated && enc == kUtf16) out.push_back(0);
}

// The header depends on the version: v2.2 has a three-letter id and a three-byte size, the later
// ones a four-letter id, a four-byte size and two flag bytes.
void Frame(Bytes& out, const Style& style, const char* id, const Bytes& body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  if (style.version == 2) {
    out.insert(out.end(), id, id + 3);
    out.insert(out.end(), {std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
  } else {
    out.insert(out.end(), id, id + 4);
    // v2.4 sizes carry seven bits a byte, v2.3 sizes eight. A body of 200 bytes is written as 00
    // 00 01 48 in v2.4 and as 00 00 00 C8 in v2.3; a reader that mixes them up loses its place at
    // the next frame.
    if (style.version == 4)
      out.insert(out.end(), {std::uint8_t((n >> 21) & 127), std::uint8_t((n >> 14) & 127), std::uint8_t((n >> 7) & 127),
                             std::uint8_t(n & 127)});
    else
      out.insert(out.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), body.begin(), body.end());
}

void TextFrame(Bytes& out, const Style& style, const char* id, const std::string& text) {
  const Encoding enc = EncodingFor(style, text);
  // The braces make a vector holding the encoding byte; with parentheses the value would be taken
  // as a length.
  Bytes body{enc};
  AppendText(body, enc, text, false);
  Frame(out, style, id, body);
}

// COMM and USLT: encoding, language, description, text.
void LanguageFrame(Bytes& out, const Style& style, const char* id, const std::string& text) {
  // One encoding byte covers both description and text, so it is chosen from the text and the
  // empty description is written in it as well.
  const Encoding enc = EncodingFor(style, text);
  Bytes body{enc, 'd', 'e', 'u'};
  AppendText(body, enc, "", true);
  AppendText(body, enc, text, false);
  Frame(out, style, id, body);
}

// Noise from a linear congruential generator between JPEG start and end markers: the same seed
// gives the same bytes, and nothing here needs to decode the picture. The minimum of 8 bytes
// leaves room for the six leading and two closing ones.
Bytes PictureData(std::size_t size, unsigned seed) {
  Bytes data(std::max<std::size_t>(size, 8));
  for (auto& b : data) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  const std::uint8_t soi[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
  std::copy(std::begin(soi), std::end(soi), data.begin());
  data[data.size() - 2] = 0xFF;
  data[data.size() - 1] = 0xD9;
  return data;
}

void PictureFrame(Bytes& out, const Style& style, std::uint8_t type, const std::string& description, const Bytes& data) {
  const Encoding enc = EncodingFor(style, description);
  Bytes body{enc};
  if (style.version == 2) {
    // v2.2 names the picture format by three fixed letters without a terminator, where later
    // versions have a zero-terminated MIME type.
    body.insert(body.end(), {'J', 'P', 'G'});
  } else {
    const std::string mime = "image/jpeg";
    body.insert(body.end(), mime.begin(), mime.end());
    body.push_back(0);
  }
  body.push_back(type);
  AppendText(body, enc, description, true);
  body.insert(body.end(), data.begin(), data.end());
  Frame(out, style, style.version == 2 ? "PIC" : "APIC", body);
}

// What was written into one file, texts in UTF-8. The timed readers compare title, artist and
// album against it, so a change to those texts while tagging must be made here too.
struct Entry {
  std::string path, title, artist, album, kind;
  int year = 0, track = 0;
  std::size_t picture = 0;  // bytes of the front cover, 0 for none
  bool large = false, id3v1 = false;
};

// Builds a whole tag: the frames first, then the ten-byte header, since the header needs their
// total size. Frame names are chosen by version, three letters for v2.2 and four for the others.
Bytes MakeTag(const Entry& e, const Style& style, std::size_t padding, unsigned seed) {
  const bool v22 = style.version == 2;
  Bytes frames;
  TextFrame(frames, style, v22 ? "TT2" : "TIT2", e.title);
  TextFrame(frames, style, v22 ? "TP1" : "TPE1", e.artist);
  TextFrame(frames, style, v22 ? "TAL" : "TALB", e.album);
  if (style.version == 4)
    TextFrame(frames, style, "TDRC", std::to_string(e.year) + "-05-12");
  else
    TextFrame(frames, style, v22 ? "TYE" : "TYER", std::to_string(e.year));
  TextFrame(frames, style, v22 ? "TRK" : "TRCK", std::to_string(e.track) + "/12");
  // v2.4 holds the genre number bare, the older versions in parentheses; both stand for Rock, as
  // does the 17 in the ID3v1 tag.
  TextFrame(frames, style, v22 ? "TCO" : "TCON", style.version == 4 ? "17" : "(17)");
  if (!v22) {
    TextFrame(frames, style, "TENC", "Vellomar Bench 1.0");
    TextFrame(frames, style, "TSSE", "LAME 3.100");
  }
  LanguageFrame(frames, style, v22 ? "COM" : "COMM", "Aus der Sammlung, Nr. " + std::to_string(e.track));
  if (e.picture) PictureFrame(frames, style, 3, "Cover", PictureData(e.picture, seed));
  if (e.large) {
    PictureFrame(frames, style, 4, "Rückseite", PictureData(150 * 1024, seed + 1));
    // The "–" in each line lies beyond ISO-8859-1, so the lyrics are always stored in the wide
    // encoding.
    std::string lyrics;
    while (lyrics.size() < 6000) lyrics += e.title + " – la la la, über den Wolken\n";
    LanguageFrame(frames, style, v22 ? "ULT" : "USLT", lyrics);
  }
  // The tag's size counts frames and padding but not the ten header bytes. It is written with
  // seven bits a byte in all versions: 1000 becomes 00 00 07 68.
  const std::size_t size = frames.size() + padding;
  Bytes tag{'I', 'D', '3', std::uint8_t(style.version), 0, 0, std::uint8_t((size >> 21) & 127),
            std::uint8_t((size >> 14) & 127), std::uint8_t((size >> 7) & 127), std::uint8_t(size & 127)};
  tag.insert(tag.end(), frames.begin(), frames.end());
  // Fills the padding with zeros up to the length the header promises; the audio must start right
  // behind it.
  tag.resize(10 + size, 0);
  return tag;
}

// Texts are cut to their field's width, and characters beyond one byte become "?". The entry
// itself keeps the full texts.
void AppendId3v1(Bytes& file, const Entry& e) {
  Bytes v1(128, 0);
  v1[0] = 'T', v1[1] = 'A', v1[2] = 'G';
  auto put = [&v1](std::size_t at, std::size_t width, const std::string& text) {
    std::vector<char32_t> cps;
    Utf8ToCodePoints(text, cps);
    for (std::size_t i = 0; i < width && i < cps.size(); ++i) v1[at + i] = std::uint8_t(cps[i] <= 0xFF ? cps[i] : '?');
  };
  put(3, 30, e.title);
  put(33, 30, e.artist);
  put(63, 30, e.album);
  put(93, 4, std::to_string(e.year));
  // Byte 125 stays zero, which marks byte 126 as a track number in ID3v1.1.
  v1[126] = std::uint8_t(e.track);
  v1[127] = 17;
  file.insert(file.end(), v1.begin(), v1.end());
}

// Tags written by mutagen and eyeD3 themselves, one job a line:
// tool, version, path, title, artist, album, year, track, picture bytes, ID3v1.
constexpr const char* kToolScript = R"PY(
import sys
import eyed3, eyed3.id3, logging
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TDRC, TRCK, TCON, COMM, APIC, TXXX
logging.getLogger("eyed3").setLevel(logging.ERROR)
def picture(n, seed):
    import random
    r = random.Random(seed)
    return b"\xff\xd8\xff\xe0\x00\x10" + r.randbytes(max(n - 8, 0)) + b"\xff\xd9"
for line in open(sys.argv[1], encoding="utf-8"):
    tool, version, path, title, artist, album, year, track, pic, v1 = line.rstrip("\n").split("\t")
    version, pic, v1 = int(version), int(pic), v1 == "1"
    if tool == "mutagen":
        t = ID3()
        t.add(TIT2(encoding=3, text=title)); t.add(TPE1(encoding=3, text=artist)); t.add(TALB(encoding=3, text=album))
        t.add(TDRC(encoding=3, text=year)); t.add(TRCK(encoding=3, text=track + "/12")); t.add(TCON(encoding=3, text="Rock"))
        t.add(COMM(encoding=3, lang="deu", desc="", text="Aus der Sammlung"))
        t.add(TXXX(encoding=3, desc="replaygain_track_gain", text="-6.20 dB"))
        if pic:
            t.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="Cover", data=picture(pic, len(path))))
        t.save(path, v2_version=version, v1=2 if v1 else 0)
    else:
        t = eyed3.id3.Tag()
        t.title, t.artist, t.album = title, artist, album
        t.track_num = (int(track), 12)
        t.recording_date = eyed3.core.Date(int(year))
        t.genre = "Rock"
        t.comments.set("Aus der Sammlung", description="", lang=b"deu")
        if pic:
            t.images.set(3, picture(pic, len(path)), "image/jpeg", "Cover")
        t.save(path, version=(2, version, 0), encoding="utf16" if version == 3 else "utf8")
)PY";

// Makes the files and returns what each should contain. One encoded tone serves as the audio of
// the files not written by lame itself; tags for mutagen and eyeD3 are gathered as jobs and
// written by a single Python run after the loop. A missing tool ends the program with code 2.
std::vector<Entry> Generate(const std::string& folder, int count) {
  const std::string wav = folder + "/tone.wav", mp3 = folder + "/tone.mp3", cover = folder + "/cover.jpg";
  if (Run({"sox", "-q", "-n", "-r", "44100", "-c", "2", wav, "synth", "0.5", "sine", "440"}) != 0 ||
      Run({"lame", "--quiet", "-b", "128", wav, mp3}) != 0) {
    std::fprintf(stderr, "sox and lame are needed to make the collection\n");
    std::exit(2);
  }
  const Bytes audio = ReadAll(mp3);
  static const char* kArtists[] = {"Die Ärzte", "Herbert Grönemeyer", "Böhse Onkelz", "Mötley Crüe", "Kraftwerk",
                                   "Nena", "Rammstein", "Die Toten Hosen", "Einstürzende Neubauten", "Мумий Тролль",
                                   "Udo Jürgens", "Björk", "Sigur Rós", "Motörhead", "Blümchen"};
  static const char* kWords[] = {"Über", "den", "Wolken", "Männer", "Schön", "Größe", "Straße", "Nacht", "Liebe",
                                 "Frühling", "Küste", "Ölfeld", "Märchen", "Звезда", "Weiß", "Tränen"};
  std::vector<Entry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  unsigned seed = 12345;
  // A fixed seed makes the choices repeatable for a given count. The shift drops the low bits,
  // which repeat after short periods in this kind of generator. Adding or removing a call changes
  // the entries that follow.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  std::ostringstream jobs;
  // 2000 files give 12, 100 give 5 and fewer than 20 none. The limit of 12 keeps these files below
  // slot 13, so they take none of the Python tools' share.
  const int lameFiles = std::min(12, count / 20);
  for (int i = 0; i < count; ++i) {
    Entry e;
    e.artist = kArtists[next() % std::size(kArtists)];
    const unsigned words = 1 + next() % 4;
    for (unsigned w = 0; w < words; ++w) e.title += std::string(w ? " " : "") + kWords[next() % std::size(kWords)];
    // The running number makes titles distinct, so a value left over from the previously read file
    // shows up as a mismatch.
    e.title += " " + std::to_string(i);
    // Twelve files share an album number. Every third file has " – Live" added, which forces the
    // wide encoding even where title and artist fit ISO-8859-1.
    e.album = "Album " + std::to_string(i / 12) + (i % 3 ? "" : " – Live");
    e.year = 1970 + int(next() % 50);
    e.track = i % 12 + 1;
    // Three draws in four give a picture of 51200 to 204799 bytes; the size is drawn only when
    // there is one.
    e.picture = next() % 4 ? 50 * 1024 + next() % (150 * 1024) : 0;
    e.id3v1 = next() % 3 == 0;
    // Files 50, 147, 244 and so on: 21 of 2000.
    e.large = i % 97 == 50;
    if (e.large) e.picture = 700 * 1024;
    const fs::path dir = fs::path(folder) / std::to_string(i % 16);
    fs::create_directories(dir);
    e.path = (dir / ("track" + std::to_string(i) + ".mp3")).string();

    const int slot = i % 20;
    if (i < lameFiles) {
      // lame takes its texts as ISO-8859-1 bytes: plain ASCII ones here.
      e.kind = "lame v2.3";
      e.artist = "Kraftwerk";
      e.title = "Radioaktivitaet " + std::to_string(i);
      e.album = "Album " + std::to_string(i);
      // Sizes go from 60 to 120 KB in four steps. The entry's texts are replaced above before lame
      // gets them, so the later comparison expects what was passed on its command line.
      e.picture = 60 * 1024 + (i % 4) * 20 * 1024;
      WriteAll(cover, PictureData(e.picture, unsigned(i)));
      if (Run({"lame", "--quiet", "-b", "128", "--add-id3v2", "--tt", e.title, "--ta", e.artist, "--tl", e.album, "--ty",
               std::to_string(e.year), "--tn", std::to_string(e.track), "--ti", cover, wav, e.path}) != 0) {
        std::fprintf(stderr, "lame could not write %s\n", e.path.c_str());
        std::exit(2);
      }
    } else if (slot >= 13 && slot <= 17) {
      // Slots 13 to 15 go to mutagen, 16 and 17 to eyeD3; 15 and 17 are written as v2.3, the
      // others as v2.4.
      const bool mutagen = slot <= 15;
      e.kind = std::string(mutagen ? "mutagen" : "eyeD3") + (slot == 15 || slot == 17 ? " v2.3" : " v2.4");
      if (e.large) e.picture = 300 * 1024;
      // The bare audio has to exist before the Python run, which adds the tag to the file at this
      // path.
      WriteAll(e.path, audio);
      // The fields are split at tabs and the jobs at line ends, so no text may contain either. The
      // order must match the unpacking in the script.
      jobs << (mutagen ? "mutagen" : "eyed3") << '\t' << (slot == 15 || slot == 17 ? 3 : 4) << '\t' << e.path << '\t'
           << e.title << '\t' << e.artist << '\t' << e.album << '\t' << e.year << '\t' << e.track << '\t' << e.picture
           << '\t' << (e.id3v1 && mutagen ? 1 : 0) << '\n';
      // The script writes an ID3v1 tag only through mutagen; clearing the flag keeps the count in
      // Describe right.
      if (!mutagen) e.id3v1 = false;
    } else {
      Style style;
      if (slot <= 4) {
        e.kind = "own v2.3";
      } else if (slot <= 6) {
        e.kind = "own v2.3 UTF-16";
        style.wideAlways = true;
      } else if (slot <= 9) {
        e.kind = "own v2.4 UTF-8";
        style = {4, true, kUtf8};
      } else if (slot <= 11) {
        e.kind = "own v2.4 UTF-16";
        style = {4, false, kUtf16};
      } else {
        // Reached by slots 12, 18 and 19; the last two add more plain v2.3 files to those of slots
        // 0 to 4.
        e.kind = slot == 12 ? "own v2.2" : "own v2.3";
        style.version = slot == 12 ? 2 : 3;
      }
      // Padding of 256 to 4351 bytes varies where the audio starts.
      Bytes file = MakeTag(e, style, 256 + next() % 4096, unsigned(i));
      // The ID3v2 tag stands before the audio, an ID3v1 tag in the last 128 bytes of the file, so
      // the order of these appends is fixed.
      file.insert(file.end(), audio.begin(), audio.end());
      if (e.id3v1) AppendId3v1(file, e);
      WriteAll(e.path, file);
    }
    entries.push_back(std::move(e));
  }
  const std::string jobFile = folder + "/jobs.tsv", script = folder + "/tag_with_tools.py";
  // The unnamed streams are closed at the end of their statements, so both files are complete
  // before Python opens them.
  std::ofstream(jobFile) << jobs.str();
  std::ofstream(script) << kToolScript;
  // Debian's interpreter, which has python3-mutagen and python3-eyed3.
  if (!jobs.str().empty() && Run({"/usr/bin/python3", script, jobFile}) != 0) {
    std::fprintf(stderr, "mutagen and eyeD3 (python3-mutagen, python3-eyed3) are needed to make the collection\n");
    std::exit(2);
  }
  // Some of these may not exist, such as cover.jpg when lame tagged no file; removing a missing
  // file is not an error.
  for (const char* f : {"tone.wav", "cover.jpg", "jobs.tsv", "tag_with_tools.py"}) fs::remove(folder + "/" + f);
  return entries;
}

void Describe(const std::vector<Entry>& entries) {
  std::map<std::string, int> kinds;
  std::map<std::string, std::string> samples;
  std::uintmax_t bytes = 0;
  int pictures = 0, large = 0, v1 = 0;
  for (const Entry& e : entries) {
    // The count is zero the first time a kind is seen, so the sample is the first file of that
    // kind.
    if (kinds[e.kind]++ == 0) samples[e.kind] = e.path;
    bytes += fs::file_size(e.path);
    pictures += e.picture > 0;
    large += e.large;
    v1 += e.id3v1;
  }
  std::printf("collection: %zu files, %.1f MB; %d with a cover picture (50-200 KB, 700 KB in large tags), %d large tags, "
              "%d with an ID3v1 tag too\n",
              entries.size(), double(bytes) / 1e6, pictures, large, v1);
  for (const auto& [kind, n] : kinds) std::printf("  %-18s %5d  (e.g. %s)\n", kind.c_str(), n, samples[kind].c_str());
}

using Clock = std::chrono::steady_clock;

struct Result {
  double seconds;
  std::size_t mismatches;
};

// An exact comparison of UTF-8 bytes; a cut text, a wrong encoding or a trailing zero counts as a
// difference.
bool Differs(const Entry& e, const std::string& title, const std::string& artist, const std::string& album) {
  return title != e.title || artist != e.artist || album != e.album;
}

// One tag object is used for the whole pass. Fetching the three texts and comparing them is timed
// too, the same work as in the TagLib pass, so the rates can be compared.
Result ReadWithBrantag(brantag::ID3v2& tag, const std::vector<Entry>& entries) {
  std::size_t mismatches = 0;
  const auto start = Clock::now();
  for (const Entry& e : entries) {
    tag.ReadTag(e.path);
    const std::string title = tag.GetFrameValue(brantag::eTitle);
    const std::string artist = tag.GetFrameValue(brantag::eArtist);
    const std::string album = tag.GetFrameValue(brantag::eAlbum);
    if (Differs(e, title, artist, album)) ++mismatches;
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), mismatches};
}

Result ReadWithTagLib(const std::vector<Entry>& entries) {
  std::size_t mismatches = 0;
  const auto start = Clock::now();
  for (const Entry& e : entries) {
    TagLib::MPEG::File file(e.path.c_str(), false);  // tags only, as Brantag
    // The tag belongs to the file object and is valid only while that lives. A null pointer means
    // no ID3v2 tag, counted as one mismatch.
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    if (!tag) {
      ++mismatches;
      continue;
    }
    // true asks for UTF-8, the form the entries are kept in.
    const std::string title = tag->title().to8Bit(true);
    const std::string artist = tag->artist().to8Bit(true);
    const std::string album = tag->album().to8Bit(true);
    if (Differs(e, title, artist, album)) ++mismatches;
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), mismatches};
}

// The reads callgrind counts (--toggle-collect='*ProfiledReads*').
[[gnu::noinline]] std::size_t ProfiledReads(const std::string& path, int repeat, bool taglib, brantag::ID3v2* tag) {
  // The lengths are summed and printed by main, so the texts read are really used and the two
  // readers' totals can be compared.
  std::size_t chars = 0;
  for (int i = 0; i < repeat; ++i) {
    if (taglib) {
      TagLib::MPEG::File file(path.c_str(), false);
      if (TagLib::ID3v2::Tag* t = file.ID3v2Tag())
        chars += t->title().to8Bit(true).size() + t->artist().to8Bit(true).size() + t->album().to8Bit(true).size();
    } else {
      tag->ReadTag(path);
      chars += tag->GetFrameValue(brantag::eTitle).size() + tag->GetFrameValue(brantag::eArtist).size() +
               tag->GetFrameValue(brantag::eAlbum).size();
    }
  }
  return chars;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 2000, rounds = 7, repeat = 10;
  std::string keep, profile, reader = "brantag";
  // Options come in pairs of name and value: an unknown name is skipped with its value, and a last
  // name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--files") count = std::atoi(argv[i + 1]);
    else if (a == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--keep") keep = argv[i + 1];
    else if (a == "--profile") profile = argv[i + 1];
    else if (a == "--repeat") repeat = std::atoi(argv[i + 1]);
    else if (a == "--reader") reader = argv[i + 1];
  }
  // Profiling reads an existing file and leaves before a collection is made.
  if (!profile.empty()) {
    brantag::ID3v2 tag = brantag::ID3v2::Create();
    // The first read pays for lazy set-up; it is not counted.
    if (reader == "taglib") {
      TagLib::MPEG::File warm(profile.c_str(), false);
      (void)warm.ID3v2Tag();
    } else {
      tag.ReadTag(profile);
    }
    std::printf("%zu characters\n", ProfiledReads(profile, repeat, reader == "taglib", &tag));
    return 0;
  }
  std::string folder = keep;
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so it works on the string's own buffer and folder holds
    // the real name afterwards.
    folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/brantag-bench-XXXXXX";
    if (!::mkdtemp(folder.data())) return 2;
  } else {
    fs::create_directories(folder);
  }

  auto t0 = Clock::now();
  const std::vector<Entry> entries = Generate(folder, count);
  std::printf("generated %d tagged mp3 files in %.2f s under %s\n", count,
              std::chrono::duration<double>(Clock::now() - t0).count(), folder.c_str());
  Describe(entries);

  brantag::ID3v2 tag = brantag::ID3v2::Create();
  std::printf("Brantag library: %s\n", tag.Library()->Path().c_str());

  // Warm the page cache and both code paths once before timing.
  for (const Entry& e : entries) (void)ReadAll(e.path);
  // The results of this warm-up pass are dropped, mismatches included.
  ReadWithBrantag(tag, entries);
  ReadWithTagLib(entries);

  std::vector<double> brantagRates, tagLibRates, ratios, loads;
  std::size_t badBrantag = 0, badTagLib = 0;
  for (int r = 0; r < rounds; ++r) {
    // Alternating who goes first evens out a load that changes during the round.
    const bool brantagFirst = r % 2 == 0;
    // Both start at zero because Brantag's result is assigned either before or after TagLib's.
    Result b{}, t{};
    if (brantagFirst) b = ReadWithBrantag(tag, entries);
    t = ReadWithTagLib(entries);
    if (!brantagFirst) b = ReadWithBrantag(tag, entries);
    brantagRates.push_back(count / b.seconds);
    tagLibRates.push_back(count / t.seconds);
    // Taken within the round, so a slow spell of the machine that hits both readers largely
    // cancels out.
    ratios.push_back(brantagRates.back() / tagLibRates.back());
    loads.push_back(LoadAverage());
    // Summed over the rounds: one file read wrongly in each of 7 rounds counts as 7.
    badBrantag += b.mismatches;
    badTagLib += t.mismatches;
    std::printf("round %d: Brantag %.0f files/s, TagLib %.0f files/s, ratio %.2f, load %.2f\n", r + 1,
                brantagRates.back(), tagLibRates.back(), brantagRates.back() / tagLibRates.back(), loads.back());
  }
  const double brantagRate = Median(brantagRates), tagLibRate = Median(tagLibRates);
  // A million divided by the rate gives microseconds a file: 20000 files/s is 50 us.
  std::printf("Brantag: %.0f files/s, %.1f us a file (median of %d)\n", brantagRate, 1e6 / brantagRate, rounds);
  std::printf("TagLib:  %.0f files/s, %.1f us a file (median of %d)\n", tagLibRate, 1e6 / tagLibRate, rounds);
  // The ratio within a round compares the two under the same load.
  std::printf("ratio Brantag/TagLib: %.2f (of the medians), %.2f (median of the rounds' ratios); load average (1 min) "
              "during the rounds %.2f-%.2f on %ld cores\n",
              brantagRate / tagLibRate, Median(ratios), *std::min_element(loads.begin(), loads.end()),
              *std::max_element(loads.begin(), loads.end()), ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("values differing from the written tags: Brantag %zu, TagLib %zu\n", badBrantag, badTagLib);

  // Tags Brantag writes (frames well over 127 bytes among them) as TagLib reads them.
  std::size_t badWritten = 0;
  // This part rewrites the first files of the collection, at most 200, with new titles. It must
  // stay behind the timed rounds, whose comparison expects the entries' own texts.
  const std::size_t sample = std::min<std::size_t>(entries.size(), 200);
  for (std::size_t i = 0; i < sample; ++i) {
    const Entry& e = entries[i];
    // The tail grows from 150 to 349 letters, so sizes pass 127, where seven-bit and plain size
    // bytes begin to differ. The "–" and the "Ж" cannot be stored as ISO-8859-1.
    const std::string title = e.title + " – " + std::string(150 + i, 'x');
    // Reading first loads the existing frames; the album is not set again, so the check below also
    // shows whether it survives the rewrite.
    tag.ReadTag(e.path);
    tag.SetFrameValue(brantag::eTitle, title);
    tag.SetFrameValue(brantag::eArtist, e.artist + " Ж");
    tag.WriteTag(e.path);
    TagLib::MPEG::File file(e.path.c_str(), false);
    TagLib::ID3v2::Tag* read = file.ID3v2Tag();
    if (!read || read->title().to8Bit(true) != title || read->artist().to8Bit(true) != e.artist + " Ж" ||
        read->album().to8Bit(true) != e.album)
      ++badWritten;
  }
  std::printf("files rewritten by Brantag and read back by TagLib: %zu, differing: %zu\n", sample, badWritten);

  // Only the temporary folder is removed; one named with --keep stays, with its first files
  // rewritten.
  if (keep.empty()) fs::remove_all(folder);
  // 0 needs a run without a single difference, whatever the speeds were; 1 means differing values.
  return (badBrantag == 0 && badTagLib == 0 && badWritten == 0) ? 0 : 1;
}

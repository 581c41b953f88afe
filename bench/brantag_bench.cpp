// Reads the ID3v2.3 tags of a generated collection of mp3 files with Brantag
// (through its shared library, as the program does) and with TagLib, in the
// same run over the same files with a warm cache, and prints files per second.
//
//   brantag_bench [--files N] [--rounds R] [--keep FOLDER]
//
// The collection: one short tone encoded once with lame, written N times with
// ID3v2.3 tags of varied artists and titles (umlauts, some Cyrillic in UTF-16)
// in front of it, by a small tag writer of this program's own.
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
#include <string>
#include <vector>

#include "brantag/client.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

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
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- a minimal ID3v2.3 writer (independent of the library under test) ----------

void Utf8ToCodePoints(const std::string& s, std::vector<char32_t>& out) {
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

void TextFrame(Bytes& out, const char* id, const std::string& text, bool comment = false) {
  std::vector<char32_t> cps;
  Utf8ToCodePoints(text, cps);
  const bool latin1 = std::all_of(cps.begin(), cps.end(), [](char32_t c) { return c <= 0xFF; });
  Bytes body{static_cast<std::uint8_t>(latin1 ? 0 : 1)};
  if (comment) {
    body.insert(body.end(), {'d', 'e', 'u'});
    if (latin1)
      body.push_back(0);
    else
      body.insert(body.end(), {0xFF, 0xFE, 0, 0});
  }
  if (!latin1) body.insert(body.end(), {0xFF, 0xFE});
  for (char32_t c : cps) {
    body.push_back(static_cast<std::uint8_t>(c));
    if (!latin1) body.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  const auto n = static_cast<std::uint32_t>(body.size());
  out.insert(out.end(), id, id + 4);
  out.insert(out.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n), 0, 0});
  out.insert(out.end(), body.begin(), body.end());
}

Bytes MakeTag(const std::string& title, const std::string& artist, const std::string& album, int year, int track) {
  Bytes frames;
  TextFrame(frames, "TIT2", title);
  TextFrame(frames, "TPE1", artist);
  TextFrame(frames, "TALB", album);
  TextFrame(frames, "TYER", std::to_string(year));
  TextFrame(frames, "TRCK", std::to_string(track));
  TextFrame(frames, "TCON", "(17)");
  TextFrame(frames, "COMM", "Aus der Sammlung, Nr. " + std::to_string(track), true);
  const std::size_t size = frames.size() + 512;  // padding, as taggers leave it
  Bytes tag{'I', 'D', '3', 3, 0, 0, std::uint8_t((size >> 21) & 127), std::uint8_t((size >> 14) & 127),
            std::uint8_t((size >> 7) & 127), std::uint8_t(size & 127)};
  tag.insert(tag.end(), frames.begin(), frames.end());
  tag.resize(10 + size, 0);
  return tag;
}

struct Entry {
  std::string path, title, artist;
};

std::vector<Entry> Generate(const std::string& folder, int count) {
  const std::string wav = folder + "/tone.wav", mp3 = folder + "/tone.mp3";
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
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int i = 0; i < count; ++i) {
    Entry e;
    e.artist = kArtists[next() % std::size(kArtists)];
    const unsigned words = 1 + next() % 4;
    for (unsigned w = 0; w < words; ++w) e.title += std::string(w ? " " : "") + kWords[next() % std::size(kWords)];
    e.title += " " + std::to_string(i);
    const fs::path dir = fs::path(folder) / e.artist.substr(0, 1);
    fs::create_directories(dir);
    e.path = (dir / ("track" + std::to_string(i) + ".mp3")).string();
    Bytes file = MakeTag(e.title, e.artist, "Album " + std::to_string(i / 12), 1970 + int(next() % 50), i % 12 + 1);
    file.insert(file.end(), audio.begin(), audio.end());
    std::ofstream(e.path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    entries.push_back(std::move(e));
  }
  return entries;
}

using Clock = std::chrono::steady_clock;

struct Result {
  double seconds;
  std::size_t mismatches;
};

Result ReadWithBrantag(brantag::ID3v2& tag, const std::vector<Entry>& entries) {
  std::size_t mismatches = 0;
  const auto start = Clock::now();
  for (const Entry& e : entries) {
    tag.ReadTag(e.path);
    const std::string title = tag.GetFrameValue(brantag::eTitle);
    const std::string artist = tag.GetFrameValue(brantag::eArtist);
    const std::string album = tag.GetFrameValue(brantag::eAlbum);
    if (title != e.title || artist != e.artist || album.empty()) ++mismatches;
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), mismatches};
}

Result ReadWithTagLib(const std::vector<Entry>& entries) {
  std::size_t mismatches = 0;
  const auto start = Clock::now();
  for (const Entry& e : entries) {
    TagLib::MPEG::File file(e.path.c_str(), false);  // tags only, as Brantag
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    if (!tag) {
      ++mismatches;
      continue;
    }
    const std::string title = tag->title().to8Bit(true);
    const std::string artist = tag->artist().to8Bit(true);
    const std::string album = tag->album().to8Bit(true);
    if (title != e.title || artist != e.artist || album.empty()) ++mismatches;
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), mismatches};
}

}  // namespace

int main(int argc, char** argv) {
  int count = 10000, rounds = 3;
  std::string keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--files") count = std::atoi(argv[i + 1]);
    else if (a == "--rounds") rounds = std::atoi(argv[i + 1]);
    else if (a == "--keep") keep = argv[i + 1];
  }
  std::string folder = keep;
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/brantag-bench-XXXXXX";
    if (!::mkdtemp(folder.data())) return 2;
  } else {
    fs::create_directories(folder);
  }

  auto t0 = Clock::now();
  const std::vector<Entry> entries = Generate(folder, count);
  std::printf("generated %d tagged mp3 files in %.2f s under %s\n", count,
              std::chrono::duration<double>(Clock::now() - t0).count(), folder.c_str());

  brantag::ID3v2 tag = brantag::ID3v2::Create();
  std::printf("Brantag library: %s\n", tag.Library()->Path().c_str());

  // Warm the page cache and both code paths once before timing.
  for (const Entry& e : entries) (void)ReadAll(e.path);
  ReadWithBrantag(tag, entries);
  ReadWithTagLib(entries);

  double bestBrantag = 1e9, bestTagLib = 1e9;
  std::size_t badBrantag = 0, badTagLib = 0;
  for (int r = 0; r < rounds; ++r) {
    const Result b = ReadWithBrantag(tag, entries);
    const Result t = ReadWithTagLib(entries);
    bestBrantag = std::min(bestBrantag, b.seconds);
    bestTagLib = std::min(bestTagLib, t.seconds);
    badBrantag += b.mismatches;
    badTagLib += t.mismatches;
    std::printf("round %d: Brantag %.0f files/s, TagLib %.0f files/s\n", r + 1, count / b.seconds, count / t.seconds);
  }
  const double brantagRate = count / bestBrantag, tagLibRate = count / bestTagLib;
  std::printf("Brantag: %.0f files/s (best of %d)\n", brantagRate, rounds);
  std::printf("TagLib:  %.0f files/s (best of %d)\n", tagLibRate, rounds);
  std::printf("ratio Brantag/TagLib: %.2f\n", brantagRate / tagLibRate);
  std::printf("values differing from the generated tags: Brantag %zu, TagLib %zu\n", badBrantag, badTagLib);

  // Tags Brantag writes (frames well over 127 bytes among them) as TagLib reads them.
  std::size_t badWritten = 0;
  const std::size_t sample = std::min<std::size_t>(entries.size(), 200);
  for (std::size_t i = 0; i < sample; ++i) {
    const Entry& e = entries[i];
    const std::string title = e.title + " – " + std::string(150 + i, 'x');
    tag.ReadTag(e.path);
    tag.SetFrameValue(brantag::eTitle, title);
    tag.SetFrameValue(brantag::eArtist, e.artist + " Ж");
    tag.WriteTag(e.path);
    TagLib::MPEG::File file(e.path.c_str(), false);
    TagLib::ID3v2::Tag* read = file.ID3v2Tag();
    if (!read || read->title().to8Bit(true) != title || read->artist().to8Bit(true) != e.artist + " Ж" ||
        read->album().to8Bit(true).empty())
      ++badWritten;
  }
  std::printf("files rewritten by Brantag and read back by TagLib: %zu, differing: %zu\n", sample, badWritten);

  if (keep.empty()) fs::remove_all(folder);
  return (badBrantag == 0 && badTagLib == 0 && badWritten == 0) ? 0 : 1;
}

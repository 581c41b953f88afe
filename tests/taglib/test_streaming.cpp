// Large files are streamed: a 500 MB file is rewritten with bounded memory,
// and a tag size larger than the file is never allocated.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "ID3v2.h"
#include "support.h"

using namespace brantag::core;
using namespace support;

namespace {

// ru_maxrss is the high-water mark of the whole process and does not fall when memory is freed, so
// the difference of two readings is how much the peak grew between them.
long PeakRssKiB() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

Bytes ReadRange(const std::string& path, std::uint64_t offset, std::size_t n) {
  Bytes b(n);
  const int fd = ::open(path.c_str(), O_RDONLY);
  REQUIRE(fd >= 0);
  // A range that runs past the end of the file gives a short count, which the check below turns
  // into a failure instead of handing back a partly filled buffer.
  const ssize_t got = ::pread(fd, b.data(), n, static_cast<off_t>(offset));
  ::close(fd);
  REQUIRE(got == static_cast<ssize_t>(n));
  return b;
}

constexpr std::uint64_t kAudio = 500ull * 1024 * 1024;

}  // namespace

TEST(large_file_rewritten_with_bounded_memory) {
  TempDir dir;
  const std::string file = dir / "big.mp3";
  const Bytes tag = Tag(3, Frame("TIT2", TextBody("big")) + Frame("APIC", Bytes(5000, 7)), 100);
  const Bytes head = Audio(4096, 3), tail = Audio(4096, 9);
  {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    REQUIRE(fd >= 0);
    REQUIRE(::pwrite(fd, tag.data(), tag.size(), 0) == static_cast<ssize_t>(tag.size()));
    REQUIRE(::pwrite(fd, head.data(), head.size(), static_cast<off_t>(tag.size())) == 4096);
    // Extending the length leaves a hole that reads back as zeros, so 500 MB of audio costs almost
    // no disk writes. The check at kAudio / 2 relies on those zeros.
    REQUIRE(::ftruncate(fd, static_cast<off_t>(tag.size() + kAudio)) == 0);  // sparse middle
    REQUIRE(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(tag.size() + kAudio - 4096)) == 4096);
    ::close(fd);
  }
  const long before = PeakRssKiB();
  clsID3v2 t;
  t.ReadTag(file);
  CHECK_EQ(t.GetFrameValue(2), std::string("big"));
  t.SetFrameValue(2, std::string(3000, 'T'));
  t.WriteTag(file);
  const long after = PeakRssKiB();
  std::fprintf(stderr, "peak RSS %ld KiB before, %ld KiB after rewriting %llu MB\n", before, after,
               static_cast<unsigned long long>(kAudio >> 20));
  // The limit is 32 MiB of growth against a 500 MiB file, so holding even a tenth of the audio in
  // memory would fail here.
  CHECK(after - before < 32 * 1024);

  clsID3v2 back;
  back.ReadTag(file);
  CHECK_EQ(back.GetFrameValue(2), std::string(3000, 'T'));
  const Bytes first = ReadRange(file, 0, 10);
  // The tag size sits in bytes 6 to 9, seven bits each with the highest first, and leaves out the
  // ten header bytes. Bytes 0, 0, 2, 1 would give 10 + 257 = 267.
  const std::size_t tagEnd =
      10 + ((std::size_t(first[6]) << 21) | (std::size_t(first[7]) << 14) | (std::size_t(first[8]) << 7) | first[9]);
  CHECK_EQ(std::filesystem::file_size(file), tagEnd + kAudio);
  CHECK(ReadRange(file, tagEnd, 4096) == head);
  CHECK(ReadRange(file, tagEnd + kAudio - 4096, 4096) == tail);
  CHECK(ReadRange(file, tagEnd + kAudio / 2, 16) == Bytes(16, 0));

  // With the tag gone the audio starts at offset 0, so the length must be exactly kAudio.
  t.RemoveTag(file);
  CHECK_EQ(std::filesystem::file_size(file), kAudio);
  CHECK(ReadRange(file, 0, 4096) == head);
  CHECK(PeakRssKiB() - before < 32 * 1024);
}

TEST(declared_tag_size_is_not_allocated) {
  TempDir dir;
  const std::string file = dir / "lie.mp3";
  // 0x7F7F7F7F in the 7-bit code: 256 MB declared, a few bytes present.
  Bytes bytes = B("ID3") + Bytes{3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F} + Frame("TIT2", TextBody("t"));
  bytes.resize(40000, 0);
  WriteFile(file, bytes);
  const long before = PeakRssKiB();
  clsID3v2 t;
  // Reading three times with one object also catches growth that adds up from one read to the
  // next.
  for (int i = 0; i < 3; ++i) t.ReadTag(file);
  CHECK_EQ(t.GetFrameValue(2), std::string("t"));
  CHECK(PeakRssKiB() - before < 16 * 1024);
}

TEST_MAIN

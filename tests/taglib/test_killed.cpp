// Tag writes killed with SIGKILL at random points: the file is always the
// old or the new version, and the next write of it leaves no temporary file.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "FileFunctions.h"
#include "ID3v2.h"
#include "TagHeader.h"
#include "TagWriter.h"
#include "support.h"

using namespace brantag::core;
using namespace support;

namespace {

// What WriteTag makes of the file with the title set: the new tag, then the audio.
Bytes Expected(const std::string& file, const std::string& title) {
  clsID3v2 tag;
  tag.ReadTag(file);
  tag.SetFrameValue(2, title);
  const Bytes now = ReadFile(file);
  const auto header = TagHeader::Parse(now);
  const std::size_t oldTag = header ? static_cast<std::size_t>(header->CompleteSize()) : 0;
  return RenderTag(tag.Frames(), "test") + Bytes(now.begin() + long(oldTag), now.end());
}

// Writes the title in a child; returns its pid once it is about to call WriteTag.
pid_t StartWrite(const std::string& file, const std::string& title) {
  int ready[2];
  REQUIRE(::pipe(ready) == 0);
  const pid_t pid = ::fork();
  REQUIRE(pid >= 0);
  if (pid == 0) {
    ::close(ready[0]);
    int code = 0;
    try {
      clsID3v2 tag;
      tag.ReadTag(file);
      tag.SetFrameValue(2, title);
      (void)!::write(ready[1], "r", 1);
      tag.WriteTag(file);
    } catch (...) {
      code = 1;
    }
    ::_exit(code);
  }
  ::close(ready[1]);
  char c;
  while (::read(ready[0], &c, 1) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  return pid;
}

std::vector<std::string> TempFilesIn(const std::string& dir) {
  std::vector<std::string> out;
  for (const std::string& name : ListDir(dir))
    if (name != "song.mp3") out.push_back(name);
  return out;
}

}  // namespace

TEST(killed_writes_leave_old_or_new_file) {
  TempDir dir;
  const std::string file = dir / "song.mp3";
  WriteFile(file, Tag(3, Frame("TIT2", TextBody("v0")) + Frame("TPE1", TextBody("Artist")), 200) + Audio(3 << 20));

  // How long one write takes here, so that kills fall before, inside and after writes.
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(StartWrite(file, "v0"), &status, 0);
  REQUIRE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

  const unsigned seed = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count());
  std::fprintf(stderr, "  one write takes %lld us; seed %u\n", static_cast<long long>(took.count()), seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<long long> delay(0, took.count() * 3 / 2);

  int oldSeen = 0, newSeen = 0, leftoversSeen = 0;
  for (int round = 1; round <= 50; ++round) {
    const Bytes before = ReadFile(file);
    const std::string title = "v" + std::to_string(round);
    const Bytes after = Expected(file, title);

    const pid_t pid = StartWrite(file, title);
    const long long us = delay(random);
    const timespec pause{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    ::nanosleep(&pause, nullptr);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);

    const Bytes now = ReadFile(file);
    const bool isOld = now == before, isNew = now == after;
    if (!isOld && !isNew) {
      check::Fail(__FILE__, __LINE__, "round " + std::to_string(round) + ": the file is neither old nor new");
      break;
    }
    oldSeen += isOld;
    newSeen += isNew && !isOld;
    // Each write removes what the killed one before it left: never more than one leftover.
    const std::vector<std::string> temps = TempFilesIn(dir.path());
    CHECK(temps.size() <= 1);
    for (const std::string& name : temps) {
      CHECK_EQ(name[0], '.');
      CHECK(name.size() > 7 && name.substr(name.size() - 7) == ".tagtmp");
      ++leftoversSeen;
    }
  }
  std::fprintf(stderr, "  old %d, new %d, rounds with a leftover %d\n", oldSeen, newSeen, leftoversSeen);

  // One more write: the file is whole and no temporary file is left.
  clsID3v2 tag;
  tag.ReadTag(file);
  CHECK_EQ(tag.GetFrameValue(3), std::string("Artist"));
  tag.SetFrameValue(2, "last");
  tag.WriteTag(file);
  CHECK(TempFilesIn(dir.path()).empty());
  clsID3v2 back;
  back.ReadTag(file);
  CHECK_EQ(back.GetFrameValue(2), std::string("last"));
  const Bytes final = ReadFile(file);
  CHECK(Bytes(final.end() - long(3 << 20), final.end()) == Audio(3 << 20));
}

TEST_MAIN

// Helpers shared by the tag library's tests: temporary folders, files, tag
// bytes built by hand, expected failures.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "check.h"
#include "ErrConsts.h"

namespace support {

using Bytes = std::vector<std::uint8_t>;

// Provides scratch folders that clean up after themselves, file access, hand-built ID3v2 bytes and
// a way to run programs. The byte builders return vectors joined by operator+, so a tag is
// composed from the inside out: a body goes into Frame or Frame22, the joined frames go into Tag,
// and Audio follows before WriteFile stores the result. Deflate and CHECK_RAISES report through
// the check harness, whereas TempDir and WriteFile throw std::runtime_error when they fail.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brantag-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so the path is copied to m_path only after
    // it succeeds.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // Tests make read-only folders; every folder below must be writable again before it can be emptied.
    namespace fs = std::filesystem;
    // The error_code overloads keep filesystem errors from throwing out of the destructor.
    std::error_code ec;
    // The top folder comes first because the iterator opens it on construction.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      std::error_code ignored;
      // The iterator enters a folder on the next increment, so its permissions must be restored
      // before that. Symbolic links are skipped because fs::permissions follows them and would
      // change the target, which may lie outside this folder.
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(m_path, ec);
  }
  const std::string& path() const { return m_path; }
  std::string operator/(std::string_view name) const { return m_path + "/" + std::string(name); }

 private:
  std::string m_path;
};

inline Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }
// Takes an explicit length for data with embedded NULs, where a plain literal would stop at the
// first one.
inline Bytes B(const char* s, std::size_t n) { return B(std::string_view(s, n)); }
// Bytes is only an alias of std::vector, so argument-dependent lookup does not find this operator;
// callers outside the namespace need a using directive.
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline Bytes ReadFile(const std::string& path) {
  // A file that cannot be opened yields an empty vector, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  // The order of the names is unspecified, so sort them or compare them as a set. A missing folder
  // throws.
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

enum class SizeForm { Plain, SevenBit };

// The value 257 becomes 00 00 01 01 in the plain form and 00 00 02 01 in the seven-bit form, which
// holds 28 bits and drops higher ones.
inline Bytes Size4(std::uint32_t v, SizeForm form) {
  if (form == SizeForm::Plain)
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
  return {std::uint8_t((v >> 21) & 127), std::uint8_t((v >> 14) & 127), std::uint8_t((v >> 7) & 127),
          std::uint8_t(v & 127)};
}

inline Bytes Frame(std::string_view id, const Bytes& body, SizeForm form = SizeForm::Plain,
                   std::uint8_t flag0 = 0, std::uint8_t flag1 = 0) {
  // The size counts the body alone, not the ten header bytes. ID3v2.3 uses plain frame sizes and
  // ID3v2.4 seven-bit ones, so the form has to suit the version given to Tag.
  return B(id) + Size4(static_cast<std::uint32_t>(body.size()), form) + Bytes{flag0, flag1} + body;
}

// The text is neither converted nor terminated; the caller supplies bytes that already match enc.
inline Bytes TextBody(std::string_view text, std::uint8_t enc = 0) { return Bytes{enc} + B(text); }

// An ID3v2.2 frame: three-letter id, three-byte size, no flags.
inline Bytes Frame22(std::string_view id, const Bytes& body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  return B(id) + Bytes{std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)} + body;
}

// A zlib stream of the bytes, as compressed frames hold it.
inline Bytes Deflate(const Bytes& data) {
  // compressBound gives the worst-case size; compress then sets n to the length really used, and
  // the buffer is cut down to it.
  uLongf n = compressBound(data.size());
  Bytes out(n);
  REQUIRE(compress(out.data(), &n, data.data(), data.size()) == Z_OK);
  out.resize(n);
  return out;
}

// "ID3", version, revision 0, flags, 7-bit size of frames + padding.
inline Bytes Tag(std::uint8_t version, const Bytes& frames, std::size_t padding = 0, std::uint8_t flags = 0) {
  Bytes body = frames;
  body.resize(frames.size() + padding, 0);
  // The padding is part of the size in the header, while the header's own ten bytes are not.
  return B("ID3") + Bytes{version, 0, flags} + Size4(static_cast<std::uint32_t>(body.size()), SizeForm::SevenBit) + body;
}

// Audio-like bytes: an MPEG frame sync followed by a pattern.
inline Bytes Audio(std::size_t n, std::uint8_t seed = 1) {
  Bytes a(n);
  // The shifted term varies the pattern from one block of 256 bytes to the next. Equal arguments
  // give equal bytes, so a test can call this again to compare a file's content.
  for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<std::uint8_t>((i * 31 + seed) ^ (i >> 8));
  if (n >= 4) {
    a[0] = 0xFF;
    a[1] = 0xFB;
    a[2] = 0x90;
    a[3] = 0x64;
  }
  return a;
}

// Runs fn and checks that it raises the library error with exactly these fields.
#define CHECK_RAISES(expr, number, source, description)                                            \
  do {                                                                                             \
    bool raised_ = false;                                                                          \
    try {                                                                                          \
      expr;                                                                                        \
    } catch (const brantag::core::TagError& e_) {                                                  \
      raised_ = true;                                                                              \
      CHECK_EQ(e_.Number(), static_cast<std::int32_t>(number));                                   \
      CHECK_EQ(e_.Source(), std::string(source));                                                  \
      if (std::string_view(description) != "*") CHECK_EQ(e_.Description(), std::string(description)); \
    }                                                                                              \
    if (!raised_) check::Fail(__FILE__, __LINE__, "no error raised by " #expr);                    \
  } while (0)

// Err(5) is 0x80040005, which is negative as a signed 32-bit number.
constexpr std::int32_t Err(int n) { return static_cast<std::int32_t>(0x80040000u) + n; }

// Runs a program with arguments (no shell); returns its exit status.
inline int Run(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> argv;
    // execvp wants non-const pointers; the strings belong to args, which outlives the call in the
    // child.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The program's output is discarded. A caller that needs it redirects to a file inside an sh
    // -c command, as the shell applies that redirection later.
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait, so it is repeated until the child has been collected.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal gives -1, like a failed fork; a program that could not be started
  // gives 127.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// command is a shell builtin, so it has to run through sh.
inline bool HaveProgram(const std::string& name) { return Run({"sh", "-c", "command -v " + name}) == 0; }

}  // namespace support

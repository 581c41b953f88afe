// File questions and the safe rewrite of a file's head.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brantag::core {

// True when nobody may write the file (no write bit in its mode, the
// counterpart of the read-only attribute); a missing file raises 109.
bool IsFileReadOnly(const std::string& path);
bool FileExists(const std::string& path);
// Temporary files of a rewrite have short hidden names in the file's folder,
// "." + 16 hex digits of a hash of the file's name + "-" + slot + ".tagtmp":
// a file name of 255 bytes still leaves room for one, no scan takes one for
// music, and the next write of the same file finds the leftovers of a
// killed one. A few slots serve writes of one file running at once.
inline constexpr int kTempSlots = 8;
inline constexpr std::string_view kTempSuffix = ".tagtmp";
std::string TempNameFor(const std::string& path, int slot);
// The first temporary name of the file that does not exist yet; "" when
// every slot is taken.
std::string GetNewFileName(const std::string& path);
// Removes the temporary files of the file's slots that no running write
// holds (the leftovers of a killed write).
void RemoveStaleTempFiles(const std::string& path);

// An open file descriptor, closed once.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : m_fd(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }
  int get() const { return m_fd; }
  int release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  void reset() noexcept;
  // Closes now and reports whether the close succeeded.
  bool close() noexcept;

 private:
  int m_fd = -1;
};

// Opens an existing regular file for reading, never blocking: a missing
// path or a folder raises 109 with the source, a FIFO, a device or a socket
// 75 saying it is not a regular file; other failures raise their own number.
// Fills *st when given.
UniqueFd OpenRegularFile(const std::string& path, std::string_view source, struct stat* st);

// Reads up to out.size() bytes at the offset, retrying short reads; returns
// the count read (less only at the end of the file). Failures raise with the source.
std::size_t ReadAt(int fd, std::span<std::uint8_t> out, std::uint64_t offset, std::string_view source,
                   const std::string& path);

// Rewrites the file at `path`: `head`, then the bytes of `in` from
// `tailOffset` to its end, through a new file in the same folder that is
// flushed and then renamed over the original. The new file gets `mode` and
// the original's owner. It is created exclusively under a temporary name
// (above) and held locked until it has taken the original's place, so that
// only leftovers of writes that died are ever removed. On failure the
// original is untouched and the new file is removed; failures raise with
// the source.
void ReplaceFile(const std::string& path, int in, const struct stat& original, std::uint64_t tailOffset,
                 std::span<const std::uint8_t> head, mode_t mode, std::string_view source);

}  // namespace brantag::core

#include "FileFunctions.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "ErrConsts.h"

namespace brantag::core {

namespace {

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder.clear();
    name = path;
  } else {
    folder = path.substr(0, slash + 1);
    name = path.substr(slash + 1);
  }
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t n, std::string_view source, const std::string& path) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno, source, path);
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Copies count bytes from in at offset to the end of out; the kernel does the
// work where it can, otherwise a small buffer does, so memory stays bounded
// whatever the file's size.
void CopyTail(int in, std::uint64_t offset, std::uint64_t count, int out, std::string_view source,
              const std::string& path) {
  auto inOffset = static_cast<off_t>(offset);
  while (count > 0) {
    const std::size_t chunk = count > (std::uint64_t{1} << 30) ? (std::size_t{1} << 30) : static_cast<std::size_t>(count);
    const ssize_t n = ::copy_file_range(in, &inOffset, out, nullptr, chunk, 0);
    if (n > 0) {
      count -= static_cast<std::uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
      RaiseErrno(errno, source, path);
    break;  // not supported here (or no progress): copy by hand
  }
  if (count == 0) return;
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  while (count > 0) {
    const std::size_t want = count < buffer.size() ? static_cast<std::size_t>(count) : buffer.size();
    const ssize_t n = ::pread(in, buffer.data(), want, inOffset);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno, source, path);
    }
    if (n == 0) RaiseErrno(EIO, source, path);  // the file shrank while we copied
    WriteAll(out, buffer.data(), static_cast<std::size_t>(n), source, path);
    inOffset += n;
    count -= static_cast<std::uint64_t>(n);
  }
}

// A FIFO, a device or a socket is there, so "not found" would mislead: the
// path error of the runtime, saying what the path is.
[[noreturn]] void RaiseNotRegular(const struct stat& st, std::string_view source, const std::string& path) {
  if (S_ISDIR(st.st_mode)) RaiseError(109, source, {"%FILE%"}, {path});
  throw TagError(kErrPathAccess, std::string(source),
                 std::string(RuntimeMessage(kErrPathAccess)) + " (" + path + ": not a regular file)");
}

// Removes the new file unless it has taken the original's place.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string path) : m_path(std::move(path)) {}
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  ~TempFileGuard() {
    if (!m_path.empty()) ::unlink(m_path.c_str());
  }
  void Keep() { m_path.clear(); }

 private:
  std::string m_path;
};

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) {
    reset();
    m_fd = o.release();
  }
  return *this;
}

void UniqueFd::reset() noexcept {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool UniqueFd::close() noexcept {
  if (m_fd < 0) return true;
  const int r = ::close(m_fd);
  m_fd = -1;
  return r == 0;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsFileReadOnly(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    RaiseError(109, "IsFileReadOnly", {"%FILE%"}, {path});
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::string TempNameFor(const std::string& path, int slot) {
  std::string folder, name;
  SplitPath(path, folder, name);
  // FNV-1a: stable across runs and builds, which the slots rely on.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : name) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, ".%016llx-%d", static_cast<unsigned long long>(h), slot);
  return folder + buf + std::string(kTempSuffix);
}

std::string GetNewFileName(const std::string& path) {
  for (int slot = 0; slot < kTempSlots; ++slot) {
    std::string candidate = TempNameFor(path, slot);
    struct stat st;
    if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
  }
  return {};
}

void RemoveStaleTempFiles(const std::string& path) {
  for (int slot = 0; slot < kTempSlots; ++slot) {
    const std::string candidate = TempNameFor(path, slot);
    UniqueFd fd(::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) continue;
    struct stat held, named;
    if (::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) continue;
    // A running write holds its file locked until the rename; the lock of a
    // killed one died with it.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (::lstat(candidate.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      ::unlink(candidate.c_str());
  }
}

UniqueFd OpenRegularFile(const std::string& path, std::string_view source, struct stat* st) {
  struct stat local;
  struct stat& s = st ? *st : local;
  // Asked before opening: opening a FIFO for reading waits for a writer.
  if (::stat(path.c_str(), &s) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG || err == ELOOP) RaiseError(109, source, {"%FILE%"}, {path});
    RaiseErrno(err, source, path);
  }
  if (!S_ISREG(s.st_mode)) RaiseNotRegular(s, source, path);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) RaiseError(109, source, {"%FILE%"}, {path});
    RaiseErrno(err, source, path);
  }
  // The path may have been swapped between the two looks.
  if (::fstat(fd.get(), &s) != 0) RaiseErrno(errno, source, path);
  if (!S_ISREG(s.st_mode)) RaiseNotRegular(s, source, path);
  return fd;
}

std::size_t ReadAt(int fd, std::span<std::uint8_t> out, std::uint64_t offset, std::string_view source,
                   const std::string& path) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno, source, path);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void ReplaceFile(const std::string& linkPath, int in, const struct stat& original, std::uint64_t tailOffset,
                 std::span<const std::uint8_t> head, mode_t mode, std::string_view source) {
  // A link stays a link: the file it points to is the one rewritten.
  std::string path = linkPath;
  struct stat ls;
  if (::lstat(linkPath.c_str(), &ls) == 0 && S_ISLNK(ls.st_mode)) {
    char resolved[PATH_MAX];
    if (!::realpath(linkPath.c_str(), resolved)) RaiseErrno(errno, source, linkPath);
    path = resolved;
  }
  RemoveStaleTempFiles(path);
  // O_EXCL: never write into a file someone else created meanwhile; a
  // bounded number of names, so a folder full of them ends in an error.
  std::string tempPath;
  UniqueFd out;
  for (int slot = 0; slot < kTempSlots && out.get() < 0; ++slot) {
    tempPath = TempNameFor(path, slot);
    UniqueFd fd(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      RaiseErrno(errno, source, tempPath);
    }
    // Locked at once; a remover that got in first owns the name, so move on.
    struct stat held, named;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &held) != 0 ||
        ::lstat(tempPath.c_str(), &named) != 0 || held.st_ino != named.st_ino || held.st_dev != named.st_dev)
      continue;
    out = std::move(fd);
  }
  if (out.get() < 0) RaiseErrno(EEXIST, source, tempPath);
  TempFileGuard guard(tempPath);

  // Keep the owner where we may; a user who does not own the file cannot
  // give it away, and then it becomes theirs, as with any editor.
  if (::fchown(out.get(), original.st_uid, original.st_gid) != 0)
    (void)!::fchown(out.get(), static_cast<uid_t>(-1), original.st_gid);
  if (::fchmod(out.get(), mode) != 0) RaiseErrno(errno, source, tempPath);

  WriteAll(out.get(), head.data(), head.size(), source, tempPath);
  const auto size = static_cast<std::uint64_t>(original.st_size);
  if (size > tailOffset) CopyTail(in, tailOffset, size - tailOffset, out.get(), source, tempPath);
  if (::fsync(out.get()) != 0) RaiseErrno(errno, source, tempPath);

  // Renamed while still locked, then closed: a close failure after fsync
  // loses nothing.
  if (::rename(tempPath.c_str(), path.c_str()) != 0) RaiseErrno(errno, source, path);
  guard.Keep();
  out.close();

  // Make the rename itself durable; the data already is.
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());
}

}  // namespace brantag::core

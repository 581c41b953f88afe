#include "FileFunctions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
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

std::string GetNewFileName(const std::string& path) {
  std::string folder, name;
  SplitPath(path, folder, name);
  std::string candidate = folder;
  candidate.append(name).append(".new");
  while (FileExists(candidate)) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d-", local.tm_hour, local.tm_min, local.tm_sec);
    candidate.assign(folder).append(stamp).append(name);
  }
  return candidate;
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
  // O_EXCL: never write into a file someone else created meanwhile.
  std::string tempPath;
  UniqueFd out;
  for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
    tempPath = GetNewFileName(path);
    out = UniqueFd(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0 && errno != EEXIST) RaiseErrno(errno, source, tempPath);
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
  if (!out.close()) RaiseErrno(errno, source, tempPath);

  if (::rename(tempPath.c_str(), path.c_str()) != 0) RaiseErrno(errno, source, path);
  guard.Keep();

  // Make the rename itself durable; the data already is.
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());
}

}  // namespace brantag::core

/*
 * Builds a file's new contents under a temporary name in the same folder, then swaps them in with
 * a rename. The constructor clears leftovers of killed writes and claims the first free slot,
 * write() appends, and commit() finishes. The flock on the descriptor tells a running write from
 * an abandoned one, for this process and others. Failures collect in m_error, and once it is set
 * commit() refuses, so a partly written file never replaces the target.
 */
#include "audioinfo/ReplacementFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audioinfo {

namespace {

// Keeps the trailing slash so a name can be appended directly: "/a.mp3" gives "/", a bare "a.mp3"
// gives an empty string.
std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

// Only the last path component is hashed, so "/m/a.mp3" and "a.mp3" opened from /m get the same
// temporary name.
std::string replacementName(const std::string& target, int slot)
{
    const auto slash = target.rfind('/');
    const std::string_view name = slash == std::string::npos ? std::string_view(target)
                                                             : std::string_view(target).substr(slash + 1);
    // FNV-1a: the same for every run, and the same as the tag library's.
    unsigned long long h = 0xcbf29ce484222325ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, ".%016llx-%d.tagtmp", h, slot);
    return folderOf(target) + buf;
}

// Checks only the leading dot, the suffix and a length of at least 9; hash and slot are not
// parsed, so ".x.tagtmp" passes too.
bool isReplacementName(std::string_view name)
{
    constexpr std::string_view suffix = ".tagtmp";
    return name.size() > suffix.size() + 1 && name.front() == '.' && name.substr(name.size() - suffix.size()) == suffix;
}

void removeStaleReplacements(const std::string& target)
{
    for (int slot = 0; slot < kReplacementSlots; ++slot) {
        const std::string candidate = replacementName(target, slot);
        // O_NONBLOCK keeps a FIFO of this name from hanging the open, and O_NOFOLLOW refuses a
        // symbolic link.
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
        // A running write holds its file locked; the lock of a killed one died with it.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(candidate.c_str(), &named) == 0 && sameFile(held, named))
            ::unlink(candidate.c_str());
        ::close(fd);
    }
}

ReplacementFile::ReplacementFile(std::string target)
    : m_target(std::move(target))
{
    removeStaleReplacements(m_target);
    for (int slot = 0; slot < kReplacementSlots; ++slot) {
        const std::string candidate = replacementName(m_target, slot);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(errno);
            return;
        }
        // Locked at once; a remover that got in first owns the name, so move on.
        struct stat held {}, named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::lstat(candidate.c_str(), &named) != 0
            || !sameFile(held, named)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_temp = candidate;
        return;
    }
    fail(EEXIST); // every name held by a running write: an error, not a search without end
}

// Unlinks while the lock is still held; closing first would let another writer reuse the name and
// lose its file here.
ReplacementFile::~ReplacementFile()
{
    if (!m_committed && !m_temp.empty())
        ::unlink(m_temp.c_str());
    if (m_fd >= 0)
        ::close(m_fd);
}

// Keeps the first error, the root cause, and returns false so callers can return its result
// directly.
bool ReplacementFile::fail(int err)
{
    if (m_error == 0)
        m_error = err;
    return false;
}

bool ReplacementFile::write(const void* data, std::size_t size)
{
    if (m_fd < 0)
        return fail(EBADF);
    const auto* p = static_cast<const unsigned char*>(data);
    // A write may take fewer bytes than asked, so the loop continues from where it stopped.
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

bool ReplacementFile::commit()
{
    if (m_fd < 0 || m_error != 0)
        return fail(EBADF);
    struct stat original {};
    if (::stat(m_target.c_str(), &original) != 0)
        return fail(errno);
    // Keep the owner where we may; a file we cannot give away becomes ours, as with any editor.
    if (::fchown(m_fd, original.st_uid, original.st_gid) != 0)
        (void)!::fchown(m_fd, uid_t(-1), original.st_gid);
    // The mode is set after the owner because a chown can clear the set-user-ID and set-group-ID
    // bits. The fsync comes before the rename so the target's name never points to data not yet
    // flushed.
    if (::fchmod(m_fd, original.st_mode & 07777) != 0 || ::fsync(m_fd) != 0)
        return fail(errno);
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        return fail(errno);
    // From here the temporary name is no longer ours, so the destructor must not unlink it.
    m_committed = true;
    ::close(m_fd);
    m_fd = -1;
    const std::string folder = folderOf(m_target);
    // The target is already replaced, so a failure to open or sync the folder does not change the
    // result.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir); // the rename itself made durable
        ::close(dir);
    }
    return true;
}

std::string ReplacementFile::errorString() const
{
    return m_error == 0 ? std::string() : std::string(std::strerror(m_error));
}

} // namespace audioinfo

#include "audioinfo/ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audioinfo {

std::vector<std::uint8_t> ByteSource::readBlock(std::uint64_t offset, std::size_t count)
{
    if (offset >= size())
        return {};
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(count, size() - offset)));
    block.resize(read(offset, block));
    return block;
}

std::size_t MemoryByteSource::read(std::uint64_t offset, std::span<std::uint8_t> dst)
{
    if (offset >= m_bytes.size())
        return 0;
    const std::size_t n = std::min<std::size_t>(dst.size(), m_bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(dst.data(), m_bytes.data() + offset, n);
    return n;
}

FileByteSource::FileByteSource(const std::string& path)
{
    // Non-blocking: opening a FIFO for reading would wait for a writer. A regular file
    // reads the same either way.
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    struct stat st {};
    // Only regular files: a fifo or device would block or never end.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(st.st_size);
}

FileByteSource::~FileByteSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::size_t FileByteSource::readFromDisk(std::uint64_t offset, std::span<std::uint8_t> dst) const
{
    std::size_t done = 0;
    while (done < dst.size()) {
        const ssize_t n = ::pread(m_fd, dst.data() + done, dst.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t FileByteSource::copyFrom(const std::vector<std::uint8_t>& cache, std::uint64_t cacheStart,
                                     std::uint64_t offset, std::span<std::uint8_t> dst)
{
    const std::size_t from = static_cast<std::size_t>(offset - cacheStart);
    const std::size_t n = std::min(dst.size(), cache.size() - from);
    std::memcpy(dst.data(), cache.data() + from, n);
    return n;
}

std::size_t FileByteSource::read(std::uint64_t offset, std::span<std::uint8_t> dst)
{
    if (m_fd < 0 || offset >= m_size || dst.empty())
        return 0;
    const std::uint64_t end = std::min<std::uint64_t>(offset + dst.size(), m_size);

    if (end <= kHeadBytes || (m_headLoaded && end <= m_head.size())) {
        if (!m_headLoaded) {
            m_head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kHeadBytes, m_size)));
            m_head.resize(readFromDisk(0, m_head));
            m_headLoaded = true;
        }
        if (end <= m_head.size())
            return copyFrom(m_head, 0, offset, dst);
    }
    const std::uint64_t tailStart = m_size > kTailBytes ? m_size - kTailBytes : 0;
    if (offset >= tailStart) {
        if (!m_tailLoaded) {
            m_tail.resize(static_cast<std::size_t>(m_size - tailStart));
            m_tail.resize(readFromDisk(tailStart, m_tail));
            m_tailLoaded = true;
        }
        if (offset - tailStart < m_tail.size())
            return copyFrom(m_tail, tailStart, offset, dst);
        return 0;
    }
    return readFromDisk(offset, dst.first(static_cast<std::size_t>(end - offset)));
}

} // namespace audioinfo

/*
 * Serves byte ranges from memory or from a file through one interface, where a short count, not an
 * exception, tells of the end or a failure. For files, readAt walks the wanted range piece by
 * piece: what a held block covers is copied, a small gap is filled by reading a whole block around
 * it, and a large or exact gap goes from disk straight to the caller. The held blocks stay for the
 * life of the object and never overlap, which blockFor ensures by trimming each new one against
 * its neighbours.
 */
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
    // Tested first because size() - offset is unsigned and would wrap around past the end.
    if (offset >= size())
        return {};
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(count, size() - offset)));
    // Shrinks the buffer to what was really read, so a failed read gives an empty vector.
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
        // m_fd stays -1 and m_size 0, so each later read returns 0 bytes.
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

std::size_t FileByteSource::readFromDisk(std::uint64_t offset, std::span<std::uint8_t> dst)
{
    std::size_t done = 0;
    while (done < dst.size()) {
        // pread may deliver less than asked, so the loop goes on from `done`; it leaves with the
        // partial count on end of file or on an error.
        const ssize_t n = ::pread(m_fd, dst.data() + done, dst.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            m_error = errno;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

FileByteSource::Block FileByteSource::blockFor(std::uint64_t at, std::uint64_t wanted) const
{
    const std::uint64_t tailStart = m_size > kTailBytes ? m_size - kTailBytes : 0;
    std::uint64_t begin = at;
    std::uint64_t end = at + kBlockBytes;
    if (at < kHeadBytes) {
        begin = 0;
        end = kHeadBytes;
    } else if (at >= tailStart) {
        begin = tailStart;
        end = m_size;
    }
    // A request past the usual block stretches it: 300 bytes at 8000 in a large file with nothing
    // held reads 0 to 8300 instead of 0 to 8192.
    end = std::min(std::max(end, wanted), m_size);
    // Bytes held already are not read again.
    for (const Block& b : m_blocks) {
        // Trimming never moves begin above `at` nor end down to it, so the block still covers the
        // missed byte.
        if (b.end() <= at)
            begin = std::max(begin, b.end());
        else if (b.begin > at)
            end = std::min(end, b.begin);
    }
    Block block;
    block.begin = begin;
    block.bytes.resize(static_cast<std::size_t>(end - begin));
    return block;
}

std::size_t FileByteSource::readAt(std::uint64_t offset, std::span<std::uint8_t> dst, bool exact)
{
    m_error = 0;
    if (m_fd < 0 || offset >= m_size || dst.empty())
        return 0;
    const std::uint64_t end = std::min<std::uint64_t>(offset + dst.size(), m_size);
    std::uint64_t at = offset;
    while (at < end) {
        const auto held = std::find_if(m_blocks.begin(), m_blocks.end(),
                                       [at](const Block& b) { return b.begin <= at && at < b.end(); });
        if (held != m_blocks.end()) {
            const std::size_t n = static_cast<std::size_t>(std::min(end, held->end()) - at);
            std::memcpy(dst.data() + (at - offset), held->bytes.data() + (at - held->begin), n);
            at += n;
            continue;
        }
        // Up to the next block held, or the end.
        std::uint64_t missEnd = end;
        for (const Block& b : m_blocks)
            if (b.begin > at)
                missEnd = std::min(missEnd, b.begin);
        // At most 16 KB missing: read a block and keep it. The next turn of the loop then finds
        // `at` in it and copies from there.
        if (!exact && missEnd - at <= kBlockBytes) {
            Block block = blockFor(at, missEnd);
            block.bytes.resize(readFromDisk(block.begin, block.bytes));
            if (block.end() > at) {
                m_blocks.push_back(std::move(block));
                continue;
            }
            break; // the file ends (or fails) before `at`
        }
        const std::size_t want = static_cast<std::size_t>(missEnd - at);
        // Goes into the caller's buffer and is not kept, so the same range is read from disk again
        // next time.
        const std::size_t n = readFromDisk(at, dst.subspan(static_cast<std::size_t>(at - offset), want));
        at += n;
        if (n < want)
            break;
    }
    return static_cast<std::size_t>(at - offset);
}

std::size_t FileByteSource::read(std::uint64_t offset, std::span<std::uint8_t> dst)
{
    return readAt(offset, dst, false);
}

std::size_t FileByteSource::readExact(std::uint64_t offset, std::span<std::uint8_t> dst)
{
    return readAt(offset, dst, true);
}

} // namespace audioinfo

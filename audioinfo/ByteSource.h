#pragma once
// Random access to the bytes of one file or buffer, without Qt, so that the readers
// compile in the standalone fuzz build too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace audioinfo {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Copies up to dst.size() bytes from `offset`; the number copied (short at the end).
    virtual std::size_t read(std::uint64_t offset, std::span<std::uint8_t> dst) = 0;

    // Reads into a new buffer of at most `count` bytes.
    std::vector<std::uint8_t> readBlock(std::uint64_t offset, std::size_t count);
};

class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) { }
    std::uint64_t size() const override { return m_bytes.size(); }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> dst) override;

private:
    std::span<const std::uint8_t> m_bytes;
};

// A file opened read-only. The head and the 128-byte tail are each read from disk once
// and served from memory afterwards, since the tag and stream readers all look there.
class FileByteSource final : public ByteSource {
public:
    static constexpr std::size_t kHeadBytes = 8 * 1024;
    static constexpr std::size_t kTailBytes = 128;

    explicit FileByteSource(const std::string& path);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    std::uint64_t size() const override { return m_size; }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> dst) override;

private:
    std::size_t readFromDisk(std::uint64_t offset, std::span<std::uint8_t> dst) const;
    static std::size_t copyFrom(const std::vector<std::uint8_t>& cache, std::uint64_t cacheStart,
                                std::uint64_t offset, std::span<std::uint8_t> dst);

    int m_fd = -1;
    std::uint64_t m_size = 0;
    bool m_headLoaded = false;
    bool m_tailLoaded = false;
    std::vector<std::uint8_t> m_head;
    std::vector<std::uint8_t> m_tail;
};

} // namespace audioinfo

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

// A file opened read-only, read in few system calls: the 8 KB head, the 128-byte tail and a
// 16 KB block at any other small read are each read from disk once and served from memory
// afterwards, since the tag and stream readers all look there (the tag reader first, then the
// stream reader right after the tag); bigger reads go straight to disk.
class FileByteSource final : public ByteSource {
public:
    static constexpr std::size_t kHeadBytes = 8 * 1024;
    static constexpr std::size_t kTailBytes = 128;
    static constexpr std::size_t kBlockBytes = 16 * 1024;

    explicit FileByteSource(const std::string& path);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    std::uint64_t size() const override { return m_size; }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> dst) override;
    // As read, but what is not in memory yet is read from disk exactly, with nothing around
    // it: for a few bytes inside data that is otherwise passed over.
    std::size_t readExact(std::uint64_t offset, std::span<std::uint8_t> dst);
    // The errno of a failed read from disk during the last read; 0 when none failed.
    int lastError() const { return m_error; }

private:
    struct Block {
        std::uint64_t begin = 0;
        std::vector<std::uint8_t> bytes;
        std::uint64_t end() const { return begin + bytes.size(); }
    };
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> dst, bool exact);
    std::size_t readFromDisk(std::uint64_t offset, std::span<std::uint8_t> dst);
    // The block to read for a miss at `at` that should reach `wanted`, between the blocks held.
    Block blockFor(std::uint64_t at, std::uint64_t wanted) const;

    int m_fd = -1;
    std::uint64_t m_size = 0;
    int m_error = 0;
    std::vector<Block> m_blocks; // disjoint; a handful per file
};

} // namespace audioinfo

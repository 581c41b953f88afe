/*
 * Packs the texts of a file list as UTF-8 bytes into large blocks and builds or reads back rows of
 * the column table above them. A row holds indexes for its artist, title and extension, while its
 * path and name lie under the row's own number. Appending therefore has to add to the per-row
 * columns together, or the numbers no longer match.
 */
#include "store/FileListTable.h"

#include <algorithm>
#include <cstring>

namespace {
// 1,048,576 bytes; a longer text gets a block of its own length.
constexpr std::size_t kBlockSize = std::size_t(1) << 20;
}

// The end marks hold block numbers and offsets, not addresses, so they are copied unchanged and
// fit the new blocks.
Utf8Texts::Utf8Texts(const Utf8Texts& other) : m_ends(other.m_ends)
{
    m_blocks.reserve(other.m_blocks.size());
    for (const Block& b : other.m_blocks) {
        // The copy keeps the full block size, so later appends continue in its last block; the
        // unused rest stays uninitialised.
        Block copy{std::make_unique_for_overwrite<char[]>(b.size), b.size, b.used};
        std::memcpy(copy.bytes.get(), b.bytes.get(), b.used);
        m_blocks.push_back(std::move(copy));
    }
}

Utf8Texts& Utf8Texts::operator=(const Utf8Texts& other)
{
    // The copy is complete before it is moved in, so a failed allocation leaves this object as it
    // was.
    if (this != &other)
        *this = Utf8Texts(other);
    return *this;
}

void Utf8Texts::append(QByteArrayView utf8)
{
    const std::size_t length = std::size_t(utf8.size());
    // A text lies whole in one block; the rest of a block too short for it stays unused.
    if (m_blocks.empty() || m_blocks.back().used + length > m_blocks.back().size) {
        const std::size_t size = std::max(kBlockSize, length);
        m_blocks.push_back(Block{std::make_unique_for_overwrite<char[]>(size), size, 0});
    }
    Block& block = m_blocks.back();
    if (length)
        std::memcpy(block.bytes.get() + block.used, utf8.data(), length);
    block.used += length;
    // Texts of 3 and 2 bytes in block 0 get the ends 3 and 5; a 4-byte text opening block 1 gets
    // (1 << 40) | 4.
    m_ends.push_back((quint64(m_blocks.size() - 1) << kOffsetBits) | quint64(block.used));
}

QByteArrayView Utf8Texts::utf8(int index) const
{
    const quint64 mask = (quint64(1) << kOffsetBits) - 1;
    const quint64 end = m_ends[std::size_t(index)];
    const std::size_t block = std::size_t(end >> kOffsetBits);
    std::size_t begin = 0;
    // The text begins where the previous one ends if both share a block, otherwise at 0.
    if (index > 0 && (m_ends[std::size_t(index) - 1] >> kOffsetBits) == block)
        begin = std::size_t(m_ends[std::size_t(index) - 1] & mask);
    return QByteArrayView(m_blocks[block].bytes.get() + begin, qsizetype(std::size_t(end & mask) - begin));
}

QString Utf8Texts::text(int index) const
{
    return QString::fromUtf8(utf8(index));
}

void Utf8Texts::clear()
{
    m_blocks.clear();
    m_ends.clear();
}

FileListRow FileListTable::row(int index) const
{
    const std::size_t i = std::size_t(index);
    FileListRow r;
    r.artist = artistNames.text(artist[i]);
    r.title = titleNames.text(title[i]);
    r.extension = extensions.value(extension[i]);
    r.sizeInBytes = sizeInBytes[i];
    r.length = length[i];
    r.quality = quality[i];
    r.fileId = fileId[i];
    r.path = paths.text(index);
    r.name = names.text(index);
    return r;
}

void FileListTable::append(const FileListRow& r)
{
    const qint32 artistIndex = artistNames.size();
    // Made-up ids count down from the list's length: -1 for the first entry, -2 for the second.
    artistIds.push_back(-1 - qint64(artistIds.size()));
    artistNames.append(r.artist);
    const qint32 titleIndex = titleNames.size();
    titleIds.push_back(-1 - qint64(titleIds.size()));
    titleNames.append(r.title);
    appendColumns(r.fileId, r.sizeInBytes, r.length, r.quality, artistIndex, titleIndex,
                  extensionIndex(QByteArrayView(r.extension.toUtf8())), 0, QByteArrayView(r.path.toUtf8()),
                  QByteArrayView(r.name.toUtf8()));
}

void FileListTable::reserve(std::size_t rows)
{
    fileId.reserve(rows);
    sizeInBytes.reserve(rows);
    length.reserve(rows);
    quality.reserve(rows);
    artist.reserve(rows);
    title.reserve(rows);
    extension.reserve(rows);
    albumId.reserve(rows);
}

// Compares bytes exactly, so "mp3" and "MP3" get separate entries.
int FileListTable::extensionIndex(QByteArrayView utf8)
{
    // A list holds a handful of extensions.
    for (std::size_t i = 0; i < extensionsUtf8.size(); ++i)
        if (extensionsUtf8[i] == utf8)
            return int(i);
    extensionsUtf8.push_back(utf8.toByteArray());
    extensions << QString::fromUtf8(utf8);
    return int(extensions.size()) - 1;
}

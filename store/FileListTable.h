#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// One listed file as a row of the list: its file, and its column values.
struct FileListRow {
    QString artist;
    QString title;
    QString extension;
    qint64 sizeInBytes = 0;
    qint32 length = 0;  // seconds
    qint32 quality = 0; // kbit/s
    qint32 fileId = 0;
    QString path; // the file on disk
    QString name; // its file name as stored
};

// Texts kept as UTF-8 one after another in large blocks (filled, never moved); a text
// becomes a QString only when asked for.
class Utf8Texts {
public:
    Utf8Texts() = default;
    Utf8Texts(const Utf8Texts& other);
    Utf8Texts& operator=(const Utf8Texts& other);
    Utf8Texts(Utf8Texts&&) noexcept = default;
    Utf8Texts& operator=(Utf8Texts&&) noexcept = default;

    int size() const { return int(m_ends.size()); }
    void append(QByteArrayView utf8);
    void append(const QString& text) { append(QByteArrayView(text.toUtf8())); }
    QByteArrayView utf8(int index) const;
    QString text(int index) const;
    void reserve(std::size_t count) { m_ends.reserve(count); }
    void clear();

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    static constexpr int kOffsetBits = 40;
    std::vector<Block> m_blocks;
    std::vector<quint64> m_ends; // block << kOffsetBits | end of the text in its block
};

// The rows of one read of the file list, column by column: numbers in typed arrays, texts
// as UTF-8. Artist and title are kept once per stored artist and title row.
struct FileListTable {
    // One entry per row, in the order the store returned them.
    std::vector<qint32> fileId;
    std::vector<qint64> sizeInBytes;
    std::vector<qint32> length;
    std::vector<qint32> quality;
    std::vector<qint32> artist;    // index into artistIds/artistNames
    std::vector<qint32> title;     // index into titleIds/titleNames
    std::vector<qint32> extension; // index into extensions
    std::vector<qint64> albumId;
    Utf8Texts paths;
    Utf8Texts names;

    // One entry per distinct Inter_id / Title_id among the rows.
    std::vector<qint64> artistIds;
    Utf8Texts artistNames;
    std::vector<qint64> titleIds;
    Utf8Texts titleNames;
    QStringList extensions;
    std::vector<QByteArray> extensionsUtf8;
    // Per extension, when read with the whole collection: the key the statement sorts by.
    std::vector<QByteArray> extensionKeys;
    bool extensionKeysExact = false; // every key read as a text

    // Every size, length and quality was stored as an integer that the columns hold whole,
    // so the rows sort by these columns here as the store sorts them.
    bool numbersExact = true;

    int rowCount() const { return int(fileId.size()); }
    FileListRow row(int index) const;
    // Adds a row of its own (its artist and title are not shared with other rows).
    void append(const FileListRow& row);
    // One entry in every per-row column, so that they stay the same length.
    void appendColumns(qint32 id, qint64 size, qint32 seconds, qint32 kbits, qint32 artistIndex, qint32 titleIndex,
                       qint32 extensionIdx, qint64 album, QByteArrayView path, QByteArrayView name)
    {
        fileId.push_back(id);
        sizeInBytes.push_back(size);
        length.push_back(seconds);
        quality.push_back(kbits);
        artist.push_back(artistIndex);
        title.push_back(titleIndex);
        extension.push_back(extensionIdx);
        albumId.push_back(album);
        paths.append(path);
        names.append(name);
    }
    void reserve(std::size_t rows);
    // The index of the extension in `extensions`, added when new.
    int extensionIndex(QByteArrayView utf8);
};

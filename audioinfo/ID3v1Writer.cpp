#include "audioinfo/Id3v1Codec.h"
#include "audioinfo/Id3v1Record.h"
#include "audioinfo/ReplacementFile.h"
#include "audioinfo/modMp3Info.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <algorithm>
#include <optional>

namespace {

std::optional<ID3v1WriteFailure> writeTrailer(const QString& path, const audioinfo::Id3v1Bytes& fields)
{
    using audioinfo::kId3v1Size;
    // A missing file is an error here, never a new file; a FIFO or device is no audio file
    // (and opening one could wait for ever).
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return ID3v1WriteFailure {false, QCoreApplication::translate("ID3v1Writer", "File not found: %1").arg(path)};
    // A link stays a link: the file it points to is the one rewritten.
    const QString target = info.canonicalFilePath();
    QFile original(target);
    if (!original.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return ID3v1WriteFailure {true, original.errorString()};

    const qint64 size = original.size();
    if (size < qint64(kId3v1Size))
        return ID3v1WriteFailure {false, QCoreApplication::translate("ID3v1Writer",
                                                                "The file is shorter than an ID3v1 tag (%1 bytes)")
                                        .arg(size)};
    std::array<std::uint8_t, kId3v1Size> last {};
    if (!original.seek(size - qint64(kId3v1Size))
        || original.read(reinterpret_cast<char*>(last.data()), qint64(last.size())) != qint64(last.size()))
        return ID3v1WriteFailure {false, original.errorString()};
    const std::optional<audioinfo::Id3v1Bytes> old = audioinfo::parseId3v1Trailer(last);
    const bool hasTrailer = old.has_value();
    // The window has no track field: a track number the file carries stays, and the
    // comment gives up its last two characters for it.
    audioinfo::Id3v1Bytes record = fields;
    if (hasTrailer) {
        if (const std::optional<std::uint8_t> track = audioinfo::id3v11Track(*old))
            audioinfo::setId3v11Track(record, *track);
    }

    // The new file is written beside the old one and replaces it only when complete,
    // so a failure or a kill leaves the original as it was.
    audioinfo::ReplacementFile out(QFile::encodeName(target).toStdString());
    if (!out.isOpen())
        return ID3v1WriteFailure {true, QString::fromLocal8Bit(out.errorString().c_str())};
    const qint64 keep = hasTrailer ? size - qint64(audioinfo::kId3v1RecordSize) : size;
    if (!original.seek(0))
        return ID3v1WriteFailure {false, original.errorString()};
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 copied = 0; copied < keep;) {
        const qint64 n = original.read(chunk.data(), std::min<qint64>(chunk.size(), keep - copied));
        if (n <= 0)
            return ID3v1WriteFailure {false, original.errorString()};
        if (!out.write(chunk.constData(), std::size_t(n)))
            return ID3v1WriteFailure {false, QString::fromLocal8Bit(out.errorString().c_str())};
        copied += n;
    }
    if (!hasTrailer && !out.write("TAG", 3))
        return ID3v1WriteFailure {false, QString::fromLocal8Bit(out.errorString().c_str())};
    const auto bytes = audioinfo::encodeId3v1Record(record);
    if (!out.write(bytes.data(), bytes.size()))
        return ID3v1WriteFailure {false, QString::fromLocal8Bit(out.errorString().c_str())};
    original.close();
    if (!out.commit())
        return ID3v1WriteFailure {false, QString::fromLocal8Bit(out.errorString().c_str())};
    return std::nullopt;
}

} // namespace

std::optional<ID3v1WriteFailure> WriteID3v1Tag(const QString& path, const ID3v1TagRecord& tag)
{
    if (path.isEmpty())
        return std::nullopt;
    return writeTrailer(path, audioinfo::bytesFromRecord(tag));
}

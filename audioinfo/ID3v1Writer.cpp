#include "audioinfo/Id3v1Codec.h"
#include "audioinfo/Id3v1Record.h"
#include "audioinfo/modMp3Info.h"
#include "core/Resources.h"
#include "platform/DialogService.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <optional>

namespace {

// Why a write failed: an access failure (read-only, locked, folder not writable) has a
// message of its own; anything else shows its description.
struct WriteFailure {
    bool access = false;
    QString description;
};

std::optional<WriteFailure> writeTrailer(const QString& path, const audioinfo::Id3v1Bytes& fields)
{
    using audioinfo::kId3v1Size;
    // ExistingOnly: a missing file is an error here, never a new file.
    QFile original(path);
    if (!original.exists())
        return WriteFailure {false, QCoreApplication::translate("ID3v1Writer", "File not found: %1").arg(path)};
    if (!original.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return WriteFailure {true, original.errorString()};

    const qint64 size = original.size();
    if (size < qint64(kId3v1Size))
        return WriteFailure {false, QCoreApplication::translate("ID3v1Writer",
                                                                "The file is shorter than an ID3v1 tag (%1 bytes)")
                                        .arg(size)};
    char marker[3] = {};
    if (!original.seek(size - qint64(kId3v1Size)) || original.read(marker, 3) != 3)
        return WriteFailure {false, original.errorString()};
    const bool hasTrailer = QByteArray(marker, 3) == "TAG";

    // The new file is written beside the old one and replaces it only when complete,
    // so a failure leaves the original as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return WriteFailure {true, out.errorString()};
    const qint64 keep = hasTrailer ? size - qint64(audioinfo::kId3v1RecordSize) : size;
    if (!original.seek(0))
        return WriteFailure {false, original.errorString()};
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 copied = 0; copied < keep;) {
        const qint64 n = original.read(chunk.data(), std::min<qint64>(chunk.size(), keep - copied));
        if (n <= 0)
            return WriteFailure {false, original.errorString()};
        if (out.write(chunk.constData(), n) != n)
            return WriteFailure {false, out.errorString()};
        copied += n;
    }
    if (!hasTrailer && out.write("TAG", 3) != 3)
        return WriteFailure {false, out.errorString()};
    const auto record = audioinfo::encodeId3v1Record(fields);
    if (out.write(reinterpret_cast<const char*>(record.data()), qint64(record.size())) != qint64(record.size()))
        return WriteFailure {false, out.errorString()};
    original.close();
    if (!out.commit())
        return WriteFailure {false, out.errorString()};
    return std::nullopt;
}

} // namespace

bool WriteID3v1Tag(const QString& path, const ID3v1TagRecord& tag)
{
    if (path.isEmpty())
        return false;
    const std::optional<WriteFailure> failure = writeTrailer(path, audioinfo::bytesFromRecord(tag));
    if (!failure)
        return true;
    if (failure->access)
        platform::msgBox(GetResString(444), platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(446));
    else
        platform::msgBox(GetResString(445) + failure->description, platform::MsgIcon::Critical,
                         platform::MsgButtons::OK, GetResString(446));
    return false;
}

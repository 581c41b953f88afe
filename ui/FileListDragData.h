#pragma once
#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QString>
#include <optional>
#include <vector>

#include "core/DragOrigin.h"

// What a drag of file-list rows carries for the program itself: the rows' File_ids in
// selection order, so a drop never has to find the rows again by their paths or by what the
// list shows by then. Other programs, and other copies of this one, read the files as
// text/uri-list: the ids are taken only from a drag of this process on this database.
namespace FileListDragData {

inline const QString MimeType = QStringLiteral("application/x-vellomar-file-ids");

inline void write(QMimeData& data, const std::vector<qint64>& fileIds)
{
    QByteArray bytes;
    for (qint64 id : fileIds) {
        if (!bytes.isEmpty())
            bytes += ',';
        bytes += QByteArray::number(id);
    }
    data.setData(MimeType, bytes);
    DragOrigin::stamp(data);
}

// The File_ids of a drag of ours; nullopt for other data, a drag of another process or
// database, or ids that do not read back.
inline std::optional<std::vector<qint64>> read(const QMimeData* data)
{
    if (!data || !data->hasFormat(MimeType) || !DragOrigin::isOurs(data))
        return std::nullopt;
    const QByteArray bytes = data->data(MimeType);
    std::vector<qint64> ids;
    if (bytes.isEmpty())
        return ids;
    for (const QByteArray& part : bytes.split(',')) {
        bool ok = false;
        const qint64 id = part.toLongLong(&ok);
        if (!ok || id <= 0)
            return std::nullopt;
        ids.push_back(id);
    }
    return ids;
}

} // namespace FileListDragData

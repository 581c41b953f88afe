#pragma once
#include <QString>

class QMimeData;

// Which running program and database a drag comes from. The program's private drag formats
// name rows by their ids, which mean something only in the database they were read from: a
// drop takes them only from a drag of this same process on this same database, and reads
// any other drag by its text/uri-list like one from a file manager.
namespace DragOrigin {

inline const QString MimeType = QStringLiteral("application/x-vellomar-origin");

// Marks `data` as coming from this process and its open database.
void stamp(QMimeData& data);
// Whether `data` was marked by this process while the same database was open.
bool isOurs(const QMimeData* data);

} // namespace DragOrigin

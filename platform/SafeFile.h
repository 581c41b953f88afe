#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Writes `bytes` to `path` through a hidden temporary file in the same folder that is
// flushed and then renamed over the target, so an interrupted write never leaves half a
// file. An existing target keeps its mode (a link stays a link: its file is replaced).
// False with `error` set when the file could not be written; the target is then untouched.
bool writeFileReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace platform

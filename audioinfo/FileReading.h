#pragma once
// GetFileInfo opens a file once for the tag and the stream readers.
#include <QString>
#include <memory>

#include "audioinfo/ByteSource.h"

namespace audioinfo {

// The file opened for reading; an unopenable file gives a source that reads nothing.
std::unique_ptr<FileByteSource> openFileSource(const QString& path);
void readTagsFrom(const QString& path, FileByteSource& source);
void readAudioInfoFrom(const QString& path, FileByteSource& source);

} // namespace audioinfo

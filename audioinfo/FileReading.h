#pragma once
// GetFileInfo opens a file once for the tag and the stream readers.
#include <QString>
#include <memory>

#include "audioinfo/ByteSource.h"
#include "audioinfo/modMp3Info.h"

namespace audioinfo {

// The file opened for reading; an unopenable file gives a source that reads nothing.
std::unique_ptr<FileByteSource> openFileSource(const QString& path);
void readTagsFrom(const QString& path, FileByteSource& source);
void readAudioInfoFrom(const QString& path, FileByteSource& source);
// The audio facts of the file into `audio` (cleared first), nothing program-wide touched.
void readAudioInfoInto(AudioInfoRecord& audio, const QString& path, ByteSource& source,
                       const FileInfoTexts& texts);
// Lets the window repaint while one reader after another runs (at most every 100 ms).
void letMessagesThrough();

} // namespace audioinfo

#pragma once
// ReadFileInfo opens a file once for the tag and the stream readers.
#include <QString>
#include <memory>

#include "audioinfo/ByteSource.h"
#include "audioinfo/modMp3Info.h"

namespace audioinfo {

// The audio facts of the file into `audio` (cleared first), nothing program-wide touched.
void readAudioInfoInto(AudioInfoRecord& audio, const QString& path, ByteSource& source,
                       const FileInfoTexts& texts);

} // namespace audioinfo

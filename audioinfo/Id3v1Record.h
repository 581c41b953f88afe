#pragma once
// Between the program's ID3v1 record (texts) and the trailer's bytes (Windows-1252).
#include "audioinfo/Id3v1Codec.h"
#include "audioinfo/modMp3Info.h"

namespace audioinfo {

ID3v1TagRecord recordFromBytes(const Id3v1Bytes& bytes);
Id3v1Bytes bytesFromRecord(const ID3v1TagRecord& record);

} // namespace audioinfo

#pragma once
#include <QString>
#include <QStringList>
#include <atomic>

#include "audioinfo/WavReader.h"

// Joining several wav files into one, for a conversion that makes one mp3 of them.
namespace WavJoin {

// The format of a file when it is a RIFF/WAVE file (by its header, not its name).
audioinfo::WavFormat readFormat(const QString& path);

enum class Check { Joinable, NotPcm, FormatsDiffer, TooLarge };
// Samples as plain integers or floating-point numbers, in a plain or an extensible file:
// what the encoder reads and a join can copy.
bool uncompressed(const audioinfo::WavFormat& format);
// Formats whose samples play alike: sample coding, channels, rate and sample size.
bool sameFormat(const audioinfo::WavFormat& a, const audioinfo::WavFormat& b);
struct CheckResult {
    Check result = Check::Joinable;
    QStringList offending; // the files that do not fit the first one's format (or are not PCM)
};
// Uncompressed files of one format whose samples fit one RIFF file.
CheckResult checkJoinable(const QStringList& paths);

// Writes a PCM wav holding the samples of `paths` in order to `output`, which must exist
// and be empty (created by the caller). False with `error` set on failure or when
// `cancel` turns true. Call only after checkJoinable said yes.
bool join(const QStringList& paths, const QString& output, QString* error, const std::atomic_bool* cancel = nullptr);

} // namespace WavJoin

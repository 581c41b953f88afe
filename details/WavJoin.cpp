/*
 * Checks whether wav files can be joined and copies their samples behind one new 44-byte header.
 * Both checkJoinable and join read the headers through readFormat, which yields the sample format
 * and where the samples lie. join takes the header fields from the first file and does not compare
 * the others with it, so it relies on checkJoinable having been asked before.
 */
#include "details/WavJoin.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>
#include <vector>

namespace WavJoin {

namespace {
// The 32-bit RIFF size counts the 36 header bytes after it along with the samples, which leaves
// 4294967259 bytes for the samples.
constexpr std::uint64_t kMaxRiffData = 0xFFFFFFFFull - 36;

void putLe16(char* p, std::uint16_t v)
{
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}
// Lowest byte first whatever the machine's own order: 44100 (0xAC44) becomes 44 AC 00 00.
void putLe32(char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

bool uncompressed(const audioinfo::WavFormat& format)
{
    const std::uint16_t coding = format.sampleFormat();
    return format.valid && format.blockAlign > 0
        && (coding == audioinfo::WavFormat::kPcm || coding == audioinfo::WavFormat::kFloat);
}

bool sameFormat(const audioinfo::WavFormat& a, const audioinfo::WavFormat& b)
{
    return a.sampleFormat() == b.sampleFormat() && a.channels == b.channels && a.sampleRate == b.sampleRate
        && a.bitsPerSample == b.bitsPerSample && a.blockAlign == b.blockAlign;
}

audioinfo::WavFormat readFormat(const QString& path)
{
    // A pipe or device would block or never end: only plain files are read.
    if (!QFileInfo(path).isFile())
        return {};
    audioinfo::FileByteSource source(QFile::encodeName(path).toStdString());
    if (!source.isOpen())
        return {};
    return audioinfo::readWavFormat(source);
}

// The first reason found wins: a compressed or unreadable file gives NotPcm before formats are
// compared, and differing formats come before TooLarge. TooLarge names no file, and an empty list
// counts as Joinable.
CheckResult checkJoinable(const QStringList& paths)
{
    CheckResult r;
    std::vector<audioinfo::WavFormat> formats;
    for (const QString& p : paths) {
        formats.push_back(readFormat(p));
        if (!uncompressed(formats.back()))
            r.offending << p;
    }
    if (!r.offending.isEmpty()) {
        r.result = Check::NotPcm;
        return r;
    }
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!sameFormat(formats[0], formats[i]))
            r.offending << paths[int(i)];
        total += formats[i].dataSize;
    }
    if (!r.offending.isEmpty())
        r.result = Check::FormatsDiffer;
    else if (total > kMaxRiffData)
        r.result = Check::TooLarge;
    return r;
}

bool join(const QStringList& paths, const QString& output, QString* error, const std::atomic_bool* cancel)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (paths.isEmpty())
        return fail(QStringLiteral("no input"));
    std::vector<audioinfo::WavFormat> formats;
    std::uint64_t total = 0;
    for (const QString& p : paths) {
        formats.push_back(readFormat(p));
        // The headers are read anew, so a file that vanished since the check stops the join before
        // the output is opened.
        if (!formats.back().valid)
            return fail(p);
        total += formats.back().dataSize;
    }
    if (total > kMaxRiffData)
        return fail(output);

    QFile out(output);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(out.errorString());

    const audioinfo::WavFormat& f = formats.front();
    std::array<char, 44> head {};
    std::memcpy(head.data(), "RIFF", 4);
    // RIFF chunks have even length. For 1001 sample bytes this size is 36 + 1001 + 1 = 1038, while
    // the data size below stays 1001.
    putLe32(head.data() + 4, std::uint32_t(36 + total + (total & 1)));
    std::memcpy(head.data() + 8, "WAVEfmt ", 8);
    putLe32(head.data() + 16, 16);
    // The samples are copied as they are; the plain header names their coding.
    putLe16(head.data() + 20, f.sampleFormat());
    putLe16(head.data() + 22, f.channels);
    putLe32(head.data() + 24, f.sampleRate);
    // Bytes per second: 44100 Hz with 4-byte frames gives 176400.
    putLe32(head.data() + 28, f.sampleRate * f.blockAlign);
    putLe16(head.data() + 32, f.blockAlign);
    putLe16(head.data() + 34, f.bitsPerSample);
    std::memcpy(head.data() + 36, "data", 4);
    putLe32(head.data() + 40, std::uint32_t(total));
    if (out.write(head.data(), qint64(head.size())) != qint64(head.size()))
        return fail(out.errorString());

    std::vector<char> buffer(1 << 20);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        QFile in(paths[int(i)]);
        // Starting at dataOffset and stopping after dataSize bytes leaves out the input's own
        // header and any chunks after its samples.
        if (!in.open(QIODevice::ReadOnly) || !in.seek(qint64(formats[i].dataOffset)))
            return fail(paths[int(i)] + QStringLiteral(": ") + in.errorString());
        std::uint64_t left = formats[i].dataSize;
        while (left > 0) {
            // Asked once per block of at most 1 MiB; the output written so far stays on disk.
            if (cancel && cancel->load())
                return fail(QStringLiteral("cancelled"));
            const qint64 want = qint64(std::min<std::uint64_t>(left, buffer.size()));
            const qint64 got = in.read(buffer.data(), want);
            // An end of file before dataSize bytes is a failure too, since the header already
            // promises the full total.
            if (got <= 0)
                return fail(paths[int(i)] + QStringLiteral(": ") + in.errorString());
            if (out.write(buffer.data(), got) != got)
                return fail(out.errorString());
            left -= std::uint64_t(got);
        }
    }
    if (total & 1)
        out.write("\0", 1);
    // Writes are buffered, so a full disk may show only here or at the close.
    if (!out.flush())
        return fail(out.errorString());
    out.close();
    return out.error() == QFileDevice::NoError || fail(out.errorString());
}

} // namespace WavJoin

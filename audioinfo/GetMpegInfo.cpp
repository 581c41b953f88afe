/*
 * Turns what the WAV and MPEG readers find into an AudioInfoRecord of display texts and numbers.
 * The path's ending alone picks the reader; the bytes come from the source the caller has opened.
 * The record is cleared first and each helper returns early when its reader finds nothing, so a
 * file that can't be read leaves a cleared record. Translated words arrive in a FileInfoTexts,
 * which current() fills from the resources beforehand.
 */
#include "audioinfo/FileReading.h"
#include "audioinfo/MpegReader.h"
#include "audioinfo/WavReader.h"
#include "audioinfo/modMp3Info.h"
#include "core/Resources.h"
#include "core/TextIds.h"

#include <cmath>
#include <limits>

namespace {

QString emphasisText(int bits, const FileInfoTexts& texts)
{
    // The header field has two bits, so the default case stands for 3.
    switch (bits) {
    case 0: return QStringLiteral("no");
    case 1: return QStringLiteral("50/15");
    case 2: return texts.reserved;
    default: return QStringLiteral("CCITT J 17");
    }
}

void fillFromWav(AudioInfoRecord& a, audioinfo::ByteSource& source)
{
    const audioinfo::WavFormat wav = audioinfo::readWavFormat(source);
    if (!wav.valid)
        return;
    // The sound service this replaces reported the frequency in steps of 10 Hz.
    a.SampleRate = qint32(wav.sampleRate / 10 * 10);
    if (wav.channels == 1)
        a.ChannelMode = QStringLiteral("mono");
    else if (wav.channels == 2)
        a.ChannelMode = QStringLiteral("stereo");
    // For WAV files this field carries the bits per sample, not kbit/s.
    a.Bitrate = wav.bitsPerSample;
    a.Length = wav.lengthSeconds();
}

void fillFromMpeg(AudioInfoRecord& a, audioinfo::ByteSource& source, bool isMp3, const FileInfoTexts& texts)
{
    const audioinfo::MpegStream stream = audioinfo::readMpegStream(source);
    if (!stream.found)
        return;
    const audioinfo::MpegFrameHeader& h = stream.header;
    const QString& yes = texts.yes;
    const QString& no = texts.no;
    a.IsVBR = stream.xing.vbr;
    a.VbrFrames = stream.xing.vbr ? double(stream.xing.frames) : 0.0;
    a.Version = h.version();
    a.Layer = h.layer();
    // The mask keeps the index inside the four texts.
    a.ChannelMode = texts.channelModes[h.channelModeBits & 3];
    a.Emphasis = emphasisText(h.emphasisBits, texts);
    a.Protection = h.hasCrc() ? yes : no;
    a.Padding = h.paddingBit ? yes : no;
    a.Private = h.privateBit ? yes : no;
    a.Copyright = h.copyrightBit ? yes : no;
    a.Original = h.originalBit ? yes : no;
    // Other endings get the header facts only; their sample rate, bitrate and length stay cleared.
    if (!isMp3)
        return;
    a.SampleRate = h.sampleRate();
    const double kbps = std::round(stream.bitrateKbps());
    // A rate that rounds to 0 or exceeds 32767 is left out, and the field stays cleared.
    if (kbps > 0 && kbps <= std::numeric_limits<qint16>::max())
        a.Bitrate = int(kbps);
    a.Length = stream.lengthSeconds();
}

} // namespace

FileInfoTexts FileInfoTexts::current()
{
    FileInfoTexts t;
    t.unknown = GetResString(TextId::Unknown);
    t.yes = GetResString(TextId::Yes);
    t.no = GetResString(TextId::No);
    t.reserved = GetResString(TextId::Reserved);
    // Relies on the four channel mode ids being consecutive, in the order of the header's two mode
    // bits.
    for (int bits = 0; bits < 4; ++bits)
        t.channelModes[bits] = GetResString(TextId::ChannelStereo + bits); // Stereo, Joint stereo, Zwei-Kanal, Ein-Kanal
    return t;
}

namespace audioinfo {

void readAudioInfoInto(AudioInfoRecord& a, const QString& path, ByteSource& source, const FileInfoTexts& texts)
{
    // Everything, the VBR facts included, describes this file or stays cleared.
    a = AudioInfoRecord {};
    if (path.isEmpty())
        return;
    if (path.right(4).toUpper() == QLatin1String(".WAV")) {
        fillFromWav(a, source);
        return;
    }
    fillFromMpeg(a, source, path.right(3).toLower() == QLatin1String("mp3"), texts);
}

} // namespace audioinfo

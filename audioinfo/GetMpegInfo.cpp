#include "audioinfo/FileReading.h"
#include "audioinfo/MpegReader.h"
#include "audioinfo/WavReader.h"
#include "audioinfo/modMp3Info.h"
#include "core/Resources.h"
#include "core/TextIds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <limits>

namespace {

// Lets the window repaint while a scan reads file after file; a scan reaches this thousands
// of times a second, so the queue is looked at no more often than a screen can show it.
void letMessagesThrough()
{
    static QElapsedTimer since;
    if (!QCoreApplication::instance() || (since.isValid() && since.elapsed() < 100))
        return;
    QCoreApplication::processEvents();
    since.start();
}

QString channelModeText(int bits)
{
    return GetResString(TextId::ChannelStereo + bits); // Stereo, Joint stereo, Zwei-Kanal, Ein-Kanal
}

QString emphasisText(int bits)
{
    switch (bits) {
    case 0: return QStringLiteral("no");
    case 1: return QStringLiteral("50/15");
    case 2: return GetResString(TextId::Reserved);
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
    a.Bitrate = wav.bitsPerSample;
    a.Length = wav.lengthSeconds();
}

void fillFromMpeg(AudioInfoRecord& a, audioinfo::ByteSource& source, bool isMp3)
{
    const audioinfo::MpegStream stream = audioinfo::readMpegStream(source);
    if (!stream.found)
        return;
    const audioinfo::MpegFrameHeader& h = stream.header;
    const QString yes = GetResString(TextId::Yes);
    const QString no = GetResString(TextId::No);
    a.IsVBR = stream.xing.vbr;
    a.VbrFrames = stream.xing.vbr ? double(stream.xing.frames) : 0.0;
    a.Version = h.version();
    a.Layer = h.layer();
    a.ChannelMode = channelModeText(h.channelModeBits);
    a.Emphasis = emphasisText(h.emphasisBits);
    a.Protection = h.hasCrc() ? yes : no;
    a.Padding = h.paddingBit ? yes : no;
    a.Private = h.privateBit ? yes : no;
    a.Copyright = h.copyrightBit ? yes : no;
    a.Original = h.originalBit ? yes : no;
    if (!isMp3)
        return;
    a.SampleRate = h.sampleRate();
    const double kbps = std::round(stream.bitrateKbps());
    if (kbps > 0 && kbps <= std::numeric_limits<qint16>::max())
        a.Bitrate = int(kbps);
    a.Length = stream.lengthSeconds();
}

} // namespace

namespace audioinfo {

void readAudioInfoFrom(const QString& path, FileByteSource& source)
{
    AudioInfoRecord& a = Mp3Info().AudioInfo;
    // Everything, the VBR facts included, describes this file or stays cleared.
    a = AudioInfoRecord {};
    if (path.isEmpty())
        return;
    letMessagesThrough();
    if (path.right(4).toUpper() == QLatin1String(".WAV")) {
        fillFromWav(a, source);
        return;
    }
    letMessagesThrough();
    fillFromMpeg(a, source, path.right(3).toLower() == QLatin1String("mp3"));
}

} // namespace audioinfo

void GetMpegInfo(const QString& path)
{
    if (path.isEmpty()) {
        Mp3Info().AudioInfo = AudioInfoRecord {};
        return;
    }
    const auto source = audioinfo::openFileSource(path);
    audioinfo::readAudioInfoFrom(path, *source);
}

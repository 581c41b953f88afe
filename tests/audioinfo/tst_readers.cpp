// The audio facts ReadFileInfo gives over real files from lame and sox, and the stream readers over crafted bytes.
#include <QApplication>
#include <QtTest>
#include <cmath>

#include "AudioFixtures.h"
#include "audioinfo/MpegReader.h"
#include "audioinfo/WavReader.h"
#include "audioinfo/modMp3Info.h"
#include "core/Registry.h"

using namespace audioinfo;

namespace {

// Big-endian, the byte order of MPEG headers and of the numbers in Xing and ID3v2 data. The cast
// to char keeps the low eight bits, so no masks are needed: 0xFFFB9044 becomes FF FB 90 44.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    b[0] = char(v >> 24), b[1] = char(v >> 16), b[2] = char(v >> 8), b[3] = char(v);
    return b;
}

// `count` frames of one header (zero bodies).
QByteArray frames(quint32 header, int frameLength, int count)
{
    // frameLength counts the four header bytes too, so the body is that much shorter and the
    // headers lie exactly frameLength apart. The length has to fit the header: 0xFFFB9044 is 128
    // kbps at 44.1 kHz, 144 x 128000 / 44100 = 417 rounded down.
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += be32(header) + QByteArray(frameLength - 4, '\0');
    return out;
}

// Reads from memory, without a file. The span points into `bytes` and copies nothing, so the array
// must live through the read; a temporary passed by a caller does, as it lasts to the end of the
// full expression.
MpegStream streamOf(const QByteArray& bytes)
{
    MemoryByteSource src(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    return readMpegStream(src);
}

WavFormat wavOf(const QByteArray& bytes)
{
    MemoryByteSource src(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    return readWavFormat(src);
}

// An ID3v2.3 tag whose body is `body`, size code written properly.
QByteArray id3v2Around(const QByteArray& body)
{
    // The explicit length 6 keeps the two NULs, at which a plain string literal would end.
    QByteArray h("ID3\x03\x00\x00", 6);
    // The tag size is spread over four bytes of seven bits each and leaves out the 10 header
    // bytes. A body of 3000 bytes gives 00 00 17 38 in hex, since 23 x 128 + 56 = 3000.
    const quint32 n = quint32(body.size());
    h += char((n >> 21) & 0x7F);
    h += char((n >> 14) & 0x7F);
    h += char((n >> 7) & 0x7F);
    h += char(n & 0x7F);
    return h + body;
}

// RIFF numbers are little-endian, the reverse of be32.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

// `id` must have four characters, blanks included, as in "fmt ". The size field holds the true
// body size and the pad byte stays out of it: a 7-byte body is written with size 7 but takes 8
// bytes.
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray c = QByteArray(id, 4) + le32(quint32(body.size())) + body;
    if (body.size() % 2)
        c += '\0';
    return c;
}

// Builds the 16-byte body of a plain PCM fmt chunk. For 2 channels, 44100 Hz and 16 bits the block
// align is 4 and the byte rate 176400. Channels, align and bits go into one byte with a zero high
// byte, so each must stay below 256.
QByteArray pcmFmt(quint16 channels, quint32 rate, quint16 bits)
{
    const quint16 align = quint16(channels * bits / 8);
    QByteArray f;
    f += char(1), f += char(0);
    f += char(channels), f += char(0);
    f += le32(rate) + le32(rate * align);
    f += char(align), f += char(0);
    f += char(bits), f += char(0);
    return f;
}

// The RIFF size covers everything after itself, hence 4 more for "WAVE".
QByteArray riff(const QByteArray& chunks)
{
    return QByteArray("RIFF") + le32(quint32(chunks.size() + 4)) + QByteArray("WAVE") + chunks;
}

} // namespace

// The slots share one temporary directory and the German language setting made in initTestCase.
// Tests compare with German texts, so a slot that changes the language must set it back.
class ReadersTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    AudioInfoRecord m_read; // the audio facts of the last read

    // Reads `path` as the details window and the player do; its audio facts into m_read.
    void readAudio(const QString& path) { m_read = ReadFileInfo(path, nullptr, FileInfoTexts::current()).AudioInfo; }

    QString file(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        writeSetting(Setting::Language, QStringLiteral("GER"));
    }
    // QtTest calls this before each data row as well, so no row can pass on facts left by the one
    // before.
    void init() { m_read = {}; }

    // What each encoder run was asked to make is what the reader reports.
    void lameFiles_data()
    {
        // Each row pairs lame options with the facts expected back. The row name also becomes the
        // mp3's file name, so it must be unique and free of slashes.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bitrate"); // 0: VBR, checked against the file size
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("vbr");
        QTest::newRow("CBR 128 with Info header") << QStringList {"-b", "128"} << 44100 << 2 << 128 << 1
                                                  << "Joint stereo" << false;
        QTest::newRow("VBR -V 2 with Xing") << QStringList {"-V", "2"} << 44100 << 2 << 0 << 1 << "Joint stereo"
                                            << true;
        QTest::newRow("mono CBR 64") << QStringList {"-b", "64", "-m", "m"} << 44100 << 1 << 64 << 1 << "Ein-Kanal"
                                     << false;
        QTest::newRow("mono VBR") << QStringList {"-V", "4", "-m", "m"} << 44100 << 1 << 0 << 1 << "Ein-Kanal"
                                  << true;
        // At 22.05 kHz the stream is MPEG-2, which has its own bitrate table, half the samples per
        // frame and shorter side information.
        QTest::newRow("MPEG-2 22.05 kHz CBR 64") << QStringList {"-b", "64", "-m", "s"} << 22050 << 2 << 64 << 2
                                                 << "Stereo" << false;
        QTest::newRow("MPEG-2 22.05 kHz VBR") << QStringList {"-V", "2", "-m", "j"} << 22050 << 2 << 0 << 2
                                              << "Joint stereo" << true;
        QTest::newRow("MPEG-2 mono VBR") << QStringList {"-V", "5", "-m", "m"} << 22050 << 1 << 0 << 2
                                         << "Ein-Kanal" << true;
        // With -t lame writes no Info frame, so the facts have to come from the audio frames and
        // the file size.
        QTest::newRow("-t: no VBR header") << QStringList {"-t", "-b", "128"} << 44100 << 2 << 128 << 1
                                           << "Joint stereo" << false;
        QTest::newRow("MPEG-1 48 kHz CBR 320") << QStringList {"-b", "320"} << 48000 << 2 << 320 << 1
                                               << "Joint stereo" << false;
    }
    void lameFiles()
    {
        QFETCH(QStringList, options);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, bitrate);
        QFETCH(int, version);
        QFETCH(QString, mode);
        QFETCH(bool, vbr);
        const QString wav = fixtures::tone(m_dir.path(), rate, channels);
        QVERIFY(!wav.isEmpty());
        const QString mp3 =
            fixtures::lame(wav, file(QStringLiteral("%1.mp3").arg(QString::fromLatin1(QTest::currentDataTag()))), options);
        QVERIFY(!mp3.isEmpty());

        readAudio(mp3);
        const AudioInfoRecord& a = m_read;
        QCOMPARE(a.SampleRate, rate);
        QCOMPARE(a.Version, version);
        QCOMPARE(a.Layer, 3);
        QCOMPARE(a.ChannelMode, mode);
        QCOMPARE(a.IsVBR, vbr);
        // A second of slack, because Length is in whole seconds and the encoder adds samples at
        // both ends.
        QVERIFY2(qAbs(a.Length - 10) <= 1, qPrintable(QString::number(a.Length)));
        if (bitrate > 0) {
            QCOMPARE(a.Bitrate, bitrate);
        } else {
            QVERIFY(a.VbrFrames > 0);
            // The average of a VBR file is its bytes over its playing time.
            const double expected = QFileInfo(mp3).size() * 8.0 / 10.0 / 1000.0;
            // Five percent plus 1 kbps. A 250000-byte file would give 200 kbps expected, and 189
            // to 211 would pass.
            QVERIFY2(qAbs(a.Bitrate - expected) <= expected * 0.05 + 1,
                     qPrintable(QStringLiteral("%1 vs %2").arg(a.Bitrate).arg(expected)));
        }
        // Emphasis reads "no" even under the German setting, while Protection follows the
        // language.
        QCOMPARE(a.Emphasis, QStringLiteral("no"));
        QCOMPARE(a.Protection, QStringLiteral("Nein"));
    }

    // A picture full of sync patterns in the ID3v2 tag is not taken for audio.
    void frameSearchStartsAfterTheTag()
    {
        const QString cbr = fixtures::lame(fixtures::tone(m_dir.path()), file("plain.mp3"), {"-b", "128"});
        QVERIFY(!cbr.isEmpty());
        // A fake APIC frame of 200 KB that holds a run of well-formed MPEG-2 frames.
        QByteArray picture = QByteArray::fromHex("FFD8FFE0") + frames(0xFFF38004u, 208, 50);
        while (picture.size() < 200000)
            picture += QByteArray::fromHex("FFF38004FFFB3000FFE2");
        // Frame sizes in ID3v2.3 are plain 32-bit numbers, unlike the seven-bit size of the tag
        // itself. The two zero bytes are the frame's flags.
        QByteArray frame = QByteArray("APIC") + be32(quint32(picture.size())) + QByteArray(2, '\0') + picture;
        const QByteArray tagged = id3v2Around(frame + QByteArray(100, '\0')) + fixtures::readAll(cbr);
        QVERIFY(fixtures::writeAll(file("cover.mp3"), tagged));

        readAudio(file("cover.mp3"));
        // A search that stopped inside the picture would report version 2, 64 kbps and 22050 Hz.
        // At 128 kbps, 16000 bytes a second, the tag's 200 KB would add about 12 seconds if
        // counted as audio.
        QCOMPARE(m_read.Version, 1);
        QCOMPARE(m_read.Bitrate, 128);
        QCOMPARE(m_read.SampleRate, 44100);
        // The tag's bytes are no playing time.
        QVERIFY2(qAbs(m_read.Length - 10) <= 1, qPrintable(QString::number(m_read.Length)));
    }

    void xingOffsetFitsVersionAndChannels_data()
    {
        QTest::addColumn<quint32>("header");
        QTest::addColumn<int>("offset");
        // The offset is 4 header bytes plus the side information: 32 bytes for MPEG-1 stereo, 17
        // for MPEG-1 mono and MPEG-2 stereo, 9 for MPEG-2 mono. So stereo MPEG-1 gives 36 and mono
        // MPEG-2 gives 13.
        QTest::newRow("MPEG-1 stereo") << 0xFFFB9044u << 36;
        QTest::newRow("MPEG-1 mono") << 0xFFFB90C4u << 21;
        QTest::newRow("MPEG-2 stereo") << 0xFFF38004u << 21;
        QTest::newRow("MPEG-2 mono") << 0xFFF380C4u << 13;
        // FFFA instead of FFFB clears the protection bit, which means a 2-byte CRC follows the
        // header: 36 + 2 = 38.
        QTest::newRow("MPEG-1 stereo with CRC") << 0xFFFA9044u << 38;
    }
    void xingOffsetFitsVersionAndChannels()
    {
        QFETCH(quint32, header);
        QFETCH(int, offset);
        const MpegFrameHeader h = decodeFrameHeader(header);
        QCOMPARE(int(xingOffset(h)), offset);
        QByteArray body = frames(header, int(h.frameLength()), 20);
        // Flags 1 says that just the frame count follows. Twelve bytes replace twelve, so the
        // later headers keep their places.
        body.replace(offset, 12, QByteArray("Xing") + be32(1) + be32(10000));
        const MpegStream s = streamOf(body);
        QVERIFY(s.found);
        QVERIFY(s.xing.vbr);
        QCOMPARE(s.xing.frames, 10000u);
        // The same bytes one place off are not a Xing header.
        QByteArray shifted = frames(header, int(h.frameLength()), 20);
        shifted.replace(offset + 1, 12, QByteArray("Xing") + be32(1) + be32(10000));
        QVERIFY(!streamOf(shifted).xing.found);
    }

    // 10000 frames of 1152 samples at 44.1 kHz, whatever the file's size.
    void xingAverageBitrate()
    {
        // Just 40 frames are really there, about one second. The expected results can come out
        // only if the 10000 in the Xing header is used instead of a count of frames.
        QByteArray body = frames(0xFFFB9044u, 417, 40);
        body.replace(36, 12, QByteArray("Xing") + be32(1) + be32(10000));
        // Zeros bring the data to 5,000,000 bytes, the size the average is worked out from.
        body += QByteArray(5000000 - body.size(), '\0');
        const MpegStream s = streamOf(body);
        QVERIFY(s.found);
        QCOMPARE(qRound(s.bitrateKbps()), 153); // 5,000,000 x 44100 / 10000 / 144 / 1000
        QCOMPARE(s.lengthSeconds(), 261);      // 10000 x 1152 / 44100
    }

    // The encoder's tag behind the Info header names the samples it added: 40 frames of
    // 1152 less 576 before and 1404 after are exactly one second at 44.1 kHz.
    void encoderTagGivesTheExactLength_data()
    {
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<double>("seconds");
        // The flag bits say which fields follow: 1 frame count, 2 byte count, 4 the 100-byte
        // table, 8 quality. With 15 the encoder tag starts 120 bytes into the Info header, with 1
        // only 12 bytes in, so its place must be worked out from the flags.
        QTest::newRow("frames, bytes, table, quality") << 15u << true << 1.0;
        QTest::newRow("frames only") << 1u << true << 1.0;
        // Without the tag nothing is taken off: 46080 / 44100 is about 1.045 seconds.
        QTest::newRow("no encoder tag") << 15u << false << 40 * 1152 / 44100.0;
    }
    void encoderTagGivesTheExactLength()
    {
        QFETCH(quint32, flags);
        QFETCH(bool, tagged);
        QFETCH(double, seconds);
        QByteArray info = QByteArray("Info") + be32(flags) + be32(40);
        if (flags & 2)
            info += be32(40 * 417);
        if (flags & 4)
            info += QByteArray(100, '\1');
        if (flags & 8)
            info += be32(57);
        if (tagged) {
            QByteArray lame("LAME3.100", 9);
            lame += QByteArray(12, '\0');
            // Delay and padding are 12-bit numbers packed into three bytes, 21 bytes into the tag.
            // 576 is 0x240 and 1404 is 0x57C, which gives 24 05 7C.
            lame += char(576 >> 4);
            lame += char(((576 & 0x0F) << 4) | (1404 >> 8));
            lame += char(1404 & 0xFF);
            info += lame;
        }
        QByteArray body = frames(0xFFFB9044u, 417, 40);
        // The longest header here is 144 bytes and ends at 180, well inside the first 417-byte
        // frame, so no later frame header is overwritten.
        body.replace(36, info.size(), info);
        const MpegStream s = streamOf(body);
        QVERIFY(s.found);
        QCOMPARE(s.xing.lameTag, tagged);
        QCOMPARE(s.xing.frames, 40u);
        QVERIFY2(std::abs(s.exactSeconds() - seconds) < 1e-9, qPrintable(QString::number(s.exactSeconds())));
        if (tagged) {
            QCOMPARE(s.xing.encoderDelay, 576u);
            QCOMPARE(s.xing.encoderPadding, 1404u);
        }
    }

    void invalidHeadersAreNotFrames_data()
    {
        QTest::addColumn<quint32>("header");
        // Each row spoils one field of the valid header 0xFFFB9044 and leaves the rest, so a
        // rejection can be traced to that field.
        QTest::newRow("reserved version") << 0xFFEB9044u;
        QTest::newRow("reserved layer") << 0xFFF99044u;
        QTest::newRow("bitrate index 15") << 0xFFFBF044u;
        QTest::newRow("free format") << 0xFFFB0044u;
        QTest::newRow("sample-rate index 3") << 0xFFFB9C44u;
    }
    void invalidHeadersAreNotFrames()
    {
        QFETCH(quint32, header);
        QVERIFY(!isValidFrameHeader(header));
        // Twenty copies at a regular distance: matching neighbours must not make up for a header
        // that is invalid in itself.
        QVERIFY(!streamOf(frames(header, 417, 20)).found);
    }

    void mpeg25SampleRatesAreHalfOfMpeg2()
    {
        const MpegFrameHeader h = decodeFrameHeader(0xFFE38004u); // MPEG 2.5 layer III, index 0
        QCOMPARE(h.version(), 25);
        QCOMPARE(h.sampleRate(), 11025);
        QCOMPARE(h.samplesPerFrame(), 576);
    }

    // A lone header with garbage after it is no stream; a real stream right behind it is found.
    void loneSyncIsSkipped()
    {
        // 417 bytes after the lone header there is only filler, so nothing confirms it. The filler
        // holds no FF byte and cannot pass for a sync. The real stream starts at 4 + 600 = 604.
        QByteArray bytes = be32(0xFFFB9044u) + QByteArray(600, '\x11') + frames(0xFFFB9044u, 417, 10);
        const MpegStream s = streamOf(bytes);
        QVERIFY(s.found);
        QCOMPARE(s.frameOffset, 604u);
    }

    void smallOrEmptyFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("under 256 bytes") << frames(0xFFF38004u, 208, 1).left(200);
        QTest::newRow("only a tag") << id3v2Around(QByteArray(3000, '\0'));
        // The size bytes 7F 7F 7F 7F mean 268435455, far past the end, so the three good frames
        // behind the header count as part of the tag.
        QTest::newRow("tag claims more than the file") << QByteArray("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10)
                                                                 + frames(0xFFFB9044u, 417, 3);
        QTest::newRow("zeros") << QByteArray(100000, '\0');
    }
    void smallOrEmptyFiles()
    {
        QFETCH(QByteArray, bytes);
        const MpegStream s = streamOf(bytes);
        QVERIFY(!s.found);
        // With no stream there is no rate to divide by; both results must still be plain zeros.
        QCOMPARE(s.bitrateKbps(), 0.0);
        QCOMPARE(s.lengthSeconds(), 0);
    }

    // Nothing of the previous file survives a file that gives no facts.
    void noStaleValues()
    {
        const QString vbr = fixtures::lame(fixtures::tone(m_dir.path()), file("stale.mp3"), {"-V", "2"});
        QVERIFY(!vbr.isEmpty());
        readAudio(vbr);
        QVERIFY(m_read.IsVBR);
        QVERIFY(m_read.Bitrate > 0);
        QVERIFY(fixtures::writeAll(file("garbage.mp3"), QByteArray(4096, '\x42')));
        readAudio(file("garbage.mp3"));
        const AudioInfoRecord& a = m_read;
        QCOMPARE(a.Bitrate, 0);
        QCOMPARE(a.SampleRate, 0);
        QCOMPARE(a.Length, 0);
        QCOMPARE(a.Version, 0);
        QVERIFY(!a.IsVBR);
        QCOMPARE(a.VbrFrames, 0.0);
        QVERIFY(a.ChannelMode.isEmpty());

        // A VBR file is read again first, so that the WAV file after it has a set IsVBR to clear.
        readAudio(vbr);
        readAudio(fixtures::tone(m_dir.path()));
        QVERIFY(!m_read.IsVBR);
        readAudio(file("does-not-exist.mp3"));
        QCOMPARE(m_read.Bitrate, 0);
        readAudio(QString());
        QCOMPARE(m_read.Length, 0);
    }

    // sox's wav files: bits per sample, sample rate (in steps of 10 Hz), channels, length.
    void soxWavFiles_data()
    {
        QTest::addColumn<QStringList>("format");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("reportedRate");
        QTest::addColumn<QString>("mode");
        QTest::newRow("PCM 8 bit mono 8 kHz") << QStringList {"-b", "8", "-e", "unsigned"} << 8000 << 1 << 8 << 8000
                                              << "mono";
        QTest::newRow("PCM 16 bit mono 22.05 kHz") << QStringList {"-b", "16"} << 22050 << 1 << 16 << 22050
                                                   << "mono";
        QTest::newRow("PCM 16 bit stereo 44.1 kHz") << QStringList {"-b", "16"} << 44100 << 2 << 16 << 44100
                                                    << "stereo";
        QTest::newRow("24 bit stereo, extensible") << QStringList {"-b", "24"} << 48000 << 2 << 24 << 48000
                                                   << "stereo";
        QTest::newRow("24 bit plain PCM") << QStringList {"-b", "24", "-t", "wavpcm"} << 44100 << 2 << 24 << 44100
                                          << "stereo";
        // The last digit is cut off, not rounded: 11025 / 10 = 1102, times 10 = 11020. The other
        // rates are multiples of 10 and come through unchanged.
        QTest::newRow("11025 Hz reports 11020") << QStringList {"-b", "16"} << 11025 << 1 << 16 << 11020 << "mono";
        // Only one and two channels have a name; with four the mode stays empty while the other
        // facts are still given.
        QTest::newRow("4 channels") << QStringList {"-b", "16"} << 44100 << 4 << 16 << 44100 << "";
        QTest::newRow("32 bit float") << QStringList {"-b", "32", "-e", "floating-point"} << 44100 << 2 << 32
                                      << 44100 << "stereo";
    }
    void soxWavFiles()
    {
        QFETCH(QStringList, format);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, bits);
        QFETCH(int, reportedRate);
        QFETCH(QString, mode);
        const QString path = file(QStringLiteral("%1.wav").arg(QString::fromLatin1(QTest::currentDataTag())));
        QStringList args {"-n", "-r", QString::number(rate), "-c", QString::number(channels)};
        // sox applies format options to the file named after them, so they must come before the
        // output path; -n stands for the missing input file.
        args << format << path << "synth" << "7.4" << "sine" << "440";
        QCOMPARE(testsupport::run(QStringLiteral("sox"), args), 0);

        readAudio(path);
        const AudioInfoRecord& a = m_read;
        // For WAV files the Bitrate field carries the bits per sample, not kbps.
        QCOMPARE(a.Bitrate, bits);
        QCOMPARE(a.SampleRate, reportedRate);
        QCOMPARE(a.ChannelMode, mode);
        QCOMPARE(a.Length, 7);
        // Version and Padding describe MPEG frames and stay unset for a WAV file.
        QCOMPARE(a.Version, 0);
        QVERIFY(a.Padding.isEmpty());
    }

    // Chunks before fmt, odd-sized chunks with their pad byte, an upper-case extension.
    void wavChunkLayouts()
    {
        const QByteArray data(44100 * 4 * 3, '\0'); // 3 s of 16-bit stereo
        // The chunks of 7, 5 and 3 bytes each have a pad byte; skipping by the bare size would
        // land one byte early and miss the next id. The last chunk lies behind the audio and must
        // not add to the length: 529200 / 176400 = 3.
        const QByteArray bytes = riff(chunk("JUNK", QByteArray(7, 'j')) + chunk("LIST", QByteArray(5, 'x'))
                                      + chunk("fmt ", pcmFmt(2, 44100, 16)) + chunk("bext", QByteArray(3, 'b'))
                                      + chunk("data", data) + chunk("id3 ", QByteArray(11, 'i')));
        QVERIFY(fixtures::writeAll(file("LAYOUT.WAV"), bytes));
        readAudio(file("LAYOUT.WAV"));
        QCOMPARE(m_read.Bitrate, 16);
        QCOMPARE(m_read.SampleRate, 44100);
        QCOMPARE(m_read.ChannelMode, QStringLiteral("stereo"));
        QCOMPARE(m_read.Length, 3);
    }

    void brokenWavFiles_data()
    {
        const QByteArray fmt = chunk("fmt ", pcmFmt(2, 44100, 16));
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not RIFF") << QByteArray("RIFX\0\0\0\0WAVE", 12) + fmt;
        QTest::newRow("no data chunk") << riff(fmt);
        QTest::newRow("no fmt chunk") << riff(chunk("data", QByteArray(100, '\0')));
        QTest::newRow("fmt too short") << riff(chunk("fmt ", QByteArray(10, '\1')) + chunk("data", QByteArray(8, '\0')));
        // Zero channels also make the block align and the byte rate 0, which no length can be
        // divided by.
        QTest::newRow("zero channels") << riff(chunk("fmt ", pcmFmt(0, 44100, 16)) + chunk("data", QByteArray(8, '\0')));
        // The reader must not wrap around here: the chunk body starts at 20, and 20 + 0xFFFFFFF0
        // in 32 bits would be 4, back inside the file header.
        QTest::newRow("chunk larger than the file") << riff(QByteArray("LIST") + le32(0xFFFFFFF0u) + fmt);
        // 30 bytes are the 12 of the RIFF header, the 8 of the chunk header and 10 of the 16 fmt
        // bytes.
        QTest::newRow("cut in the header") << riff(fmt).left(30);
    }
    void brokenWavFiles()
    {
        QFETCH(QByteArray, bytes);
        // Each broken file is checked twice, in the reader itself and then through ReadFileInfo,
        // where the facts must stay empty.
        QVERIFY(!wavOf(bytes).valid);
        QVERIFY(fixtures::writeAll(file("broken.wav"), bytes));
        readAudio(file("broken.wav"));
        QCOMPARE(m_read.Bitrate, 0);
        QCOMPARE(m_read.SampleRate, 0);
        QCOMPARE(m_read.Length, 0);
        QVERIFY(m_read.ChannelMode.isEmpty());
    }

    // An extensible file names its sample coding by a GUID: a known one gives its format.
    void extensibleWavNamesItsSampleCoding_data()
    {
        QTest::addColumn<QByteArray>("guid");
        QTest::addColumn<quint16>("bits");
        QTest::addColumn<int>("sampleFormat");
        const QByteArray tail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
        // The first two bytes of the GUID hold the same number a plain header would use, 1 for PCM
        // and 3 for float; the other 14 are the same for both.
        QTest::newRow("PCM 24-bit") << QByteArray("\x01\x00", 2) + tail << quint16(24) << 1;
        QTest::newRow("float 32-bit") << QByteArray("\x03\x00", 2) + tail << quint16(32) << 3;
        // Begins like PCM but has another tail, so the whole GUID must be compared. The file is
        // still valid and only its coding is reported as 0.
        QTest::newRow("unknown GUID") << QByteArray("\x01\x00", 2) + QByteArray(14, '\x55') << quint16(24) << 0;
    }
    void extensibleWavNamesItsSampleCoding()
    {
        QFETCH(QByteArray, guid);
        QFETCH(quint16, bits);
        QFETCH(int, sampleFormat);
        const quint16 align = quint16(2 * bits / 8);
        QByteArray f;
        f += QByteArray("\xFE\xFF\x02\x00", 4) + le32(48000) + le32(48000 * align);
        f += char(align), f += char(0), f += char(bits), f += char(0);
        // 0x16 is the size of the extension, 22 bytes: 2 for the valid bits, 4 for the channel
        // mask and 16 for the GUID. The mask 3 stands for front left and right.
        f += QByteArray("\x16\x00", 2) + char(bits) + char(0) + le32(3) + guid;
        // Half of the byte rate, so exactly 0.5 seconds: 144000 bytes with 24 bits, 192000 with
        // 32.
        const WavFormat w = wavOf(riff(chunk("fmt ", f) + chunk("data", QByteArray(48000 * align / 2, '\0'))));
        QVERIFY(w.valid);
        QCOMPARE(w.formatTag, quint16(0xFFFE));
        QCOMPARE(int(w.sampleFormat()), sampleFormat);
        QCOMPARE(w.exactSeconds(), 0.5);
        // A plain header names its coding itself.
        QCOMPARE(int(wavOf(riff(chunk("fmt ", pcmFmt(2, 8000, 16)) + chunk("data", QByteArray(8, '\0')))).sampleFormat()), 1);
    }

    // A data chunk that claims more than was written (a cut copy) counts what is there.
    void truncatedWavCountsWhatIsThere()
    {
        // The data header is written by hand, as chunk() would store the true size. It claims
        // 480000 bytes, 60 seconds at 8000 bytes a second, but 40000 follow, which makes 5.
        const QByteArray bytes =
            riff(chunk("fmt ", pcmFmt(1, 8000, 8)) + QByteArray("data") + le32(8000 * 60) + QByteArray(8000 * 5, '\0'));
        const WavFormat w = wavOf(bytes);
        QVERIFY(w.valid);
        QCOMPARE(w.dataSize, quint64(8000 * 5));
        QCOMPARE(w.lengthSeconds(), 5);
    }

    // Facts of a non-mp3, non-wav file: header fields only, no rate, bitrate or length.
    void otherFilesGetHeaderFieldsOnly()
    {
        // The extension matches neither mp3 nor wav, though the content is a good MPEG stream. The
        // last header byte, 0x44, holds joint stereo and the set original bit.
        QVERIFY(fixtures::writeAll(file("stream.mp2x"), frames(0xFFFB9044u, 417, 10)));
        readAudio(file("stream.mp2x"));
        QCOMPARE(m_read.Version, 1);
        QCOMPARE(m_read.Layer, 3);
        QCOMPARE(m_read.ChannelMode, QStringLiteral("Joint stereo"));
        QCOMPARE(m_read.Original, QStringLiteral("Ja"));
        QCOMPARE(m_read.SampleRate, 0);
        QCOMPARE(m_read.Bitrate, 0);
        QCOMPARE(m_read.Length, 0);
    }

    void headerTextsFollowTheLanguage()
    {
        // The header sets what the other tests leave unset: FA means a CRC is present, 92 sets the
        // padding bit and so makes the frame 418 bytes instead of 417, and C5 means mono with
        // 50/15 emphasis.
        QVERIFY(fixtures::writeAll(file("texts.mp3"), frames(0xFFFA92C5u, 418, 10)));
        readAudio(file("texts.mp3"));
        QCOMPARE(m_read.Protection, QStringLiteral("Ja"));
        QCOMPARE(m_read.Padding, QStringLiteral("Ja"));
        QCOMPARE(m_read.ChannelMode, QStringLiteral("Ein-Kanal"));
        QCOMPARE(m_read.Emphasis, QStringLiteral("50/15"));
        writeSetting(Setting::Language, QStringLiteral("ENG"));
        readAudio(file("texts.mp3"));
        // Set back before the comparisons, because a failing QCOMPARE leaves the function at once
        // and later tests would then run in English.
        writeSetting(Setting::Language, QStringLiteral("GER"));
        QCOMPARE(m_read.ChannelMode, QStringLiteral("Single channel"));
        QCOMPARE(m_read.Copyright, QStringLiteral("No"));
    }
};

VELLOMAR_TEST_MAIN(ReadersTest)
#include "tst_readers.moc"

/*
 * Gives scan tests a widget that answers the scan's host interface and logs what it is told, plus
 * helpers that write audio files for a scan to find. A test makes the bodies once, wraps copies of
 * them in tags with the mp3 helpers, sets the host's options and then hands the host to a scan.
 * What the scan did is read afterwards from the lists, the panels and the shared state.
 */
#pragma once
// A stand-in main window with real widgets, and real audio files, for the scan tests.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "scanner/ScanState.h"
#include "support/TestSupport.h"
#include "TagBytes.h"

// Records what the scan does to the window it runs in.
class RecordingHost final : public QWidget, public ScanHost {
public:
    // The five keys are the ones setPanelText() and panel() can look up. Both use the label found
    // without a check, so a new panel key has to be added here first. The widgets belong to this
    // window through their parent.
    RecordingHost()
    {
        auto* layout = new QVBoxLayout(this);
        for (const char* key : {"Scanning", "Filecount", "Interprets", "Titles", "Albums"}) {
            auto* label = new QLabel(this);
            layout->addWidget(label);
            panels.insert(QString::fromLatin1(key), label);
        }
        bar = new QProgressBar(this);
        layout->addWidget(bar);
    }

    QMap<QString, QLabel*> panels;
    QProgressBar* bar = nullptr;
    ScanOptions options;
    OggTools ogg;
    ScanState state;
    QStringList captions;
    QList<int> barValues;
    QList<int> controlStates;
    // The calls without a record of their own, in the order they came; LoadDatabase is kept with
    // its argument, as in "LoadDatabase(7)" for the ids "7".
    QStringList calls;
    // Runs inside setCaption() once the caption is recorded, so a test can act in the middle of a
    // scan. It may stay empty.
    std::function<void(const QString&)> onCaption;

    QWidget* ownerWindow() override { return this; }
    void setPanelText(const QString& key, const QString& text) override { panels.value(key)->setText(text); }
    void setProgressValue(int value) override
    {
        bar->setValue(value);
        // Kept as passed: QProgressBar ignores a value outside its range, 0 to 100 by default, so
        // this list can hold a value the bar never showed.
        barValues << value;
    }
    void setCaption(const QString& caption) override
    {
        setWindowTitle(caption);
        captions << caption;
        if (onCaption)
            onCaption(caption);
    }
    void SetControlsState(int mode) override { controlStates << mode; }
    void emptyFileList() override { calls << QStringLiteral("emptyFileList"); }
    void FillDriveCombo() override { calls << QStringLiteral("FillDriveCombo"); }
    void FillAlbumCombo() override { calls << QStringLiteral("FillAlbumCombo"); }
    void LoadDatabase(const QString& ids) override { calls << QStringLiteral("LoadDatabase(%1)").arg(ids); }
    ScanOptions scanOptions() const override { return options; }
    OggTools oggTools() const override { return ogg; }
    // Handed out by reference, unlike the options and ogg tools, so what the scan changes in it
    // can be seen in the state member.
    ScanState& scanState() override { return state; }
    QString panel(const char* key) const { return panels.value(QString::fromLatin1(key))->text(); }
};

namespace scanfixture {

// A file that can't be opened gives the same empty array as an empty file.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the missing folders above the file first: for "/t/a/b.mp3" that is "/t/a". An existing
// file is replaced, and a short write counts as failure.
inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Encoded audio made once per folder: a 3-second mp3 at 128 kbit/s (no tag) and a 16-bit wav.
struct Bodies {
    QByteArray mp3;
    QByteArray wav;
    // A path, unlike the two byte arrays, because this file stays on disk in the folder given to
    // makeBodies().
    QString ogg; // a real ogg-vorbis file
};

// The wav comes first because both encoders read it. At 128 kbit/s, 3 seconds of mp3 come to about
// 48,000 bytes, which keeps the tagged copies small.
inline Bodies makeBodies(const QString& dir)
{
    Bodies b;
    const QString wav = dir + QStringLiteral("/body.wav");
    const QString mp3 = dir + QStringLiteral("/body.mp3");
    testsupport::run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                             QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                             QStringLiteral("16"), wav, QStringLiteral("synth"), QStringLiteral("3"),
                                             QStringLiteral("sine"), QStringLiteral("440")});
    testsupport::run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                              wav, mp3});
    b.mp3 = readAll(mp3);
    b.wav = readAll(wav);
    b.ogg = dir + QStringLiteral("/body.ogg");
    testsupport::run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-t"), QStringLiteral("Vorbis"),
                                                QStringLiteral("-a"), QStringLiteral("Ogger"), wav,
                                                QStringLiteral("-o"), b.ogg});
    // Both are in memory by now, and oggenc has finished with the wav; only body.ogg is left in
    // the folder.
    QFile::remove(mp3);
    QFile::remove(wav);
    return b;
}

// An mp3 with an ID3v2.3 tag (when title or artist is given) around the body.
inline bool mp3(const Bodies& b, const QString& path, const QString& title, const QString& artist,
                const QString& album = {})
{
    // An album alone makes no tag: with title and artist both empty the bare body is written,
    // whatever the album says.
    const QByteArray tag = title.isEmpty() && artist.isEmpty() ? QByteArray() : tagbytes::id3v2(title, artist, album);
    return writeAll(path, tag + b.mp3);
}

// An mp3 with only an ID3v1 trailer.
inline bool mp3v1(const Bodies& b, const QString& path, const QString& title, const QString& artist,
                  const QString& album, quint8 genre)
{
    // The trailer has to be the last 128 bytes of the file, where readers look for an ID3v1 tag.
    return writeAll(path, b.mp3 + tagbytes::id3v1(title, artist, album, genre));
}

} // namespace scanfixture

// ReadFileInfo over a generated folder of mp3 and wav files: files per second, cold and warm.
//   audioinfo_bench [FILES]   (default 2000; needs sox and lame)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "audioinfo/modMp3Info.h"
#include "core/Globals.h"
#include "core/TagObject.h"

namespace {

// False covers a program that cannot be started, runs longer than 120 s, crashes or exits with a
// non-zero code.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each replace swaps a stretch for one of equal length, so the trailer stays 128 bytes: title at
// 3, artist at 33, genre in the last byte. The remainder keeps genres within 0 to 147; i = 150
// gives 2.
QByteArray trailer(int i)
{
    QByteArray t(128, '\0');
    t.replace(0, 3, "TAG");
    const QByteArray title = "Title " + QByteArray::number(i);
    t.replace(3, title.size(), title);
    t.replace(33, 6, "Artist");
    t[127] = char(i % 148);
    return t;
}

// The texts are fetched once per pass, inside the timed span, and the results are dropped.
double pass(const QStringList& files, brantag::ID3v2* tag)
{
    QElapsedTimer timer;
    timer.start();
    const FileInfoTexts texts = FileInfoTexts::current();
    for (const QString& f : files)
        ReadFileInfo(f, tag, texts);
    return files.size() / (timer.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Set before the application object and the tag object exist, so settings lookups land in the
    // temporary home.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    QCoreApplication app(argc, argv);
    // At least 10 files, because the first wav file is number 9.
    const int count = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;
    const std::shared_ptr<brantag::ID3v2> tag = createTagObject();

    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    // The order matters: lame encodes the tone.wav that the first sox call makes, and || stops at
    // the first failure.
    if (!run("sox", {"-n", "-r", "44100", "-c", "2", wav, "synth", "5", "pinknoise", "vol", "0.3"})
        || !run("sox", {"-n", "-r", "44100", "-c", "2", dir.filePath("short.wav"), "synth", "1", "sine", "440"})
        || !run("lame", {"--quiet", "-b", "192", wav, dir.filePath("cbr.mp3")})
        || !run("lame", {"--quiet", "-V", "2", wav, dir.filePath("vbr.mp3")})) {
        std::fprintf(stderr, "audioinfo_bench: sox or lame failed\n");
        return 1;
    }
    const QByteArray bodies[] = {readAll(dir.filePath("cbr.mp3")), readAll(dir.filePath("vbr.mp3"))};
    const QByteArray wavBytes = readAll(dir.filePath("short.wav"));
    QDir().mkpath(dir.filePath("c"));
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const bool isWav = i % 10 == 9;
        // For a file without tags, "12 - Artist - Title.mp3" still gives artist "Artist", since
        // "12" sorts before it.
        const QString path = dir.filePath(QStringLiteral("c/%1 - Artist - Title.%2").arg(i).arg(isWav ? "wav" : "mp3"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // Numbers divisible by 3 get no trailer, so their tags come from the file name.
        if (isWav)
            f.write(wavBytes);
        else
            f.write(bodies[i % 2] + (i % 3 ? trailer(i) : QByteArray()));
        files << path;
    }
    std::printf("audioinfo_bench: %d files (9 of 10 mp3 of 5 s, CBR and VBR, 2 of 3 with ID3v1; 1 of 10 wav of 1 s)\n",
                count);
    std::printf("  ReadFileInfo, first pass : %8.0f files/s\n", pass(files, tag.get()));
    std::printf("  ReadFileInfo, second pass: %8.0f files/s\n", pass(files, tag.get()));
    return 0;
}

// Converts wav files with "delete" on into a database and says on stdout when each mp3 was
// stored, so a test can kill it between the database and the disk.
#include <QApplication>
#include <cstdio>

#include "core/Globals.h"
#include "core/TagObject.h"
#include "details/ConvertedFiles.h"
#include "details/Konverter.h"
#include "platform/Database.h"
#include "support/TestSupport.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const StoreOwner programStore;
    if (argc < 3)
        return 2;
    if (!testsupport::openDatabase(QString::fromLocal8Bit(argv[1])))
        return 3;
    QStringList wavs;
    for (int i = 2; i < argc; ++i)
        wavs << QString::fromLocal8Bit(argv[i]);

    KonvertHost host;
    host.storeConverted = [](const QStringList& inputs, const QString& mp3) -> QString {
        storeConvertedFile(Db(), inputs, mp3);
        std::printf("stored %s\n", qPrintable(mp3));
        std::fflush(stdout);
        return {};
    };
    Konverter konverter(host, nullptr, 1);
    konverter.setShowReport(false);
    QObject::connect(&konverter, &Konverter::finished, &app, [] {
        std::printf("done\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    KonvertOptions options;
    options.bitrate = QStringLiteral("64");
    options.deleteInputs = true;
    konverter.start(wavs, options);
    std::printf("started\n");
    std::fflush(stdout);
    return app.exec();
}

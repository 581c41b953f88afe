/*
 * Writes settings through the program's registry-style functions and its typed settings, and
 * checks that they read back exactly, reach the config file at once and fall back to defaults when
 * missing or unusable. The slots share one config file and one open store, so what one writes the
 * next can see. Language and LastScan are therefore set back at the end of the slots that change
 * them, and the slot about saving from another thread relies on LastScan still reading "-" when it
 * starts.
 */
#include <QApplication>
#include <QSettings>
#include <QtTest>
#include <thread>

#include "core/Registry.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

class SettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingValueGivesDefault()
    {
        QCOMPARE(readSetting(Setting::LastScan), QStringLiteral("-"));
        QCOMPARE(GetSettingReg(kAppPath, kSection, QStringLiteral("NeverWritten"), QStringLiteral("x")),
                 QStringLiteral("x"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("1234");
        // An empty value that was stored must be told apart from a missing one, which would give
        // the default. QCOMPARE treats a null and an empty QString as equal.
        QTest::newRow("empty") << QString();
        // In an INI file a bare comma separates list items, outer blanks are dropped and a
        // semicolon needs quoting. This row and the later ones check that such characters survive
        // as plain text.
        QTest::newRow("comma") << QStringLiteral("a, b, c");
        QTest::newRow("path") << QStringLiteral("/home/ä ö/Müsik's \"x\"");
        QTest::newRow("blanks") << QStringLiteral("  spaced  ");
        QTest::newRow("equals") << QStringLiteral("a=b;c");
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        // The rows all write to the same key, so each one also replaces the value of the row
        // before.
        SaveSettingReg(kAppPath, kSection, QStringLiteral("Probe"), value);
        // The stored text comes back exactly, the empty text too, whatever the default.
        QCOMPARE(GetSettingReg(kAppPath, kSection, QStringLiteral("Probe"), QStringLiteral("default")), value);
    }

    void storedInTheConfigFileAtOnce()
    {
        writeSetting(Setting::Language, QStringLiteral("ENG"));
        const QString file = platform_file();
        QVERIFY(QFile::exists(file));
        QSettings raw(file, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Settings/Language")).toString(), QStringLiteral("ENG"));
        // Set back because the store and its file are shared with the slots that follow.
        writeSetting(Setting::Language, QStringLiteral("GER"));
    }

    // Written on another thread while the program's store is open: the store reads it at once,
    // the file holds it when the write returns, and a later write through the store keeps it.
    void savedApartOnAnotherThread()
    {
        QCOMPARE(readSetting(Setting::LastScan), QStringLiteral("-")); // the store's object is open
        bool saved = false;
        std::thread writer([&saved] { saved = writeSettingApart(Setting::LastScan, QStringLiteral("18.12.2026")); });
        // join() comes before saved is read: the thread writes it through a reference, and without
        // the join the two accesses would race.
        writer.join();
        QVERIFY(saved);
        QCOMPARE(readSetting(Setting::LastScan), QStringLiteral("18.12.2026"));
        // Reads the file's bytes directly. Another QSettings object would not do, since objects on
        // the same file in one process share their values in memory and could show a change that
        // is not yet on disk.
        auto fileText = [] {
            QFile f(platform_file());
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        QVERIFY2(fileText().contains(QStringLiteral("LastScan=18.12.2026")), qPrintable(fileText()));
        // Makes the store write the file again. If it wrote out an older copy of its own, the
        // LastScan saved by the other thread would be lost.
        writeSetting(Setting::Language, QStringLiteral("ENG"));
        QVERIFY2(fileText().contains(QStringLiteral("LastScan=18.12.2026")), qPrintable(fileText()));
        QVERIFY(fileText().contains(QStringLiteral("Language=ENG")));
        writeSetting(Setting::Language, QStringLiteral("GER"));
        writeSetting(Setting::LastScan, QStringLiteral("-"));
    }

    void numberStoredByAnotherProgramReadsAsText()
    {
        {
            // The block ends the life of this object before the store reads; its destructor writes
            // any pending values to the file.
            QSettings raw(platform_file(), QSettings::IniFormat);
            raw.setValue(QStringLiteral("Settings/Number"), 1234);
            raw.setValue(QStringLiteral("Settings/Blob"), QByteArray("\x01\x02", 2));
            raw.setValue(QStringLiteral("Settings/List"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
        }
        QCOMPARE(GetSettingReg(kAppPath, kSection, QStringLiteral("Number"), QStringLiteral("d")), QStringLiteral("1234"));
        // Values that are not plain text read as the caller's default.
        QCOMPARE(GetSettingReg(kAppPath, kSection, QStringLiteral("Blob"), QStringLiteral("d")), QStringLiteral("d"));
        // The list comes back as the default "d" and not as joined text such as "a, b" or as its
        // first item.
        QCOMPARE(GetSettingReg(kAppPath, kSection, QStringLiteral("List"), QStringLiteral("d")), QStringLiteral("d"));
    }

    void showKonvertDefaultsDifferPerReader()
    {
        // Nothing in these slots writes either setting, so both answers are defaults, and each
        // setting carries its own.
        QCOMPARE(readSetting(Setting::ShowKonvertForConversion), QStringLiteral("1"));
        QCOMPARE(readSetting(Setting::ShowKonvertForOptions), QStringLiteral("0"));
    }

    void numberReaderFallsBackOnGarbage()
    {
        writeSetting(Setting::WindowWidth, QStringLiteral("wide"));
        // "wide" is not a number, so the reader gives 15000. A bare toInt() would have turned it
        // into 0, a window without width.
        QCOMPARE(readSettingInt(Setting::WindowWidth), 15000);
        writeSetting(Setting::WindowWidth, QStringLiteral("9000"));
        QCOMPARE(readSettingInt(Setting::WindowWidth), 9000);
    }

private:
    static QString platform_file() { return platform::SettingsStore::filePath(kAppPath); }
};

VELLOMAR_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"

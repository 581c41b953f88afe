#include <QApplication>
#include <QSettings>
#include <QtTest>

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
        QTest::newRow("empty") << QString();
        QTest::newRow("comma") << QStringLiteral("a, b, c");
        QTest::newRow("path") << QStringLiteral("/home/ä ö/Müsik's \"x\"");
        QTest::newRow("blanks") << QStringLiteral("  spaced  ");
        QTest::newRow("equals") << QStringLiteral("a=b;c");
    }
    void roundTrip()
    {
        QFETCH(QString, value);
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
        writeSetting(Setting::Language, QStringLiteral("GER"));
    }

    void numberStoredByAnotherProgramReadsAsText()
    {
        {
            QSettings raw(platform_file(), QSettings::IniFormat);
            raw.setValue(QStringLiteral("Settings/Number"), 1234);
            raw.setValue(QStringLiteral("Settings/Blob"), QByteArray("\x01\x02", 2));
            raw.setValue(QStringLiteral("Settings/List"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
        }
        QCOMPARE(GetSettingReg(kAppPath, kSection, QStringLiteral("Number"), QStringLiteral("d")), QStringLiteral("1234"));
        // Values that are not plain text read as the caller's default.
        QCOMPARE(GetSettingReg(kAppPath, kSection, QStringLiteral("Blob"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(GetSettingReg(kAppPath, kSection, QStringLiteral("List"), QStringLiteral("d")), QStringLiteral("d"));
    }

    void showKonvertDefaultsDifferPerReader()
    {
        QCOMPARE(readSetting(Setting::ShowKonvertForConversion), QStringLiteral("1"));
        QCOMPARE(readSetting(Setting::ShowKonvertForOptions), QStringLiteral("0"));
    }

    void numberReaderFallsBackOnGarbage()
    {
        writeSetting(Setting::WindowWidth, QStringLiteral("wide"));
        QCOMPARE(readSettingInt(Setting::WindowWidth), 15000);
        writeSetting(Setting::WindowWidth, QStringLiteral("9000"));
        QCOMPARE(readSettingInt(Setting::WindowWidth), 9000);
    }

private:
    static QString platform_file() { return platform::SettingsStore::filePath(kAppPath); }
};

VELLOMAR_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"

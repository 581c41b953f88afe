#include <QApplication>
#include <QLineEdit>
#include <QtTest>

#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "platform/SpecialFolders.h"
#include "support/TestSupport.h"

class TextsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { writeSetting(Setting::Language, QStringLiteral("GER")); }

    void germanByDefault()
    {
        SaveSettingReg(kAppPath, kSection, QStringLiteral("Language"), QStringLiteral("GER"));
        QCOMPARE(GetResString(432), QStringLiteral("Bereit!"));
        QCOMPARE(G().Language, QStringLiteral("GER"));
    }

    void exactGermanTexts_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::newRow("343 trailing blank") << 343 << QStringLiteral("Scanning... ");
        QTest::newRow("344 leading blank") << 344 << QStringLiteral(" Prozent bearbeitet!");
        QTest::newRow("384 header") << 384 << QStringLiteral("<Interpret|Titel|Länge|Grösse|Qualität (Bit)|Format");
        QTest::newRow("365 spelling") << 365 << QStringLiteral("Vellomar Biliothek (*.vlb)|*.vlb");
        QTest::newRow("416") << 416 << QStringLiteral(" - nicht definiert - ");
        QTest::newRow("446") << 446 << QStringLiteral("RI3-Rada");
        QTest::newRow("584") << 584 << QStringLiteral(" Dateien / (");
        QTest::newRow("610") << 610 << QStringLiteral("Minimieren");
        QTest::newRow("101") << 101 << QStringLiteral("OK");
    }
    void exactGermanTexts()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        QCOMPARE(GetResString(id), text);
    }

    // Every German text the component serves, byte for byte as the table of texts has it.
    void everyGermanTextAsTheTable()
    {
        static const std::pair<int, const char*> table[] = {
#include "lang/texts_ger.inc"
        };
        QVERIFY(std::size(table) > 300);
        for (const auto& [id, text] : table)
            QCOMPARE(GetResString(id), QString::fromUtf8(text));
    }

    void englishAfterSwitch()
    {
        writeSetting(Setting::Language, QStringLiteral("ENG"));
        QCOMPARE(GetResString(328), QStringLiteral("No album..."));
        QVERIFY(!GetResString(432).isEmpty());
        QVERIFY(GetResString(432) != QStringLiteral("Bereit!"));
        QCOMPARE(G().Language, QStringLiteral("ENG"));
    }

    void everyNumberHasATextInBothLanguages()
    {
        int german = 0;
        for (const char* lang : {"GER", "ENG"}) {
            writeSetting(Setting::Language, QString::fromLatin1(lang));
            int found = 0;
            for (int id = 101; id <= 610; ++id)
                if (!GetResString(id).startsWith(QLatin1String("Not found:")))
                    ++found;
            if (german == 0)
                german = found;
            QCOMPARE(found, 303);
        }
    }

    void unknownNumberAndLanguage()
    {
        QCOMPARE(GetResString(999), QStringLiteral("Not found: 999"));
        QCOMPARE(GetResString(-5), QStringLiteral("Not found:-5"));
        writeSetting(Setting::Language, QStringLiteral("ger"));
        QCOMPARE(GetResString(432), QStringLiteral("Error : No Local Data"));
        writeSetting(Setting::Language, QStringLiteral("FRA"));
        QCOMPARE(GetResString(101), QStringLiteral("Error : No Local Data"));
    }

    void helpOpensThePageOfTheLanguage()
    {
        testsupport::RecordingOpener* rec = new testsupport::RecordingOpener;
        auto previous = platform::setOpener(std::unique_ptr<platform::Opener>(rec));
        GetResString(101);
        ShowHelp(HelpTopic::Player);
        writeSetting(Setting::Language, QStringLiteral("ENG"));
        GetResString(101);
        ShowHelp(HelpTopic::Player);
        ShowHelp(QString());
        writeSetting(Setting::Language, QStringLiteral("xx"));
        GetResString(101);
        ShowHelp(HelpTopic::Player); // no help for an unknown language
        const QString dir = platform::programFolder();
        QCOMPARE(rec->opened, (QStringList{dir + QStringLiteral("/help/HTML/player.html"),
                                           dir + QStringLiteral("/helpE/HTML/player.html"),
                                           dir + QStringLiteral("/helpE/HTML/start.html")}));
        platform::setOpener(std::move(previous));
    }

    void f1OpensTheTopicOfTheFocusedWidget()
    {
        testsupport::RecordingOpener* rec = new testsupport::RecordingOpener;
        auto previous = platform::setOpener(std::unique_ptr<platform::Opener>(rec));
        GetResString(101);
        QWidget window;
        auto* withTopic = new QLineEdit(&window);
        auto* plain = new QLineEdit(&window);
        withTopic->move(0, 0);
        plain->move(0, 40);
        setHelpTopic(&window, HelpTopic::MainDialog);
        setHelpTopic(withTopic, HelpTopic::FileWindow);
        window.show();
        QTest::keyClick(withTopic, Qt::Key_F1);
        QTest::keyClick(plain, Qt::Key_F1);
        QCOMPARE(rec->opened.size(), 2);
        QVERIFY(rec->opened.at(0).endsWith(QLatin1String("help/HTML/filewindow.html")));
        QVERIFY(rec->opened.at(1).endsWith(QLatin1String("help/HTML/maindialoque.html")));
        QCOMPARE(withTopic->text(), QString()); // the control did not act on the key
        platform::setOpener(std::move(previous));
    }
};

VELLOMAR_TEST_MAIN(TextsTest)
#include "tst_texts.moc"

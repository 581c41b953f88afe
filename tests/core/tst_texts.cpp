/*
 * Checks the program's texts and help pages by language. A test writes the language setting and
 * calls GetResString, which looks up the number in that language and also brings G().Language up
 * to date; the help tests make such a call before ShowHelp. Numbers run from 101 to 610 with gaps:
 * a number without text gives a "Not found" answer, an unknown language one fixed error text. In
 * the help tests a recording opener replaces the real one, so paths are collected and no page
 * opens.
 */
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
    // Tests below leave ENG, FRA or xx in the stored setting, so each test and data row starts
    // again from GER.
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
        // Written out by hand, not taken from the table the component is built from.
        QTest::newRow("101 first") << 101 << QStringLiteral("OK");
        // The whole text is compared, character by character, so a spelling changed in the table,
        // such as ss to ß here, fails its row until the row is changed as well.
        QTest::newRow("108 ss for ß") << 108 << QStringLiteral("Schliessen");
        QTest::newRow("116 umlaut") << 116 << QStringLiteral("Name ändern");
        QTest::newRow("117 English") << 117 << QStringLiteral("Browse...");
        QTest::newRow("124 last of its range") << 124 << QStringLiteral("In Liste anzeigen");
        QTest::newRow("215 lower case") << 215 << QStringLiteral("ogg-Vorbis");
        QTest::newRow("238 after a gap") << 238 << QStringLiteral("Über...");
        QTest::newRow("251") << 251 << QStringLiteral("Standard Scanpfad...");
        QTest::newRow("306 zur Zeit") << 306 << QStringLiteral("System Information zur Zeit nicht verfügbar");
        QTest::newRow("310 repeated text") << 310 << QStringLiteral("Speichern abgebrochen");
        QTest::newRow("318 filter") << 318 << QStringLiteral("Alle Dateien (*.*)|*.*");
        // Adjacent literals are joined with nothing between them. Without the blank after
        // "gültigen" the text would run on as "gültigenSuchstring".
        QTest::newRow("321 arrow") << 321
                                   << QStringLiteral("Bitte geben Sie unter Optionen -> Online Coversuche... einen gültigen "
                                                     "Suchstring ein.");
        QTest::newRow("327 Inlet") << 327 << QStringLiteral("Inlet");
        QTest::newRow("332") << 332 << QStringLiteral("Details - Speichern nur als ID3v1 TAG - Kein ID3 Tag gefunden!");
        QTest::newRow("337 repeated text") << 337 << QStringLiteral("Speichern abgebrochen");
        // Blanks at either end count: "Scanning..." without its last blank would fail this row,
        // and the next row fails without its first one.
        QTest::newRow("343 trailing blank") << 343 << QStringLiteral("Scanning... ");
        QTest::newRow("344 leading blank") << 344 << QStringLiteral(" Prozent bearbeitet!");
        QTest::newRow("345 abbreviation, blank") << 345 << QStringLiteral("verbl.: ");
        QTest::newRow("348 trailing blank") << 348 << QStringLiteral("Initialisiere Ordner ");
        QTest::newRow("350 English") << 350 << QStringLiteral("Starting scan...");
        QTest::newRow("351 lower case, blank") << 351 << QStringLiteral("letzter scan: ");
        QTest::newRow("355 Programmes") << 355
                                        << QStringLiteral("Der Scanvorgang ist noch nicht beendet! Bitte brechen Sie diesen "
                                                          "vor dem Schliessen des Programmes ab.");
        QTest::newRow("357 no full stop") << 357 << QStringLiteral("Bitte beachten Sie, dass Dateien von inaktiven Netzlaufwerken");
        QTest::newRow("365 Biliothek") << 365 << QStringLiteral("Vellomar Biliothek (*.vlb)|*.vlb");
        QTest::newRow("367 Ihrem") << 367
                                   << QStringLiteral("Die Dateien konnten auf Ihrem ursprünglichen Platz nicht gefunden werden.");
        QTest::newRow("371 leading blank") << 371 << QStringLiteral(" in der Datenbank gespeichert");
        QTest::newRow("384 header") << 384 << QStringLiteral("<Interpret|Titel|Länge|Grösse|Qualität (Bit)|Format");
        QTest::newRow("385 ScanErinnerung") << 385 << QStringLiteral("Sie haben die ScanErinnerung aktiviert!");
        QTest::newRow("396 two filters") << 396 << QStringLiteral("Mp3 Audio (*.mp3)|*.mp3|Audiodatei (*.wav)|*.wav");
        QTest::newRow("397 zurzeit") << 397
                                     << QStringLiteral("Der interne Player unterstützt zurzeit nur eine Anzahl von 32767 "
                                                       "abzuspielenden Dateien");
        QTest::newRow("398 before a gap") << 398 << QStringLiteral("Achtung");
        QTest::newRow("409 same as 408") << 409 << QStringLiteral("Erinnerung nicht aktiviert!");
        QTest::newRow("410 trailing blank") << 410 << QStringLiteral("Nächste Erinnerung am ");
        QTest::newRow("416 blanks both ends") << 416 << QStringLiteral(" - nicht definiert - ");
        QTest::newRow("417 Program") << 417 << QStringLiteral("Dieses Program benötigt mindestens Microsoft Internet Explorer 5.5!");
        QTest::newRow("435 trailing blank") << 435
                                            << QStringLiteral("Jet 4.0 ist normalerweise Bestandteil von MDAC 2.5. Bei den "
                                                              "Versionen 2.7 und 2.8 ");
        QTest::newRow("432 after a gap") << 432 << QStringLiteral("Bereit!");
        QTest::newRow("445 trailing blank") << 445 << QStringLiteral("Fehler: ");
        QTest::newRow("446") << 446 << QStringLiteral("RI3-Rada");
        QTest::newRow("448 lower case") << 448 << QStringLiteral("Joint stereo");
        QTest::newRow("454") << 454 << QStringLiteral("Dateifehler");
        QTest::newRow("508 #coverstring#") << 508
                                           << QStringLiteral("Statt des ursprünglich gesuchten Wortes geben Sie bitte "
                                                             "#coverstring# ein. Dieses Wort wird dann in der Coververwaltung "
                                                             "durch das gesuchte Cover ersetzt.");
        QTest::newRow("516 Grösse") << 516 << QStringLiteral("Grösse:");
        QTest::newRow("543 braces") << 543 << QStringLiteral("{alle}");
        QTest::newRow("553 capital E") << 553 << QStringLiteral("Alle Entfernen");
        QTest::newRow("561 before a gap") << 561 << QStringLiteral("Random Play Optionen");
        QTest::newRow("571 after a gap") << 571 << QStringLiteral("Aktivieren");
        QTest::newRow("584 blank, open bracket") << 584 << QStringLiteral(" Dateien / (");
        QTest::newRow("585 singular") << 585 << QStringLiteral(" Datei / (");
        QTest::newRow("597 Scant") << 597 << QStringLiteral("Scant ein gewähltes Laufwerk/Ordner nach Dateien");
        QTest::newRow("610 last") << 610 << QStringLiteral("Minimieren");
    }
    void exactGermanTexts()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        QCOMPARE(GetResString(id), text);
    }

    // Numbers between the ranges have no German text.
    void gapsHaveNoText_data()
    {
        QTest::addColumn<int>("id");
        // Several of these touch a filled number, where a range end that is off by one would show:
        // 125 follows 124, 237 precedes 238, 399 follows 398, 431 precedes 432, 562 follows 561
        // and 570 precedes 571.
        for (int id : {118, 122, 125, 200, 237, 252, 300, 303, 305, 399, 407, 422, 431, 455, 499, 562, 570})
            QTest::newRow(qPrintable(QString::number(id))) << id;
    }
    void gapsHaveNoText()
    {
        QFETCH(int, id);
        QCOMPARE(GetResString(id), QStringLiteral("Not found: %1").arg(id));
    }

    void englishAfterSwitch()
    {
        writeSetting(Setting::Language, QStringLiteral("ENG"));
        QCOMPARE(GetResString(328), QStringLiteral("No album..."));
        // The English text of 432 is not spelled out; it is enough that there is one and that it
        // differs from the German. Number 328 above is the exact sample.
        QVERIFY(!GetResString(432).isEmpty());
        QVERIFY(GetResString(432) != QStringLiteral("Bereit!"));
        QCOMPARE(G().Language, QStringLiteral("ENG"));
    }

    void everyNumberHasATextInBothLanguages()
    {
        int german = 0;
        for (const char* lang : {"GER", "ENG"}) {
            // The setting changes between the passes, so GetResString has to notice the new
            // language and must not keep to the one it used first.
            writeSetting(Setting::Language, QString::fromLatin1(lang));
            int found = 0;
            // The loop tries 510 numbers, and 303 of them must have a text in either language,
            // which leaves 207 gaps. Whatever does not start with "Not found:" counts as a text,
            // so the error text of an unknown language would be counted too and push the total
            // past 303.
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
        // The place before the digits holds a blank for 999 but the minus sign for -5, so here
        // nothing separates it from the colon.
        QCOMPARE(GetResString(-5), QStringLiteral("Not found:-5"));
        // Language codes are matched by case: "ger" is as unknown as "FRA", although 432 does have
        // a German text.
        writeSetting(Setting::Language, QStringLiteral("ger"));
        QCOMPARE(GetResString(432), QStringLiteral("Error : No Local Data"));
        writeSetting(Setting::Language, QStringLiteral("FRA"));
        QCOMPARE(GetResString(101), QStringLiteral("Error : No Local Data"));
    }

    void helpOpensThePageOfTheLanguage()
    {
        // setOpener takes ownership, and the plain pointer is kept for reading the record. It is
        // valid only until the previous opener is put back at the end, so rec->opened has to be
        // read before that.
        testsupport::RecordingOpener* rec = new testsupport::RecordingOpener;
        auto previous = platform::setOpener(std::unique_ptr<platform::Opener>(rec));
        // Called for its effect on G().Language and not for the text, which is why it is repeated
        // after each switch of the setting below.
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
        // Four calls of ShowHelp but three paths: one German page from help, two English ones from
        // helpE, the second being start.html for the call without a topic, and nothing for xx.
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
        // No layout places the two fields, so without the moves they would lie on top of each
        // other.
        withTopic->move(0, 0);
        plain->move(0, 40);
        // The window's topic is the fallback: F1 in plain, which has no topic of its own, must
        // open this one, while the topic set on withTopic comes before it.
        setHelpTopic(&window, HelpTopic::MainDialog);
        setHelpTopic(withTopic, HelpTopic::FileWindow);
        window.show();
        QTest::keyClick(withTopic, Qt::Key_F1);
        QTest::keyClick(plain, Qt::Key_F1);
        QCOMPARE(rec->opened.size(), 2);
        // The ending fixes the language too, since a path through the English folder helpE would
        // not match.
        QVERIFY(rec->opened.at(0).endsWith(QLatin1String("help/HTML/filewindow.html")));
        QVERIFY(rec->opened.at(1).endsWith(QLatin1String("help/HTML/maindialoque.html")));
        QCOMPARE(withTopic->text(), QString()); // the control did not act on the key
        platform::setOpener(std::move(previous));
    }
};

VELLOMAR_TEST_MAIN(TextsTest)
#include "tst_texts.moc"

// The four name rules of the renaming windows.
#include <QtTest>

#include "details/NameTransforms.h"

using namespace NameTransforms;

// Runs the name rules as pure string functions. Rows in rules_data carry a one-letter rule, an
// input and the expected name; rules picks the function by that letter and compares the result.
// rulesInSequence feeds one rule's output into the next.
class NameTransformsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("underscores") << "u" << "Track_01__x.mp3" << "Track 01  x.mp3";
        QTest::newRow("umlauts") << "a" << "Äpfel über Öl.mp3" << "Aepfel ueber Oel.mp3";
        QTest::newRow("umlauts, lower and upper") << "a" << "äÄüÜöÖ" << "aeAeueUeoeOe";
        QTest::newRow("sharp s stays") << "a" << "Straße.mp3" << "Straße.mp3";
        QTest::newRow("decomposed umlaut stays") << "a" << QStringLiteral("Mu\u0308ll") << QStringLiteral("Mu\u0308ll");
        QTest::newRow("brackets") << "b" << "Song (Live) (2001).mp3" << "Song  .mp3";
        // The first "(" pairs with the first ")", so "(b(c)" goes as one piece and "d)e" is left
        // with its closing bracket.
        QTest::newRow("brackets do not nest") << "b" << "a(b(c)d)e" << "ad)e";
        QTest::newRow("lone closing bracket stays") << "b" << "a)b.mp3" << "a)b.mp3";
        QTest::newRow("unclosed bracket drops the rest") << "b" << "Song (Live.mp3" << "Song ";
        QTest::newRow("numbers") << "n" << "Intro 2.mp3" << "Intro .mp3";
        QTest::newRow("numbers: every digit") << "n" << "1234567890x.mp3" << "x.mp3";
        // After the digits are gone, a name ending in "mp" gets a 3 to restore the extension, so
        // "Jump" gains one although it had no digit.
        QTest::newRow("numbers: a name ending in mp") << "n" << "Jump" << "Jump3";
        QTest::newRow("numbers: any case of mp") << "n" << "Song.MP3" << "Song.MP3";
        QTest::newRow("numbers: MP after digits") << "n" << "x.Mp12" << "x.Mp3";
        QTest::newRow("numbers: other digits stay") << "n" << QStringLiteral("Nr \u0663.mp3") << QStringLiteral("Nr \u0663.mp3");
        QTest::newRow("empty") << "n" << "" << "";
    }
    void rules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, in);
        QFETCH(QString, out);
        // A letter other than u, a or b falls through to removeNumbers.
        const QString got = rule == "u" ? replaceUnderscores(in)
            : rule == "a"               ? changeUmlauts(in)
            : rule == "b"               ? removeBrackets(in)
                                        : removeNumbers(in);
        QCOMPARE(got, out);
    }

    // The name goes through "Track 01 (Live).mp3" and "Track 01 .mp3"; the blanks on both sides of
    // the number remain.
    void rulesInSequence()
    {
        // Underscores, brackets, numbers: the word, two blanks and the extension.
        QCOMPARE(removeNumbers(removeBrackets(replaceUnderscores(QStringLiteral("Track_01_(Live).mp3")))),
                 QStringLiteral("Track  .mp3"));
    }
};

QTEST_GUILESS_MAIN(NameTransformsTest)
#include "tst_nametransforms.moc"

// The details window on real files: viewing, editing and saving tags of mp3, wav and ogg files,
// the Files row, failing saves, and the file the window keeps.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "DetailsFixture.h"
#include "TagLibReader.h"
#include "audioinfo/modMp3Info.h"
#include "core/Globals.h"
#include "core/Resources.h"
#include "core/TagObject.h"
#include "details/DetailsFacts.h"
#include "details/OggComments.h"
#include "details/frmDetails.h"

#include "brantag/client.h"

using namespace detailsfixture;
namespace tl = taglibreader;

namespace {
// Picture data that is easy to tell from a damaged copy: four fixed bytes, then 3000 bytes
// stepping by 37 and wrapping at 256 (0, 37, 74, ... and 3 for i = 7). Zero bytes occur among
// them, so code that treats the data as a C string would cut it short.
const QByteArray kPicture = [] {
    QByteArray b("\xFF\xD8\xFF\xE0", 4);
    for (int i = 0; i < 3000; ++i)
        b.append(char((i * 37) & 0xFF));
    return b;
}();

// Makes a file immutable for the life of the guard (root writes through permission bits).
class Immutable {
public:
    explicit Immutable(const QString& path) : m_path(path)
    {
        // chattr needs the right to set the flag and a file system that knows it. m_ok records
        // whether that worked, so a test can skip instead of failing.
        m_ok = testsupport::run(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    }
    // The flag has to come off again, also when a check fails midway, because an immutable file
    // can be neither renamed nor deleted and the temporary folder could not be removed.
    ~Immutable()
    {
        if (m_ok)
            testsupport::run(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    }
    // To be asked before relying on the lock; false means that the file can still be written.
    bool ok() const { return m_ok; }

private:
    // The path as it was when locked. The file must not move while the guard lives, or the flag
    // would not be taken off.
    QString m_path;
    bool m_ok = false;
};

// Lists the comments with the vorbiscomment tool, independently of the program's own reader. "-e"
// escapes line breaks, so a comment of two lines stays one entry when the output is split. If the
// tool fails, the list holds "<failed>", which shows up in a failed check instead of looking like
// a file without comments.
QStringList commentsOf(const QString& path)
{
    int rc = -1;
    const QString listing = tool(QStringLiteral("vorbiscomment"), {QStringLiteral("-l"), QStringLiteral("-R"),
                                                                   QStringLiteral("-e"), path}, &rc);
    return rc == 0 ? listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList{QStringLiteral("<failed>")};
}

// The decoded samples of an audio file.
QByteArray decoded(const QString& path, const QString& dir)
{
    const QString raw = dir + QStringLiteral("/decoded.raw");
    // Removes an earlier result first. If sox then fails, the samples of a previous call cannot be
    // mistaken for those of this file.
    QFile::remove(raw);
    testsupport::run(QStringLiteral("sox"), {path, QStringLiteral("-t"), QStringLiteral("raw"), raw});
    const QByteArray bytes = readAll(raw);
    QFile::remove(raw);
    return bytes;
}
} // namespace

// The test functions share one host, and its rows and counters keep growing. Checks therefore
// compare with a value taken just before, such as `reloads + 1`, and flags a test changes have to
// be set back.
class DetailsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The audio is made once in initTestCase. Tests copy m_mp3 and m_wav or encode from m_wav and
    // never edit them, so one test's tags do not reach another.
    QString m_wav, m_mp3, m_ogg;
    FakeHost m_host;
    int m_serial = 0;

    // Gives every call a name of its own by counting up first: the first mp3 is "file1 - Artist -
    // Title.mp3".
    QString newPath(const QString& extension)
    {
        return m_dir.filePath(QStringLiteral("file%1 - Artist - Title.%2").arg(++m_serial).arg(extension));
    }

    // An mp3 with an ID3v2.3 tag (texts, a genre number, comment, publisher, a picture and a
    // user text) and an ID3v1 trailer, written by TagLib.
    QString v23File()
    {
        const QString path = newPath(QStringLiteral("mp3"));
        QFile::copy(m_mp3, path);
        TagLib::MPEG::File f(QFile::encodeName(path).constData());
        // `true` creates the tag, since the plain copy has none; without it the pointer would be
        // null.
        TagLib::ID3v2::Tag* t = f.ID3v2Tag(true);
        t->setTitle("Old Title");
        t->setArtist("Old Artist");
        t->setAlbum("Old Album");
        t->setYear(1999);
        t->setComment("old comment");
        // addFrame hands the frame over to the tag, which deletes it, so the frames made here with
        // `new` must not be deleted.
        auto* genre = new TagLib::ID3v2::TextIdentificationFrame("TCON", TagLib::String::Latin1);
        // A genre given as a number in brackets. The window is expected to show it just like this,
        // not as a name.
        genre->setText("(17)");
        t->addFrame(genre);
        auto* publisher = new TagLib::ID3v2::TextIdentificationFrame("TENC", TagLib::String::Latin1);
        publisher->setText("Publisher Co");
        t->addFrame(publisher);
        auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
        picture->setMimeType("image/jpeg");
        picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        picture->setPicture(TagLib::ByteVector(kPicture.constData(), unsigned(kPicture.size())));
        t->addFrame(picture);
        t->addFrame(new TagLib::ID3v2::UserTextIdentificationFrame("MyKey", TagLib::StringList("MyValue")));
        // The trailer's texts differ from those of the ID3v2 tag, so a check can tell which of the
        // two tags was read or written.
        TagLib::ID3v1::Tag* v1 = f.ID3v1Tag(true);
        v1->setTitle("V1 Title");
        v1->setArtist("V1 Artist");
        v1->setGenreNumber(17);
        // Writes both tags in version 2.3. DoNotDuplicate keeps TagLib from filling empty fields
        // of one tag from the other, so the trailer has just the fields set here.
        f.save(TagLib::MPEG::File::AllTags, TagLib::File::StripNone, TagLib::ID3v2::v3,
               TagLib::File::DoNotDuplicate);
        return path;
    }

    // Stores the file in the database, adds it to the host's list as the current row and shows the
    // window. The default texts match no tag, which shows whether a field came from the file or
    // from the list. Any earlier window has to be closed first, because show() only brings an open
    // one forward.
    frmDetails* open(const QString& path, const QString& artist = QStringLiteral("List Artist"),
                     const QString& title = QStringLiteral("List Title"), int genre = 255)
    {
        const qint64 id = storeFile(path, artist, title, QStringLiteral("Stored Album"), genre);
        m_host.rows.push_back({path, id, artist, title});
        // Rows are counted from 1, so the size after the push is the number of the new row.
        m_host.current = int(m_host.rows.size());
        frmDetails* w = m_host.details.show(m_host);
        return w;
    }

    // Types into the field as a user does.
    static void type(QLineEdit* field, const QString& text)
    {
        typeInto(field, text);
    }

    // Clicks as a user does, so unlike a direct call to cmdSave_Click() it has no effect while the
    // button is disabled.
    static void saveByButton(frmDetails* w) { QTest::mouseClick(w->cmdSave, Qt::LeftButton); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        testsupport::openFreshDatabase(m_dir.filePath(QStringLiteral("details.mdb")));
        m_wav = m_dir.filePath(QStringLiteral("body.wav"));
        m_mp3 = m_dir.filePath(QStringLiteral("body.mp3"));
        m_ogg = m_dir.filePath(QStringLiteral("body.ogg"));
        // Three seconds of stereo at 44100 Hz. The expected "00:03 min", "44100" and "stereo" come
        // from these arguments, so they have to change together.
        QCOMPARE(testsupport::run(QStringLiteral("sox"),
                                  {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                   QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                   QStringLiteral("16"), m_wav, QStringLiteral("synth"), QStringLiteral("3"),
                                   QStringLiteral("sine"), QStringLiteral("440")}),
                 0);
        // 128 is the bitrate that the quality field is expected to show. If a tool is not
        // installed, the check fails here and Qt Test runs none of the test functions.
        QCOMPARE(testsupport::run(QStringLiteral("lame"),
                                  {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), m_wav, m_mp3}),
                 0);
    }

    void cleanupTestCase() { closeDb(); }

    void cleanup()
    {
        if (frmDetails* w = m_host.details.open()) {
            w->close();
            // The window is deleted by a posted event; delivering it now makes sure the next test
            // gets a new window rather than this one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(!m_host.details.open());
        // theWindowUsesItsHostsTagObject takes the tag object away from the host. Later tests need
        // one to see ID3v2 tags at all.
        if (!m_host.tag)
            m_host.tag = createTagObject();
        // Set back here and not in the test that changes it, because a failed check would leave
        // that test before its last lines.
        G().LoadOverSearch = false;
        // The callback of listPositionAfterTheSave drops a row; left in place it would do so at
        // every later reload.
        m_host.onReload = {};
    }

    void lengthAndSizeTexts_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QStringLiteral("00:00 min");
        QTest::newRow("59") << qint64(59) << QStringLiteral("00:59 min");
        QTest::newRow("60") << qint64(60) << QStringLiteral("01:00 min");
        QTest::newRow("125") << qint64(125) << QStringLiteral("02:05 min");
        // Minutes are not turned into hours: 3725 seconds are 62 × 60 + 5, hence "62:05 min".
        QTest::newRow("3725") << qint64(3725) << QStringLiteral("62:05 min");
    }
    void lengthAndSizeTexts()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(lengthText(seconds), text);
    }

    void id3v23ViewShowsTheTagAsStored()
    {
        const QString path = v23File();
        frmDetails* w = open(path);
        QVERIFY(w->isVisible());
        QCOMPARE(w->txtPath->text(), path);
        // The ID3v2 tag wins over both other sources: the list says "List Title" and the ID3v1
        // trailer "V1 Title".
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Old Title"));
        QCOMPARE(w->txtInterpret->text(), QStringLiteral("Old Artist"));
        QCOMPARE(w->txtAlbum->text(), QStringLiteral("Old Album"));
        QCOMPARE(w->txtYear->text(), QStringLiteral("1999"));
        // The genre is shown as it is stored in the frame, not translated into a name.
        QCOMPARE(w->txtGenre->text(), QStringLiteral("(17)"));
        QCOMPARE(w->txtComment->toPlainText(), QStringLiteral("old comment"));
        // The publisher field is filled from the TENC frame that v23File() wrote.
        QCOMPARE(w->txtPublisher->text(), QStringLiteral("Publisher Co"));
        QVERIFY(w->optID3V2->isChecked());
        QCOMPARE(w->cboGenre->count(), 0); // filled only when ID3v1 is chosen
        QCOMPARE(w->txtLength->text(), QStringLiteral("00:03 min"));
        QCOMPARE(w->txtQuality->text(), QStringLiteral("128"));
        QCOMPARE(w->txtFrequency->text(), QStringLiteral("44100"));
        QCOMPARE(w->txtLayer->text(), QStringLiteral("3"));
        QVERIFY(w->txtSize->text().endsWith(QLatin1String(" MB")));
        QCOMPARE(w->windowTitle(), QStringLiteral("Details"));
        // View mode: locked fields, Save and Cancel off, options off.
        QVERIFY(w->txtTitle->isReadOnly());
        QVERIFY(!w->cmdSave->isEnabled());
        QVERIFY(!w->optID3V1->isEnabled());
        QVERIFY(w->cmdEdit->isEnabled());
        QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
        w->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/details_view.png"));
    }

    void id3v23SaveChangesOnlyTheEditedFrames()
    {
        const QString path = v23File();
        // Compares what follows the ID3v2 tag, so the check holds even if the tag changes its size
        // and the audio moves within the file.
        const QByteArray audioBefore = afterTag(path);
        const QByteArray pictureBefore = tl::frameBytes(path, "APIC");
        const QByteArray userTextBefore = tl::frameBytes(path, "TXXX");
        // Without this, a fixture that lost its picture would pass the later comparison with two
        // empty values.
        QVERIFY(!pictureBefore.isEmpty());
        frmDetails* w = open(path, QStringLiteral("Old Artist"), QStringLiteral("Old Title"), 17);
        const qint64 id = w->fileId();

        QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
        // Mode 2 is editing and mode 1 is viewing; a successful save goes back to 1.
        QCOMPARE(w->editMode(), 2);
        QVERIFY(!w->cboGenre->isVisible());
        QVERIFY(!w->txtTitle->isReadOnly());
        // The blanks around the name are deliberate: the file gets the text as typed, the database
        // gets it trimmed.
        type(w->txtInterpret, QStringLiteral(" Neue Künstlerin "));
        type(w->txtTitle, QStringLiteral("Neuer Titel"));
        type(w->txtAlbum, QStringLiteral("Neues Album"));
        type(w->txtYear, QStringLiteral("2024"));
        w->txtComment->setPlainText(QStringLiteral("zwei\nZeilen"));
        // The host counts over the whole test run, so the count before the save is needed to see
        // that it caused just one reload.
        const int reloads = m_host.reloads;
        saveByButton(w);

        QCOMPARE(w->editMode(), 1);
        QCOMPARE(tl::frameText(path, "TIT2"), QStringLiteral("Neuer Titel"));
        QCOMPARE(tl::frameText(path, "TPE1"), QStringLiteral(" Neue Künstlerin "));
        QCOMPARE(tl::frameText(path, "TALB"), QStringLiteral("Neues Album"));
        QCOMPARE(tl::frameText(path, "TDRC"), QStringLiteral("2024")); // TagLib reads TYER as TDRC
        QCOMPARE(tl::frameText(path, "COMM"), QStringLiteral("zwei\nZeilen"));
        QCOMPARE(tl::frameText(path, "TENC"), QStringLiteral("Publisher Co"));
        // Both sides are rendered by TagLib, so this compares the frames' content and not their
        // place in the file.
        QCOMPARE(tl::frameBytes(path, "APIC"), pictureBefore);
        QCOMPARE(tl::frameBytes(path, "TXXX"), userTextBefore);
        // The save keeps version 2.3 and does not lift the tag to 2.4.
        QCOMPARE(tl::majorVersion(path), 3);
        QCOMPARE(afterTag(path), audioBefore); // audio and ID3v1 trailer untouched
        QCOMPARE(tl::id3v1(path).title, QStringLiteral("V1 Title"));

        // The database: trimmed texts; the genre field was not touched, so the stored genre stays.
        const StoredTags stored = storedTags(id);
        QCOMPARE(stored.artist, QStringLiteral("Neue Künstlerin"));
        QCOMPARE(stored.title, QStringLiteral("Neuer Titel"));
        QCOMPARE(stored.album, QStringLiteral("Neues Album"));
        // The field held "(17)" before and after, so the row keeps the genre it was stored with.
        QCOMPARE(stored.genre, 17);
        QCOMPARE(m_host.reloads, reloads + 1);
        // After the reload the host is asked to show the row the window belongs to.
        QCOMPARE(m_host.shown.last().first, m_host.current);
    }

    void id3v2GenreTextDecidesTheStoredGenreWhenChanged()
    {
        const QString path = v23File();
        // The row starts with genre 17, so the 8 expected below can only come from this save.
        frmDetails* w = open(path, QStringLiteral("A"), QStringLiteral("T"), 17);
        w->cmdEdit_Click();
        type(w->txtGenre, QStringLiteral("Jazz"));
        w->cmdSave_Click();
        QCOMPARE(tl::frameText(path, "TCON"), QStringLiteral("Jazz"));
        // The file keeps the typed word, while the database keeps the genre's number, which is 8
        // for Jazz.
        QCOMPARE(storedTags(w->fileId()).genre, 8);
    }

    void id3v24FileKeepsItsOtherFrames()
    {
        const QString path = newPath(QStringLiteral("mp3"));
        QFile::copy(m_mp3, path);
        {
            // The inner scope ends TagLib's hold on the file before the window opens it.
            TagLib::MPEG::File f(QFile::encodeName(path).constData());
            TagLib::ID3v2::Tag* t = f.ID3v2Tag(true);
            t->setTitle("Vier");
            t->setArtist("Band");
            // The window's fields are not expected to show this frame or TRCK, which makes them
            // the ones a careless rewrite of the tag would lose.
            auto* albumArtist = new TagLib::ID3v2::TextIdentificationFrame("TPE2", TagLib::String::UTF16);
            albumArtist->setText(tl::ts(QStringLiteral("Album Künstler")));
            t->addFrame(albumArtist);
            auto* track = new TagLib::ID3v2::TextIdentificationFrame("TRCK", TagLib::String::Latin1);
            track->setText("7/12");
            t->addFrame(track);
            // Saves the ID3v2 tag alone in version 2.4, so there is no ID3v1 trailer that could
            // supply a text.
            f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4);
        }
        // Checks the fixture itself: with a 2.3 tag the test would pass without saying anything
        // about 2.4.
        QCOMPARE(tl::majorVersion(path), 4);
        const QByteArray audioBefore = afterTag(path);
        frmDetails* w = open(path);
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Vier"));
        w->cmdEdit_Click();
        type(w->txtTitle, QStringLiteral("Fünf"));
        w->cmdSave_Click();
        QCOMPARE(w->editMode(), 1);
        QCOMPARE(tl::frameText(path, "TIT2"), QStringLiteral("Fünf"));
        // Saving writes back the artist that was shown but not edited, so it has to come through
        // unchanged.
        QCOMPARE(tl::frameText(path, "TPE1"), QStringLiteral("Band"));
        QCOMPARE(tl::frameText(path, "TPE2"), QStringLiteral("Album Künstler"));
        QCOMPARE(tl::frameText(path, "TRCK"), QStringLiteral("7/12"));
        QCOMPARE(afterTag(path), audioBefore);
    }

    void lameTaggedFileSavedAsId3v1()
    {
        const QString path = newPath(QStringLiteral("mp3"));
        // "--id3v1-only" leaves the file without an ID3v2 tag, so the window has to choose ID3v1
        // by itself.
        QCOMPARE(testsupport::run(QStringLiteral("lame"),
                                  {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                   QStringLiteral("--id3v1-only"), QStringLiteral("--tt"), QStringLiteral("Lame Title"),
                                   QStringLiteral("--ta"), QStringLiteral("Lame Artist"), QStringLiteral("--tl"),
                                   QStringLiteral("Lame Album"), QStringLiteral("--ty"), QStringLiteral("2003"),
                                   QStringLiteral("--tg"), QStringLiteral("Rock"), m_wav, path}),
                 0);
        frmDetails* w = open(path, QStringLiteral("Lame Artist"), QStringLiteral("Lame Title"), 17);
        QVERIFY(w->optID3V1->isChecked());
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Lame Title"));
        // The trailer holds a number; 17 is looked up in the genre list and shown as "Rock" in
        // both genre fields.
        QCOMPARE(w->FileGenre, qint16(17));
        QCOMPARE(w->cboGenre->currentText(), QStringLiteral("Rock"));
        QCOMPARE(w->txtGenre->text(), QStringLiteral("Rock"));
        // The trailer is the last 128 bytes, so what is left is the audio, which the save must not
        // change.
        const QByteArray audioBefore = readAll(path).chopped(128);

        w->cmdEdit_Click();
        QVERIFY(w->cboGenre->isVisible()); // ID3v1: the list lies over the genre field
        // 45 characters, while an ID3v1 title has room for 30. The file is expected to hold "A
        // title that is longer than th" and the database the whole text.
        const QString longTitle = QStringLiteral("A title that is longer than thirty characters");
        type(w->txtTitle, longTitle);
        // Blues is genre 0, a real genre; code that takes 0 for "none" would fail the checks
        // below.
        w->cboGenre->setCurrentIndex(w->cboGenre->findText(QStringLiteral("Blues")));
        // Enter in a field saves while Save is enabled.
        w->txtYear->setFocus();
        QTest::keyClick(w->txtYear, Qt::Key_Return);
        QCOMPARE(w->editMode(), 1);

        const tl::V1 v1 = tl::id3v1(path);
        QCOMPARE(v1.title, longTitle.left(30));
        QCOMPARE(v1.artist, QStringLiteral("Lame Artist"));
        QCOMPARE(v1.genre, 0);
        QCOMPARE(readAll(path).chopped(128), audioBefore);
        QCOMPARE(storedTags(w->fileId()).title, longTitle);
        QCOMPARE(storedTags(w->fileId()).genre, 0);
        QCOMPARE(w->FileGenre, qint16(0));
        QCOMPARE(w->txtGenre->text(), QStringLiteral("Blues"));
    }

    void id3v1WithoutGenreStoresNone()
    {
        const QString path = newPath(QStringLiteral("mp3"));
        // Built by hand so that the artist, album and year stay empty and the genre byte holds
        // 255, the value for no genre.
        QByteArray v1(128, '\0');
        v1.replace(0, 3, "TAG");
        v1.replace(3, 5, "Title");
        v1[127] = char(255);
        QVERIFY(writeAll(path, readAll(m_mp3) + v1));
        frmDetails* w = open(path);
        // -1 means that no entry is chosen. Index 0 would be an actual entry of the list.
        QCOMPARE(w->cboGenre->currentIndex(), -1);
        QCOMPARE(w->txtGenre->text(), QString());
        w->cmdEdit_Click();
        // Saves without any change. An empty choice has to be written as 255 again; writing 0
        // would turn the file into Blues.
        w->cmdSave_Click();
        QCOMPARE(tl::id3v1(path).genre, 255);
        QCOMPARE(storedTags(w->fileId()).genre, 255);
    }

    void mp3WithoutTagTakesTheListTexts()
    {
        const QString path = newPath(QStringLiteral("mp3"));
        QFile::copy(m_mp3, path);
        frmDetails* w = open(path, QStringLiteral("Row Artist"), QStringLiteral("Row Title"));
        QCOMPARE(w->windowTitle(), GetResString(332));
        // With no tag to read, artist and title come from the list row the window was opened for.
        QCOMPARE(w->txtInterpret->text(), QStringLiteral("Row Artist"));
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Row Title"));
        QVERIFY(w->cmdEdit->isEnabled());
        // Without a tag only ID3v1 can be chosen; the genre list comes with the option.
        w->cmdEdit_Click();
        QTest::mouseClick(w->optID3V1, Qt::LeftButton);
        // The two genre fields take turns: ID3v1 allows just the numbered genres of the list,
        // ID3v2 allows free text.
        QVERIFY(w->cboGenre->isVisible());
        QVERIFY(!w->txtGenre->isVisible());
        // Switching back must restore the text field. Nothing is saved here, so cleanup() closes
        // the window while it is still in edit mode.
        QTest::mouseClick(w->optID3V2, Qt::LeftButton);
        QVERIFY(!w->cboGenre->isVisible());
        QVERIFY(w->txtGenre->isVisible());
    }

    void wavCannotBeEdited()
    {
        const QString path = newPath(QStringLiteral("wav"));
        QFile::copy(m_wav, path);
        frmDetails* w = open(path);
        QCOMPARE(w->windowTitle(), GetResString(333));
        QVERIFY(!w->cmdEdit->isEnabled());
        // The audio facts are read and shown although the tags of a wav cannot be edited.
        QCOMPARE(w->txtFrequency->text(), QStringLiteral("44100"));
        QCOMPARE(w->txtLength->text(), QStringLiteral("00:03 min"));
        // Enter does nothing in view mode.
        QTest::keyClick(w->txtTitle, Qt::Key_Return);
        QCOMPARE(w->editMode(), 1);
    }

    void missingFileSaysSoAndCannotBeEdited()
    {
        const QString path = v23File();
        // The row is stored while the file still exists; removing it afterwards matches a file
        // deleted outside the program.
        const qint64 id = storeFile(path, QStringLiteral("A"), QStringLiteral("T"), QStringLiteral("B"));
        QFile::remove(path);
        // The script has to be in place before the window is shown, because the message appears
        // during the load.
        testsupport::DialogScript dialogs;
        m_host.rows.push_back({path, id, QStringLiteral("A"), QStringLiteral("T")});
        m_host.current = int(m_host.rows.size());
        m_host.details.show(m_host);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.text, GetResString(334));
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.title, GetResString(335));
    }

    // The load fails without the row's entry: the window says why and can only be looked at.
    void rowWithoutDatabaseEntryLeavesTheWindowReadOnly()
    {
        const QString path = v23File();
        // An id that belongs to no stored file, so the load finds the mp3 but no entry in the
        // database.
        m_host.rows.push_back({path, 999999, QStringLiteral("A"), QStringLiteral("T")});
        m_host.current = int(m_host.rows.size());
        testsupport::DialogScript dialogs;
        frmDetails* w = m_host.details.show(m_host);
        QVERIFY(!w->cmdEdit->isEnabled());
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const auto* m = dialogs->last(QStringLiteral("message"));
        QVERIFY2(m->message.title.startsWith(QStringLiteral("Error Nr. ")), qPrintable(m->message.title));
        // The message has to name the file, so the user can tell which row has no entry.
        QVERIFY2(m->message.text.contains(path), qPrintable(m->message.text));
    }

    void oggViewAndSaveKeepOtherComments()
    {
        const QString path = newPath(QStringLiteral("ogg"));
        // Some comments are chosen to mislead a plain text search: ALBUMARTIST begins with ALBUM,
        // and "UPDATED" contains DATE. DESCRIPTION spans two lines. All of them have to survive
        // the save.
        QCOMPARE(testsupport::run(QStringLiteral("oggenc"),
                                  {QStringLiteral("-Q"), QStringLiteral("-t"), QStringLiteral("Alter Titel"),
                                   QStringLiteral("-a"), QStringLiteral("Alter Künstler"), QStringLiteral("-l"),
                                   QStringLiteral("Echtes Album"), QStringLiteral("-c"), QStringLiteral("ALBUMARTIST=x"),
                                   QStringLiteral("-c"), QStringLiteral("TRACKNUMBER=3"), QStringLiteral("-c"),
                                   QStringLiteral("DESCRIPTION=erste Zeile\nzweite Zeile"), QStringLiteral("-c"),
                                   QStringLiteral("NOTE=UPDATED later"), QStringLiteral("-c"),
                                   QStringLiteral("GENRE=Rock"), m_wav, QStringLiteral("-o"), path}),
                 0);
        // The samples are compared and not the file's bytes, because new comments change the ogg
        // file around the audio.
        const QByteArray audioBefore = decoded(path, m_dir.path());
        frmDetails* w = open(path, QStringLiteral("Alter Künstler"), QStringLiteral("Alter Titel"), 17);
        QCOMPARE(w->windowTitle(), QStringLiteral("Details"));
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Alter Titel"));
        QCOMPARE(w->txtInterpret->text(), QStringLiteral("Alter Künstler"));
        QCOMPARE(w->txtAlbum->text(), QStringLiteral("Echtes Album")); // not "ARTIST=x"
        QCOMPARE(w->txtGenre->text(), QStringLiteral("Rock"));
        QCOMPARE(w->txtMode->text(), QStringLiteral("stereo"));
        QCOMPARE(w->txtFrequency->text(), QStringLiteral("44100"));
        QCOMPARE(w->txtLength->text(), QStringLiteral("00:03 min"));
        QVERIFY(!w->txtQuality->text().isEmpty());

        w->cmdEdit_Click();
        QVERIFY(!w->cboGenre->isVisible()); // ogg genres are text
        type(w->txtTitle, QStringLiteral("Neuer Titel"));
        type(w->txtInterpret, QStringLiteral("Neue Band"));
        w->txtComment->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
        w->cmdSave_Click();
        QCOMPARE(w->editMode(), 1);

        const QStringList comments = commentsOf(path);
        QVERIFY2(comments.contains(QStringLiteral("TITLE=Neuer Titel")), qPrintable(comments.join(QLatin1Char('|'))));
        QVERIFY(comments.contains(QStringLiteral("ARTIST=Neue Band")));
        QVERIFY(comments.contains(QStringLiteral("ALBUM=Echtes Album")));
        QVERIFY(comments.contains(QStringLiteral("GENRE=Rock")));
        // The listing is escaped, so the line break typed above appears as a backslash and an "n".
        QVERIFY(comments.contains(QStringLiteral("COMMENT=Zeile 1\\nZeile 2")));
        QVERIFY(comments.contains(QStringLiteral("ALBUMARTIST=x")));
        QVERIFY(comments.contains(QStringLiteral("TRACKNUMBER=3")));
        QVERIFY(comments.contains(QStringLiteral("DESCRIPTION=erste Zeile\\nzweite Zeile")));
        QVERIFY(comments.contains(QStringLiteral("NOTE=UPDATED later")));
        // Comment names ignore letter case, and an ogg may hold several titles. Exactly one shows
        // that the new title replaced the old one and was not added beside it.
        QCOMPARE(comments.filter(QRegularExpression(QStringLiteral("^title="), QRegularExpression::CaseInsensitiveOption)).size(), 1);
        QCOMPARE(decoded(path, m_dir.path()), audioBefore);

        // The ogg's row is brought up to date like an mp3's; the genre text was left alone.
        const StoredTags stored = storedTags(w->fileId());
        QCOMPARE(stored.title, QStringLiteral("Neuer Titel"));
        QCOMPARE(stored.artist, QStringLiteral("Neue Band"));
        QCOMPARE(stored.album, QStringLiteral("Echtes Album"));
        QCOMPARE(stored.genre, 17);
    }

    // A save that cannot write the file changes neither the file nor the database and says so.
    void failingSaves_data()
    {
        // The kind steers the test through its parts: "ogg" and "v1" at the start choose the file
        // and the tag, "immutable" at the end locks the file. A new row has to follow this
        // pattern.
        QTest::addColumn<QString>("kind");
        QTest::newRow("id3v2 immutable file") << QStringLiteral("v2-immutable");
        QTest::newRow("id3v2 file deleted") << QStringLiteral("v2-deleted");
        QTest::newRow("id3v1 immutable file") << QStringLiteral("v1-immutable");
        QTest::newRow("ogg without vorbiscomment") << QStringLiteral("ogg-missing-tool");
        QTest::newRow("ogg tool fails") << QStringLiteral("ogg-failing-tool");
    }
    void failingSaves()
    {
        QFETCH(QString, kind);
        QString path;
        if (kind.startsWith(QLatin1String("ogg"))) {
            path = newPath(QStringLiteral("ogg"));
            QCOMPARE(testsupport::run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-t"),
                                                                 QStringLiteral("Titel"), m_wav,
                                                                 QStringLiteral("-o"), path}),
                     0);
        } else {
            path = v23File();
        }
        frmDetails* w = open(path, QStringLiteral("Row Artist"), QStringLiteral("Row Title"), 17);
        const StoredTags before = storedTags(w->fileId());
        // Counts the titles so that a refused save which had already added "Nie gespeichert" would
        // be noticed.
        const int titles = rowCount("Titel");
        w->cmdEdit_Click();
        // The file opens with ID3v2 chosen. Switching the option sends the save to the ID3v1
        // writer, which reports a failure with its own text.
        if (kind == QLatin1String("v1-immutable"))
            QTest::mouseClick(w->optID3V1, Qt::LeftButton);
        type(w->txtTitle, QStringLiteral("Nie gespeichert"));

        // Held by pointer so that the lock can be taken for two of the kinds and released before
        // the function ends. If a check fails, the pointer's destructor still releases it.
        std::unique_ptr<Immutable> lock;
        if (kind.endsWith(QLatin1String("immutable"))) {
            lock = std::make_unique<Immutable>(path);
            if (!lock->ok())
                QSKIP("no immutable files on this file system");
        }
        // The file is moved aside rather than removed, so its bytes can be compared at the end.
        if (kind == QLatin1String("v2-deleted"))
            QFile::rename(path, path + QStringLiteral(".away"));
        // This program cannot be started at all, while /bin/false below starts and ends with a
        // failure. The window has to notice both.
        if (kind == QLatin1String("ogg-missing-tool"))
            w->setCommentProgram(m_dir.filePath(QStringLiteral("no-such-tool")));
        if (kind == QLatin1String("ogg-failing-tool"))
            w->setCommentProgram(QStringLiteral("/bin/false"));
        // Read after the file was moved or locked and before the save, from wherever the file now
        // is.
        const QByteArray bytes = readAll(kind == QLatin1String("v2-deleted") ? path + QStringLiteral(".away") : path);

        testsupport::DialogScript dialogs;
        const int reloads = m_host.reloads;
        w->cmdSave_Click();
        // One failure gives one message: neither silence nor a second report of the same error.
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        if (kind.startsWith(QLatin1String("v1"))) {
            // The tag writer's own notice, shown by the window.
            const auto* m = dialogs->last(QStringLiteral("message"));
            QCOMPARE(m->message.text, GetResString(444));
            QCOMPARE(m->message.title, GetResString(446));
            QCOMPARE(m->message.icon, platform::MsgIcon::Exclamation);
        }
        QCOMPARE(w->editMode(), 2); // the typed values stay for another try
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Nie gespeichert"));
        QCOMPARE(storedTags(w->fileId()), before);
        QCOMPARE(rowCount("Titel"), titles);
        // The list is not reloaded, since nothing in the database changed.
        QCOMPARE(m_host.reloads, reloads);
        lock.reset();
        if (kind == QLatin1String("v2-deleted")) {
            // The save must not have made a new file under the old name; such a file would also
            // stop the renaming below.
            QVERIFY(!QFile::exists(path));
            QFile::rename(path + QStringLiteral(".away"), path);
        }
        QCOMPARE(readAll(path), bytes);
    }

    // The window reads with the tag object its host gives it; without one it reads no ID3v2 tag.
    void theWindowUsesItsHostsTagObject()
    {
        const QString path = v23File();
        // A second owner of the tag object, so the test can look at its frames directly and it
        // outlives the reset further down.
        const std::shared_ptr<brantag::ID3v2> given = m_host.tag;
        frmDetails* w = open(path);
        QCOMPARE(w->txtInterpret->text(), QStringLiteral("Old Artist"));
        // The frames are found in the host's object after the load, so the window read the file
        // through it.
        QCOMPARE(QString::fromStdString(given->GetFrameValue(brantag::eArtist)), QStringLiteral("Old Artist"));
        // A reader of its own on a file without a tag leaves the window's frames as they are.
        const QString bare = newPath(QStringLiteral("mp3"));
        QVERIFY(QFile::copy(m_mp3, bare));
        // This read uses a tag object made for the call. If readers shared their frames, reading a
        // file without a tag would empty those of the window.
        QVERIFY(!ReadFileInfo(bare, createTagObject().get(), FileInfoTexts::current()).HasID3v2);
        QCOMPARE(QString::fromStdString(given->GetFrameValue(brantag::eArtist)), QStringLiteral("Old Artist"));
        // The window has to be gone before the next open(), which would otherwise bring it forward
        // without reading the file again.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        m_host.tag.reset();
        w = open(path);
        QVERIFY(!w->optID3V2->isChecked());
        // Pins just that the text does not come from the ID3v2 tag; which other source fills the
        // field is left open.
        QVERIFY(w->txtInterpret->text() != QStringLiteral("Old Artist"));
    }

    void theWindowKeepsItsOwnFile()
    {
        const QString first = v23File();
        // The window is tied to this file from here on, whatever the host's current row becomes.
        frmDetails* w = open(first, QStringLiteral("Old Artist"), QStringLiteral("Old Title"));
        const qint64 firstId = w->fileId();
        // Meanwhile the list moves to another file, which a reader of its own reads.
        const QString other = v23File();
        const qint64 otherId = storeFile(other, QStringLiteral("Other"), QStringLiteral("Other"), QStringLiteral("O"));
        m_host.rows.push_back({other, otherId, QStringLiteral("Other"), QStringLiteral("Other")});
        m_host.current = int(m_host.rows.size());
        ReadFileInfo(other, createTagObject().get(), FileInfoTexts::current());

        // Showing the window again brings it forward without reloading.
        QCOMPARE(m_host.details.show(m_host), w);
        // The host's current row is now the other file, yet the window still shows the one it was
        // opened with.
        QCOMPARE(w->txtPath->text(), first);
        w->cmdEdit_Click();
        type(w->txtTitle, QStringLiteral("Cancelled"));
        w->cmdCancel_Click();
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Old Title")); // reloaded from its own file
        w->cmdEdit_Click();
        type(w->txtTitle, QStringLiteral("Mine"));
        w->cmdSave_Click();
        QCOMPARE(tl::frameText(first, "TIT2"), QStringLiteral("Mine"));
        // Both files were made with the same title, so a save that went to the wrong one would
        // show here.
        QCOMPARE(tl::frameText(other, "TIT2"), QStringLiteral("Old Title"));
        QCOMPARE(storedTags(firstId).title, QStringLiteral("Mine"));
        QCOMPARE(storedTags(otherId).title, QStringLiteral("Other"));
    }

    void listPositionAfterTheSave()
    {
        const QString path = v23File();
        frmDetails* w = open(path);
        // The window's own row, which is also the last one; the reload below removes exactly this
        // row.
        const int row = m_host.current;
        QCOMPARE(m_host.savedTop, m_host.top); // recorded at the load
        // The list moves meanwhile (a click records its new first row); the reload drops the
        // last row (a search the new artist no longer matches).
        m_host.savedTop = m_host.top + 1;
        m_host.current = 1;
        // Runs while the host reloads, so the window meets a list one row shorter than the one it
        // was opened from.
        m_host.onReload = [this] { m_host.rows.pop_back(); };
        w->cmdEdit_Click();
        w->cmdSave_Click();
        // The wanted row no longer exists, so the new last row is shown: with 5 rows before, row 5
        // becomes row 4. The first visible row is the one recorded last, top + 1, not the one from
        // the load.
        QCOMPARE(m_host.shown.last(), qMakePair(row - 1, m_host.top + 1));

        // With LoadOverSearch the list is not reloaded, but positioned all the same.
        G().LoadOverSearch = true;
        const int reloads = m_host.reloads;
        w->cmdEdit_Click();
        w->cmdSave_Click();
        QCOMPARE(m_host.reloads, reloads);
        // The list is still one row short from the first save, so the position is limited in the
        // same way. The callback did not run again, or the row would be lower still.
        QCOMPARE(m_host.shown.last().first, row - 1);
    }

    void playPictureFollowsTheHost()
    {
        const QString path = v23File();
        m_host.playing = false;
        frmDetails* w = open(path);
        // The button takes its state when the window loads, which is why the window is closed and
        // shown again after the host changed.
        QVERIFY(!w->cmdPlay->isEnabled());
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_host.playing = true;
        // Shows the same row again. open() would store the file a second time and add another row.
        w = m_host.details.show(m_host);
        QVERIFY(w->cmdPlay->isEnabled());
        QTest::mouseClick(w->cmdPlay, Qt::LeftButton);
        // The counter is never set back, so the 1 holds as long as this is the one click on Play
        // in the whole class.
        QCOMPARE(m_host.plays, 1);
        // The host outlives this test and cleanup() does not reset this flag, so it is set back
        // here.
        m_host.playing = false;
    }
};

VELLOMAR_TEST_MAIN(DetailsTest)
#include "tst_details.moc"

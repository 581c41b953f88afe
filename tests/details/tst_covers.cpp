// The cover manager, the online cover search and its options window, and the details
// window's cover link, on a real store with real picture files.
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QtTest>

#include "support/DragDrop.h"
#include "DetailsFixture.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TagObject.h"
#include "details/CoverImage.h"
#include "details/CoverSearch.h"
#include "store/CoverStore.h"
#include "details/frmCoverSearchOptions.h"
#include "details/frmCovers.h"
#include "details/frmDetails.h"
#include "platform/Opener.h"
#include "platform/SettingsStore.h"

#include <QSettings>

using namespace detailsfixture;

namespace {
// Writes a one-colour picture and returns its path, so a call can sit inside an assignment.
// QImage::save gets no format here and takes it from the path's suffix, so the path has to end in
// one Qt can write, such as .png.
QString picture(const QString& path, const QColor& colour, QSize size = QSize(60, 40))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path);
    return path;
}

// Collects the texts in list order, so an index in the result is also the row in lstAlbums;
// select() relies on that.
QStringList entries(const frmCovers* w)
{
    QStringList texts;
    for (int i = 0; i < w->lstAlbums->count(); ++i)
        texts << w->lstAlbums->item(i)->text();
    return texts;
}

// Asks the store instead of the window, so a check sees what was really saved. The outer optional
// is empty when the pair has no row; a row whose slots were cleared still yields a value holding
// empty texts. That is why checks dereference twice: once for the row, once for the slot.
std::optional<StoredCoverPaths> storedCovers(const QString& albumId, const QString& interId)
{
    return CoverStore(Db()).paths(albumId.toLongLong(), interId.toLongLong());
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and they share one database. Rows
// in Covers stay from one test function to the next, so moving a function can change the counts
// that later ones expect.
class CoversTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Borrowed: the object belongs to the platform layer once setOpener has taken it. It must not
    // be used after cleanupTestCase has put the previous opener back.
    testsupport::RecordingOpener* m_opener = nullptr;
    // Keeps the opener that was in place before, so that cleanupTestCase can restore it.
    std::unique_ptr<platform::Opener> m_previousOpener;
    QWidget m_owner; // the main window

    // Shows the window and lets pending events run once, so that showing and layout are done
    // before a test looks at sizes or clicks. The window is not deleted here; cleanup() closes it.
    frmCovers* openCovers()
    {
        frmCovers* w = showCoversWindow(&m_owner);
        QCoreApplication::processEvents();
        return w;
    }

    // Makes the entry current, as a click on it would. A text that is not in the list gives row
    // -1, which leaves the list without a current entry.
    int select(frmCovers* w, const QString& text)
    {
        const int row = int(entries(w).indexOf(text));
        w->lstAlbums->setCurrentRow(row);
        return row;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        testsupport::openFreshDatabase(m_dir.filePath(QStringLiteral("covers.mdb")));
        auto opener = std::make_unique<testsupport::RecordingOpener>();
        // The raw pointer has to be taken before the move below, because `opener` is null
        // afterwards.
        m_opener = opener.get();
        m_previousOpener = platform::setOpener(std::move(opener));
        // Files are stored as rows only; the cover manager never opens them.
        auto add = [&](const char* name, const char* artist, const char* album) {
            const QString path = m_dir.filePath(QString::fromUtf8(name));
            writeAll(path, QByteArray(200, 'x'));
            storeFile(path, QString::fromUtf8(artist), QStringLiteral("Title"), QString::fromUtf8(album));
        };
        // Five files give four list entries: "Gold" appears once for each of its two artists, and
        // Abba's file without an album is left out. The hyphens in "Bee-Gees" and "Super-Trouper"
        // matter to the search tests, which expect them to be removed.
        add("a.mp3", "Zappa", "Hot Rats");
        add("b.mp3", "Abba", "Gold");
        add("c.mp3", "Bee-Gees", "Gold");
        add("d.mp3", "Abba", "");          // the placeholder album
        add("e.mp3", "Abba", "Super-Trouper");
    }

    void cleanupTestCase()
    {
        platform::setOpener(std::move(m_previousOpener));
        closeDb();
    }

    // Runs after every test function, also after a failed one, so that a window left open by one
    // cannot leak into the next.
    void cleanup()
    {
        if (frmCovers* w = openCoversWindow(&m_owner)) {
            w->close();
            // Delivers the pending deletion by hand instead of waiting for the event loop. Without
            // it the check below could still find the closed window.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(!openCoversWindow(&m_owner));
        QVERIFY(!G().CoversOpen);
        // Lets a test count opened addresses from zero; the search test expects exactly one after
        // its first click.
        m_opener->opened.clear();
    }

    void listsAlbumsPerArtist()
    {
        frmCovers* w = openCovers();
        QVERIFY(G().CoversOpen);
        QCOMPARE(w->windowTitle(), GetResString(506));
        // The files were stored starting with Zappa, so this order shows that the list is sorted
        // by artist and then by album.
        QCOMPARE(entries(w), (QStringList{QStringLiteral("Abba - Gold"), QStringLiteral("Abba - Super-Trouper"),
                                          QStringLiteral("Bee-Gees - Gold"), QStringLiteral("Zappa - Hot Rats")}));
        QCOMPARE(w->colAlbumKeys.size(), 4);
        QVERIFY(w->colAlbumKeys.at(0).startsWith(QLatin1String("AlbumID:")));
        // The entry's user data counts from 1: the third entry sits in row 2 and carries 3.
        QCOMPARE(w->lstAlbums->item(2)->data(Qt::UserRole).toInt(), 3);
        QCOMPARE(w->SSTab1->count(), 6);
        QCOMPARE(w->SSTab1->tabText(5), GetResString(327));
        QCOMPARE(w->SSTab1->currentIndex(), 0);
        QVERIFY(w->pathPanel->text().isEmpty());
        // QPixmap::save does not create folders, so the folder has to exist before the picture is
        // written.
        QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
        w->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/covers.png"));
    }

    // The steps build on each other: slots filled in the first half are reloaded, kept and cleared
    // in the second, so a step cannot be moved or dropped alone.
    void browseDropDeleteAndMissingFiles()
    {
        const QString front = picture(m_dir.filePath(QStringLiteral("front's.png")), Qt::red);
        const QString back = picture(m_dir.filePath(QStringLiteral("back.png")), Qt::blue);
        const QString third = picture(m_dir.filePath(QStringLiteral("third.png")), Qt::green);
        const QString text = m_dir.filePath(QStringLiteral("notes.txt"));
        writeAll(text, "no picture");

        frmCovers* w = openCovers();
        select(w, QStringLiteral("Abba - Gold"));
        // The ids are copied because the window's own values change with the selection. Later
        // checks compare them with those of another entry.
        const QString albumId = w->SelectedAlbumId;
        const QString interId = w->SelectedInterId;
        QVERIFY(!albumId.isEmpty());
        QVERIFY(!storedCovers(albumId, interId)); // nothing stored yet

        // Browse: the first save creates the row with the five other slots empty.
        testsupport::DialogScript dialogs;
        // The scripted answer has to be queued before the click, because the file dialog takes it
        // while the click is being handled.
        dialogs->textAnswers.push_back(front);
        QTest::mouseClick(w->slots[0].browse, Qt::LeftButton);
        QCOMPARE(dialogs->countOf(QStringLiteral("open")), 1);
        std::optional<StoredCoverPaths> stored = storedCovers(albumId, interId);
        QVERIFY(stored);
        QCOMPARE(*(*stored)[0], front); // a single quote in the path is kept
        for (int i = 1; i < kCoverSlots; ++i)
            QCOMPARE(*(*stored)[std::size_t(i)], QString());
        QVERIFY(w->slots[0].image->hasPicture());
        QCOMPARE(w->pathPanel->text(), front);

        // A drop takes the first file; one that is no picture is refused.
        testsupport::dropFiles(w->slots[1].image, {back, third, front});
        QCOMPARE(*(*storedCovers(albumId, interId))[1], back);
        testsupport::dropFiles(w->slots[2].image, {text});
        // The refused drop must leave the slot's stored text empty as well, not just show no
        // picture.
        QCOMPARE(*(*storedCovers(albumId, interId))[2], QString());
        QVERIFY(!w->slots[2].image->hasPicture());

        // Tab change shows the tab's stored path.
        w->SSTab1->setCurrentIndex(1);
        QCOMPARE(w->pathPanel->text(), back);
        // Double-click opens the panel's path.
        QTest::mouseDClick(w->slots[1].image, Qt::LeftButton);
        QCOMPARE(m_opener->opened.value(0), back);

        // A picture file that went missing stays stored and shows its path in an empty slot.
        QVERIFY(QFile::rename(back, back + QStringLiteral(".gone")));
        // Going to another album and back makes the window load the covers afresh, now that the
        // file of slot 1 has another name.
        select(w, QStringLiteral("Zappa - Hot Rats"));
        select(w, QStringLiteral("Abba - Gold"));
        // Slot 1's tab was in front before the selection moved; after choosing an album the panel
        // shows the path of slot 0.
        QCOMPARE(w->pathPanel->text(), front);
        QVERIFY(!w->slots[1].image->hasPicture());
        QCOMPARE(w->slots[1].image->text(), back);
        // The window keeps the path although no picture could be loaded. The next save, made for
        // slot 4, would otherwise write an empty text over slot 1.
        QCOMPARE(w->SlotPath[1], back);
        dialogs->textAnswers.push_back(third);
        w->browse_Click(4);
        QCOMPARE(*(*storedCovers(albumId, interId))[1], back); // not erased by another save
        QCOMPARE(*(*storedCovers(albumId, interId))[4], third);
        // Opening a missing file says so.
        w->SSTab1->setCurrentIndex(0);
        // QTabWidget reports a change only when the index differs, so the step through tab 0 makes
        // sure the panel is filled with slot 1's path before it is opened.
        w->SSTab1->setCurrentIndex(1);
        w->image_DblClick();
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.text, GetResString(330));
        QFile::rename(back + QStringLiteral(".gone"), back);

        // Delete clears a slot; deleting all leaves the row with six empty texts.
        for (int i = 0; i < kCoverSlots; ++i)
            QTest::mouseClick(w->slots[std::size_t(i)].remove, Qt::LeftButton);
        stored = storedCovers(albumId, interId);
        QVERIFY(stored);
        for (int i = 0; i < kCoverSlots; ++i)
            QCOMPARE(*(*stored)[std::size_t(i)], QString());
        QCOMPARE(w->pathPanel->text(), QString());
        QVERIFY(!w->slots[0].image->hasPicture());
        // The saves for the different slots all went into the one row of this album and artist;
        // none of them added a second.
        QCOMPARE(rowCount("Covers"), 1);

        // Two artists of one album keep separate cover sets.
        select(w, QStringLiteral("Bee-Gees - Gold"));
        // A cover set is found by album and artist together: both entries share the album id of
        // "Gold", and only the artist id tells them apart.
        QVERIFY(w->SelectedInterId != interId);
        QCOMPARE(w->SelectedAlbumId, albumId);
        // This save creates the second row in Covers, which nothingSelectedDoesNothing counts on.
        testsupport::dropFiles(w->slots[0].image, {third});
        QCOMPARE(*(*storedCovers(albumId, w->SelectedInterId))[0], third);
        QCOMPARE(*(*storedCovers(albumId, interId))[0], QString());
    }

    void nothingSelectedDoesNothing()
    {
        const QString front = picture(m_dir.filePath(QStringLiteral("f2.png")), Qt::red);
        frmCovers* w = openCovers();
        testsupport::DialogScript dialogs;
        dialogs->textAnswers.push_back(front);
        // The slot is called directly. Without a selection it returns before asking for a file, so
        // the queued answer stays unused and no "open" request is recorded.
        w->browse_Click(0);
        testsupport::dropFiles(w->slots[0].image, {front});
        w->image_DblClick();
        QCOMPARE(dialogs->countOf(QStringLiteral("open")), 0);
        // The two rows are those of Abba and Bee-Gees from browseDropDeleteAndMissingFiles, so
        // this number depends on that test having run first.
        QCOMPARE(rowCount("Covers"), 2);
        QVERIFY(m_opener->opened.isEmpty());
        // Unlike browsing, dropping and double-clicking, the online search does not stay silent
        // without a selection; it tells the user.
        QTest::mouseClick(w->slots[3].onlineSearch, Qt::LeftButton);
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.text, GetResString(319));
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.title, GetResString(320));
    }

    // A save the database refuses is shown to the user as every other error of the program.
    void failedSaveIsReported()
    {
        const QString front = picture(m_dir.filePath(QStringLiteral("f3.png")), Qt::red);
        frmCovers* w = openCovers();
        select(w, QStringLiteral("Zappa - Hot Rats"));
        QVERIFY(!w->SelectedAlbumId.isEmpty());
        const int before = rowCount("Covers");
        // Both kinds of write are refused, so the test holds whether the store inserts the row or
        // updates one. RAISE(ABORT) undoes the statement and passes its text on as the error
        // message.
        for (const char* change : {"INSERT", "UPDATE"})
            Db().execute(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON Covers "
                                        "BEGIN SELECT RAISE(ABORT, 'covers refused'); END")
                             .arg(QLatin1String(change)));
        testsupport::DialogScript dialogs;
        dialogs->textAnswers.push_back(front);
        QTest::mouseClick(w->slots[0].browse, Qt::LeftButton);
        // The triggers go before the checks: a failing QCOMPARE leaves the function at once and
        // would otherwise keep Covers blocked for the tests that follow.
        Db().execute(QStringLiteral("DROP TRIGGER refuse_INSERT"));
        Db().execute(QStringLiteral("DROP TRIGGER refuse_UPDATE"));
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const platform::MessageRequest& said = dialogs->last(QStringLiteral("message"))->message;
        QVERIFY2(said.title.startsWith(QLatin1String("Error Nr. ")), qPrintable(said.title));
        QVERIFY2(said.text.contains(QLatin1String("covers refused")), qPrintable(said.text));
        QCOMPARE(rowCount("Covers"), before);
    }

    void windowKeepsItsHeightAndMinimumWidth()
    {
        frmCovers* w = openCovers();
        const QSize designed = w->size();
        // Asks for 100 pixels less width and 80 more height. Neither may be granted: the height is
        // fixed and the designed width is the minimum.
        w->resize(designed.width() - 100, designed.height() + 80);
        QCoreApplication::processEvents();
        QCOMPARE(w->height(), designed.height());
        QVERIFY(w->width() >= designed.width());
        const int listWidth = w->lstAlbums->width();
        const int tabLeft = w->SSTab1->x();
        w->resize(designed.width() + 150, designed.height());
        QCoreApplication::processEvents();
        // The whole gain of 150 pixels goes to the list, and the tabs move right by the same
        // amount.
        QCOMPARE(w->lstAlbums->width(), listWidth + 150);
        QCOMPARE(w->SSTab1->x(), tabLeft + 150);
        QVERIFY(w->cmdClose->geometry().right() <= w->width());
    }

    void searchAddresses_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("address");
        // Removing the hyphens turns " - " into two blanks, so "Bee-Gees - Super-Trouper" becomes
        // "BeeGees  SuperTrouper" with a double blank in the middle.
        QTest::newRow("hyphens removed") << QStringLiteral("http://h/s?q=#coverstring#")
                                         << QStringLiteral("Bee-Gees - Super-Trouper")
                                         << QStringLiteral("http://h/s?q=BeeGees  SuperTrouper");
        QTest::newRow("two placeholders") << QStringLiteral("https://h/#coverstring#/x?q=#coverstring#")
                                          << QStringLiteral("A - B") << QStringLiteral("https://h/A  B/x?q=A  B");
        // The placeholder is matched with its letter case, so this template passes through
        // unchanged and the search term is not used.
        QTest::newRow("other case") << QStringLiteral("http://h/?q=#CoverString#") << QStringLiteral("A - B")
                                    << QStringLiteral("http://h/?q=#CoverString#");
        QTest::newRow("no scheme") << QStringLiteral("www.h.de/?q=#coverstring#") << QStringLiteral("A - B")
                                   << QStringLiteral("http://www.h.de/?q=A  B");
    }
    void searchAddresses()
    {
        QFETCH(QString, templ);
        QFETCH(QString, entry);
        QFETCH(QString, address);
        // Runs the same chain as a search: the entry becomes a term, the term fills the template,
        // and the result is turned into an address for the browser.
        QCOMPARE(browserAddress(coverSearchAddress(templ, coverSearchTerm(entry))), address);
    }

    void onlySchemesOfTheWebAreOpened()
    {
        // Beginning with "http" is not enough: the scheme has to be http or https itself, or the
        // result is empty.
        QCOMPARE(browserAddress(QStringLiteral("httpfile:///etc/passwd")), QString());
        QCOMPARE(browserAddress(QStringLiteral("HTTPS://h/x")), QStringLiteral("HTTPS://h/x"));
        QCOMPARE(browserAddress(QStringLiteral("file:///etc/passwd")), QStringLiteral("http://file:///etc/passwd"));
    }

    void searchAndOptionsWindow()
    {
        {
            // The inner scope matters: QSettings writes the removal to the file at the latest when
            // it is destroyed, which happens before the window reads the setting.
            QSettings s(platform::SettingsStore::filePath(kAppPath), QSettings::IniFormat);
            s.beginGroup(kSection);
            s.remove(QStringLiteral("Coverstring"));
        }
        frmCovers* w = openCovers();
        select(w, QStringLiteral("Abba - Super-Trouper"));
        testsupport::DialogScript dialogs;
        // Before the options were confirmed, the search uses its own default.
        QTest::mouseClick(w->slots[2].onlineSearch, Qt::LeftButton);
        QCOMPARE(m_opener->opened.size(), 1);
        QCOMPARE(m_opener->opened.last(),
                 QString::fromUtf8(Setting::CoverstringForCovers.defaultValue)
                     .replace(QStringLiteral("#coverstring#"), QStringLiteral("Abba  SuperTrouper")));

        // The options window shows the other default; OK stores it unchanged.
        {
            frmCoverSearchOptions options(nullptr);
            QCOMPARE(options.txtSearchString->text(), QString::fromUtf8(Setting::CoverstringForOptions.defaultValue));
            QCOMPARE(options.Label4->text(), QString::fromUtf8(Setting::CoverstringForOptions.defaultValue));
            QCOMPARE(options.windowTitle(), GetResString(510));
            options.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/coversearch.png"));
            QTest::mouseClick(options.cmdOK, Qt::LeftButton);
        }
        // The text confirmed with OK now replaces the default the search used before, although the
        // user changed nothing.
        w->SearchCoverOnline();
        QCOMPARE(m_opener->opened.last(),
                 QString::fromUtf8(Setting::CoverstringForOptions.defaultValue)
                     .replace(QStringLiteral("#coverstring#"), QStringLiteral("Abba  SuperTrouper")));

        // Cancel stores nothing; an empty template is stored and then refused by the search.
        {
            frmCoverSearchOptions options(nullptr);
            options.txtSearchString->setText(QStringLiteral("http://changed/#coverstring#"));
            QTest::mouseClick(options.cmdCancel, Qt::LeftButton);
        }
        QCOMPARE(readSetting(Setting::CoverstringForOptions),
                 QString::fromUtf8(Setting::CoverstringForOptions.defaultValue));
        {
            frmCoverSearchOptions options(nullptr);
            options.txtSearchString->clear();
            QTest::mouseClick(options.cmdOK, Qt::LeftButton);
        }
        const int opened = int(m_opener->opened.size());
        // A stored empty template is not the same as none: the search does not fall back to its
        // default but refuses.
        w->SearchCoverOnline();
        QCOMPARE(dialogs->last(QStringLiteral("message"))->message.text, GetResString(321));
        QCOMPARE(m_opener->opened.size(), opened);

        // An address of another kind is not handed to the desktop.
        writeSetting(Setting::CoverstringForOptions, QStringLiteral("httpx://evil/#coverstring#"));
        w->SearchCoverOnline();
        QCOMPARE(m_opener->opened.size(), opened);
        QVERIFY(dialogs->last(QStringLiteral("message"))->message.text.startsWith(GetResString(763)));
    }

    void detailsCoverLinkSelectsTheAlbum()
    {
        const QString path = m_dir.filePath(QStringLiteral("link.mp3"));
        // An ID3v1 trailer made by hand: 128 bytes with the title at 3, the artist at 33 and the
        // album at 63. Unused bytes stay zero, and 255 in the last byte means no genre.
        QByteArray v1(128, '\0');
        v1.replace(0, 3, "TAG");
        v1.replace(3, 5, "Title");
        v1.replace(33, 8, "bee-gees"); // the lookup ignores letter case
        v1.replace(63, 4, "Gold");
        v1[127] = char(255);
        QByteArray frame("\xFF\xFB\x90\x00", 4);
        // One block is 4 + 413 = 417 bytes; twenty of them put 8340 bytes before the trailer.
        frame.append(QByteArray(413, '\0'));
        writeAll(path, frame.repeated(20) + v1);
        FakeHost host;
        host.rows.push_back({path, storeFile(path, QStringLiteral("Bee-Gees"), QStringLiteral("T"),
                                             QStringLiteral("Gold")),
                             QStringLiteral("Bee-Gees"), QStringLiteral("T")});
        frmDetails* details = host.details.show(host);
        QCOMPARE(details->txtAlbum->text(), QStringLiteral("Gold"));
        QTest::mouseClick(details->lblCover, Qt::LeftButton);
        // The covers window is looked up under this host's main window, not under m_owner, because
        // the link was clicked in that host's details window.
        frmCovers* w = openCoversWindow(&host.owner);
        QVERIFY(w);
        QCOMPARE(w->lstAlbums->currentItem()->text(), QStringLiteral("Bee-Gees - Gold"));
        // The details window was shown for `host`, a local object, so it is closed and deleted
        // before the function ends and `host` goes away.
        details->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

VELLOMAR_TEST_MAIN(CoversTest)
#include "tst_covers.moc"

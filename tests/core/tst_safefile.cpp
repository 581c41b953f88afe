// Files written whole through a temporary name: what a link at the written name gets.
#include <QtTest>

#include "platform/SafeFile.h"
#include "support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

using platform::LinkAtTarget;

namespace {
// A file that cannot be opened gives a marker text instead of an empty one, so it cannot be
// mistaken for an empty file in a comparison.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A failing check in here is recorded but returns from this helper alone; the calling test goes
// on.
void put(const QString& path, const QByteArray& bytes, int mode)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    // The mode is set afterwards with chmod() because the umask would take bits away from a mode
    // given at creation.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

// lstat() looks at the name itself, so for a link it gives the link's mode and not that of the
// file behind it. A missing name gives -1, which no mode can equal.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
} // namespace

class SafeFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aLinkAtTheName_data()
    {
        QTest::addColumn<LinkAtTarget>("links");
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("staysLink");
        QTest::addColumn<QByteArray>("linkedAfter");
        QTest::newRow("linked file replaced") << LinkAtTarget::ReplaceLinkedFile << false << true << true
                                              << QByteArray("new");
        QTest::newRow("link replaced") << LinkAtTarget::ReplaceLink << false << true << false << QByteArray("old");
        // The one row where the write fails: the mode asks for the linked file to be replaced and
        // there is none. The link stays as it was and no file appears at its target. The last
        // column is not read for dangling links.
        QTest::newRow("dangling link, linked file wanted") << LinkAtTarget::ReplaceLinkedFile << true << false << true
                                                           << QByteArray();
        QTest::newRow("dangling link replaced") << LinkAtTarget::ReplaceLink << true << true << false << QByteArray();
    }
    void aLinkAtTheName()
    {
        QFETCH(LinkAtTarget, links);
        QFETCH(bool, dangling);
        QFETCH(bool, written);
        QFETCH(bool, staysLink);
        QFETCH(QByteArray, linkedAfter);
        // The link and the linked file lie in separate folders, so a temporary file left beside
        // either of them is noticed below.
        testsupport::TempFolder here;
        testsupport::TempFolder other;
        const QString linked = other.filePath(QStringLiteral("song.mp3"));
        if (!dangling)
            put(linked, "old", 0640);
        const QString name = here.filePath(QStringLiteral("Playlist.m3u"));
        QVERIFY(QFile::link(linked, name));

        QString error;
        QCOMPARE(platform::writeFileReplacing(name, "new", links, &error), written);
        // The error text is filled exactly when the write fails and stays empty on success.
        QCOMPARE(error.isEmpty(), written);
        QCOMPARE(QFileInfo(name).isSymLink(), staysLink);
        if (dangling) {
            // Holds for both dangling rows: replacing the link writes at the link's own name and
            // does not create the file it pointed to.
            QVERIFY(!QFileInfo::exists(linked));
        } else {
            QCOMPARE(contentOf(linked), linkedAfter);
            // The linked file has mode 0640 in both cases: untouched when the link is replaced,
            // and carried over to the new content when the file itself is.
            QCOMPARE(modeOf(linked), 0640);
        }
        if (written)
            QCOMPARE(contentOf(name), QByteArray("new"));
        // Nothing of the write is left in either folder.
        QCOMPARE(QDir(here.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Playlist.m3u")});
        // QDir::System is part of both filters because Qt leaves out dangling links without it;
        // QDir::Hidden brings in temporary names that begin with a dot.
        QCOMPARE(QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 dangling ? QStringList() : QStringList{QStringLiteral("song.mp3")});
    }

    // A replaced link gives the new file nothing of the linked file, its mode included.
    void aReplacedLinkTakesTheUsualModeNotTheLinkedFiles()
    {
        testsupport::TempFolder here;
        const QString linked = here.filePath(QStringLiteral("open.txt"));
        // 0666 is chosen because it cannot come from the umask set below: 0666 less 022 is 0644.
        // If the linked file's mode were taken over, the comparison at the end would show it.
        put(linked, "old", 0666);
        const QString name = here.filePath(QStringLiteral("list.m3u"));
        QVERIFY(QFile::link(linked, name));
        const mode_t mask = ::umask(022);
        QVERIFY(platform::writeFileReplacing(name, "new", LinkAtTarget::ReplaceLink));
        ::umask(mask);
        QCOMPARE(modeOf(name), 0644);
        QCOMPARE(modeOf(linked), 0666);
        QCOMPARE(contentOf(linked), QByteArray("old"));
    }

    // A plain file keeps its mode either way.
    void aPlainFileIsReplacedAndKeepsItsMode_data()
    {
        QTest::addColumn<LinkAtTarget>("links");
        QTest::newRow("linked file") << LinkAtTarget::ReplaceLinkedFile;
        QTest::newRow("link") << LinkAtTarget::ReplaceLink;
    }
    void aPlainFileIsReplacedAndKeepsItsMode()
    {
        QFETCH(LinkAtTarget, links);
        testsupport::TempFolder here;
        const QString name = here.filePath(QStringLiteral("export.txt"));
        // 0600 is narrower than a new file's mode under a common umask such as 022, which gives
        // 0644, so a lost mode would show.
        put(name, "old", 0600);
        QVERIFY(platform::writeFileReplacing(name, "new", links));
        QCOMPARE(contentOf(name), QByteArray("new"));
        QCOMPARE(modeOf(name), 0600);
    }
};

QTEST_GUILESS_MAIN(SafeFileTest)
#include "tst_safefile.moc"

// The folders of a scan listed ahead on a few threads: each pass gets what listFolder() gives,
// both passes get one listing of a folder, and what is not to be listed ahead is listed when asked.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include "scanner/FolderPrefetch.h"

namespace {
bool touch(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

QStringList namesOf(const FolderListing& l)
{
    QStringList names;
    for (const FolderEntry& f : l.files)
        names << QStringLiteral("f:") + f.name;
    for (const SubFolder& s : l.folders)
        names << QStringLiteral("d:") + s.name + (s.linked ? QStringLiteral("@") : QString());
    for (const SkippedEntry& s : l.skipped)
        names << QStringLiteral("s:%1:%2").arg(s.name).arg(int(s.reason));
    names.sort();
    return names;
}

FolderPrefetch::Worth everything()
{
    return [](const QString&) { return true; };
}
} // namespace

class FolderPrefetchTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_top;

    QByteArray native(const QString& relative) const
    {
        return QFile::encodeName(relative.isEmpty() ? m_top : m_top + QLatin1Char('/') + relative);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_top = m_dir.path() + QStringLiteral("/tree");
        QDir(m_top).removeRecursively();
        QVERIFY(QDir().mkpath(m_top));
    }

    // A tree with hidden files, a linked folder, a FIFO and a name of every kind: each folder's
    // listing through the prefetch is what listFolder() gives, for the first pass and the second.
    void listsWhatListFolderLists_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("four threads") << 4;
    }
    void listsWhatListFolderLists()
    {
        QFETCH(int, threads);
        QStringList folders{QString()};
        for (int a = 0; a < 4; ++a) {
            const QString level1 = QStringLiteral("Künstler %1").arg(a);
            folders << level1;
            for (int b = 0; b < 5; ++b)
                folders << level1 + QStringLiteral("/Album %1").arg(b);
        }
        for (const QString& f : folders) {
            QVERIFY(QDir().mkpath(m_top + QLatin1Char('/') + f));
            for (int i = 0; i < 3; ++i)
                QVERIFY(touch(m_top + QLatin1Char('/') + f + QStringLiteral("/%1 - Lied.mp3").arg(i)));
            QVERIFY(touch(m_top + QLatin1Char('/') + f + QStringLiteral("/.versteckt.mp3")));
        }
        QVERIFY(QFile::link(m_top + QStringLiteral("/Künstler 1"), m_top + QStringLiteral("/Künstler 0/verlinkt")));
        QCOMPARE(mkfifo(native(QStringLiteral("Künstler 2/rohr.mp3")).constData(), 0600), 0);

        FolderPrefetch prefetch(m_top, native(QString()), everything(), threads);
        for (int pass = 0; pass < 2; ++pass) {
            for (const QString& f : folders) {
                FolderListing ahead;
                FolderListing direct;
                QVERIFY(prefetch.list(native(f), ahead, nullptr));
                QVERIFY(listFolder(native(f), direct, true));
                QCOMPARE(namesOf(ahead), namesOf(direct));
                // The listing says which folder it lists, as a look at the folder says.
                FileIdentity self;
                QVERIFY(folderIdentity(native(f), self.first, self.second));
                QVERIFY(self != FileIdentity{});
                QCOMPARE(ahead.identity, self);
                QCOMPARE(direct.identity, self);
            }
        }
        // Listed through a link, the folder is the one the link leads to.
        FolderListing linked;
        QVERIFY(listFolder(native(QStringLiteral("Künstler 0/verlinkt")), linked, true));
        FileIdentity target;
        QVERIFY(folderIdentity(native(QStringLiteral("Künstler 1")), target.first, target.second));
        QCOMPARE(linked.identity, target);
        // A folder the tree does not hold, asked for by its path: the reason comes back.
        FolderListing none;
        SkipReason why = SkipReason::Unreadable;
        QVERIFY(!prefetch.list(native(QStringLiteral("fehlt")), none, &why));
        QCOMPARE(why, SkipReason::Vanished);
        QCOMPARE(none.identity, FileIdentity{});
    }

    // The count and the walk agree: the second pass gets the listing the first one got, even
    // when the folder changed in between; a third asks the disk again.
    void bothPassesGetOneListing()
    {
        QVERIFY(QDir().mkpath(m_top + QStringLiteral("/A")));
        QVERIFY(touch(m_top + QStringLiteral("/A/1.mp3")));
        FolderPrefetch prefetch(m_top, native(QString()), everything(), 2);
        FolderListing top;
        QVERIFY(prefetch.list(native(QString()), top, nullptr));
        FolderListing first;
        QVERIFY(prefetch.list(native(QStringLiteral("A")), first, nullptr));
        QCOMPARE(namesOf(first), QStringList{QStringLiteral("f:1.mp3")});

        QVERIFY(touch(m_top + QStringLiteral("/A/2.mp3")));
        FolderListing second;
        QVERIFY(prefetch.list(native(QStringLiteral("A")), second, nullptr));
        QCOMPARE(namesOf(second), namesOf(first));
        FolderListing third;
        QVERIFY(prefetch.list(native(QStringLiteral("A")), third, nullptr));
        QCOMPARE(namesOf(third), (QStringList{QStringLiteral("f:1.mp3"), QStringLiteral("f:2.mp3")}));
    }

    // Beyond the files kept for the second pass, it lists the folder itself, and sees it as it is now.
    void secondPassListsAgainBeyondWhatIsKept()
    {
        QVERIFY(QDir().mkpath(m_top + QStringLiteral("/A")));
        QVERIFY(QDir().mkpath(m_top + QStringLiteral("/B")));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(touch(m_top + QStringLiteral("/A/%1.mp3").arg(i)));
            QVERIFY(touch(m_top + QStringLiteral("/B/%1.mp3").arg(i)));
        }
        FolderPrefetch prefetch(m_top, native(QString()), everything(), 2, 4);
        FolderListing l;
        QVERIFY(prefetch.list(native(QString()), l, nullptr));
        QVERIFY(prefetch.list(native(QStringLiteral("A")), l, nullptr)); // 3 kept
        QVERIFY(prefetch.list(native(QStringLiteral("B")), l, nullptr)); // 3 more: not kept
        QVERIFY(touch(m_top + QStringLiteral("/A/neu.mp3")));
        QVERIFY(touch(m_top + QStringLiteral("/B/neu.mp3")));
        QVERIFY(prefetch.list(native(QStringLiteral("A")), l, nullptr));
        QCOMPARE(l.files.size(), std::size_t(3));
        QVERIFY(prefetch.list(native(QStringLiteral("B")), l, nullptr));
        QCOMPARE(l.files.size(), std::size_t(4));
    }

    // The threads stop listing once enough waits for the first pass: a huge tree is never held
    // whole in memory. One thread, at most 2 files ahead: of three folders of 3 files, it lists
    // one ahead; the others are listed when asked, and show what was added meanwhile.
    void listsOnlySoFarAhead()
    {
        const QStringList subs{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        for (const QString& sub : subs) {
            QVERIFY(QDir().mkpath(m_top + QLatin1Char('/') + sub));
            for (int i = 0; i < 3; ++i)
                QVERIFY(touch(m_top + QStringLiteral("/%1/%2.mp3").arg(sub).arg(i)));
        }
        FolderPrefetch prefetch(m_top, native(QString()), everything(), 1, FolderPrefetch::kKeptFiles, 2);
        QTest::qWait(100);
        for (const QString& sub : subs)
            QVERIFY(touch(m_top + QStringLiteral("/%1/neu.mp3").arg(sub)));
        FolderListing l;
        QVERIFY(prefetch.list(native(QString()), l, nullptr));
        int seeingTheNewFile = 0;
        for (const QString& sub : subs) {
            QVERIFY(prefetch.list(native(sub), l, nullptr));
            seeingTheNewFile += int(l.files.size() == 4);
        }
        QVERIFY2(seeingTheNewFile >= 2, qPrintable(QString::number(seeingTheNewFile)));
    }

    // Folders refused by the passes' rules and folders behind links are never listed ahead:
    // however long the threads had, a pass that asks sees them as they are when it asks.
    void refusedAndLinkedFoldersAreListedWhenAsked()
    {
        QVERIFY(QDir().mkpath(m_top + QStringLiteral("/nein")));
        QVERIFY(QDir().mkpath(m_dir.path() + QStringLiteral("/woanders")));
        QVERIFY(QFile::link(m_dir.path() + QStringLiteral("/woanders"), m_top + QStringLiteral("/link")));
        QVERIFY(QDir().mkpath(m_top + QStringLiteral("/ja")));
        FolderPrefetch prefetch(m_top, native(QString()), [](const QString& path) { return !path.endsWith("nein"); },
                                4);
        FolderListing l;
        QVERIFY(prefetch.list(native(QString()), l, nullptr));
        QVERIFY(prefetch.list(native(QStringLiteral("ja")), l, nullptr)); // the threads are past the top
        QTest::qWait(50);
        QVERIFY(touch(m_top + QStringLiteral("/nein/spät.mp3")));
        QVERIFY(touch(m_dir.path() + QStringLiteral("/woanders/spät.mp3")));
        QVERIFY(prefetch.list(native(QStringLiteral("nein")), l, nullptr));
        QCOMPARE(namesOf(l), QStringList{QStringLiteral("f:spät.mp3")});
        QVERIFY(prefetch.list(QFile::encodeName(m_dir.path() + QStringLiteral("/woanders")), l, nullptr));
        QCOMPARE(namesOf(l), QStringList{QStringLiteral("f:spät.mp3")});
    }

    // Ended while its threads list a tree, with passes that never came or came halfway.
    void endsWhileListing()
    {
        for (int a = 0; a < 40; ++a)
            for (int b = 0; b < 10; ++b)
                QVERIFY(QDir().mkpath(m_top + QStringLiteral("/%1/%2").arg(a).arg(b)));
        for (int i = 0; i < 20; ++i) {
            FolderPrefetch prefetch(m_top, native(QString()), everything(), 4);
            if (i % 2) {
                FolderListing l;
                QVERIFY(prefetch.list(native(QStringLiteral("7")), l, nullptr));
                QCOMPARE(l.folders.size(), std::size_t(10));
            }
        }
    }
};

QTEST_GUILESS_MAIN(FolderPrefetchTest)
#include "tst_folderprefetch.moc"

#include <QApplication>
#include <QtTest>

#include "core/Errors.h"
#include "scanner/DrivePaths.h"
#include "support/TestSupport.h"

class DrivePathsTest : public QObject {
    Q_OBJECT

    static MountTable table()
    {
        return MountTable({{QStringLiteral("/"), QStringLiteral("/dev/sda1"), "ext4"},
                           {QStringLiteral("/home"), QStringLiteral("/dev/sda2"), "ext4"},
                           {QStringLiteral("/mnt/music"), QStringLiteral("//srv/music"), "cifs"},
                           {QStringLiteral("/mnt/music2"), QStringLiteral("//srv/music2/"), "smb3"},
                           {QStringLiteral("/net/nas"), QStringLiteral("nas:/export"), "nfs4"}});
    }

private Q_SLOTS:
    void init() { setMountTable(table()); }
    void cleanupTestCase() { refreshMountTable(); }

    void networkForm_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("share root") << "/mnt/music" << "//srv/music/";
        QTest::newRow("share folder") << "/mnt/music/mp3" << "//srv/music/mp3/";
        QTest::newRow("share with trailing slash in the table") << "/mnt/music2/a" << "//srv/music2/a/";
        QTest::newRow("a name that only starts like the share") << "/mnt/musicx/a" << "/mnt/musicx/a/";
        QTest::newRow("nfs") << "/net/nas/pop/" << "nas:/export/pop/";
        QTest::newRow("local, errors ignored") << "/home/u/Musik" << "/home/u/Musik/";
        QTest::newRow("root") << "/" << "/";
    }
    void networkForm()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(UNCPath(path, true), expected);
    }

    void localPathWithoutIgnoringFailsWithError5()
    {
        try {
            UNCPath(QStringLiteral("/home/u"), false);
            QFAIL("no error");
        } catch (const AppError& e) {
            QCOMPARE(e.number(), 5L);
        }
        QCOMPARE(UNCPath(QStringLiteral("/mnt/music/x"), false), QStringLiteral("//srv/music/x/"));
    }

    void reverse_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mounted share") << "//srv/music/mp3" << "/mnt/music/mp3/";
        QTest::newRow("letter case of the share ignored") << "//SRV/Music/mp3" << "/mnt/music/mp3/";
        QTest::newRow("second share") << "//srv/music2/x" << "/mnt/music2/x/";
        QTest::newRow("nfs") << "nas:/export/pop" << "/net/nas/pop/";
        QTest::newRow("share not mounted") << "//other/share/x" << "//other/share/x/";
        QTest::newRow("local path stays") << "/home/u" << "/home/u/";
    }
    void reverse()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(DrivePath(path, true), expected);
    }

    void reverseWithoutIgnoringFails()
    {
        QVERIFY_THROWS_EXCEPTION(AppError, DrivePath(QStringLiteral("//other/share"), false));
    }

    void drivesAndRoots()
    {
        QCOMPARE(LogicalDrives(), (QStringList{"/", "/home", "/mnt/music", "/mnt/music2", "/net/nas"}));
        QCOMPARE(DriveRoot(QStringLiteral("/home/u/a.mp3")), QStringLiteral("/home"));
        QCOMPARE(DriveRoot(QStringLiteral("/mnt/music/a.mp3")), QStringLiteral("/mnt/music"));
        QCOMPARE(DriveRoot(QStringLiteral("/mnt/musicx/a.mp3")), QStringLiteral("/"));
    }

    // The machine's own table: every mount point holds itself, the test's home has a volume.
    void systemTable()
    {
        refreshMountTable();
        QVERIFY(!LogicalDrives().isEmpty());
        QVERIFY(!LogicalDrives().contains(QStringLiteral("/proc")));
        const QString root = DriveRoot(QDir::homePath() + QStringLiteral("/x.mp3"));
        QVERIFY2((QDir::homePath() + QLatin1Char('/')).startsWith(root == QLatin1String("/") ? root : root + '/'),
                 qPrintable(root));
    }
};

VELLOMAR_TEST_MAIN(DrivePathsTest)
#include "tst_drivepaths.moc"

/*
 * Checks the conversion between mounted paths and network names, the list of volumes, the choice
 * of the volume that holds a path, and the recognition of kernel file systems. The conversions
 * read one mount table shared by the whole process, which init() sets to a made-up one, so the
 * results don't depend on the machine. The virtual file system test builds its own table and asks
 * it directly, and the last test loads the real one.
 */
#include <QApplication>
#include <QtTest>

#include "core/Errors.h"
#include "scanner/DrivePaths.h"
#include "support/TestSupport.h"

// Qt Test feeds the rows of each slot ending in _data to the slot of the same name without that
// ending.
class DrivePathsTest : public QObject {
    Q_OBJECT

    static MountTable table()
    {
        // Two traps are built in: "/mnt/music" is the beginning of "/mnt/music2", so comparing
        // plain text would mix up the shares, and the second share's source already ends in a
        // slash.
        return MountTable({{QStringLiteral("/"), QStringLiteral("/dev/sda1"), "ext4"},
                           {QStringLiteral("/home"), QStringLiteral("/dev/sda2"), "ext4"},
                           {QStringLiteral("/mnt/music"), QStringLiteral("//srv/music"), "cifs"},
                           {QStringLiteral("/mnt/music2"), QStringLiteral("//srv/music2/"), "smb3"},
                           {QStringLiteral("/net/nas"), QStringLiteral("nas:/export"), "nfs4"}});
    }

private Q_SLOTS:
    // Runs before each test and each data row, so a test that replaces the shared table can't
    // affect the next one.
    void init() { setMountTable(table()); }
    // Puts the machine's own table back in place of the made-up one after the last test.
    void cleanupTestCase() { refreshMountTable(); }

    void networkForm_data()
    {
        // The mount point is swapped for its source and the rest is kept: "/mnt/music/mp3" is
        // "/mnt/music" plus "/mp3", which gives "//srv/music/mp3/". Each result ends in exactly
        // one slash, even when the input or the source has one already, and "/" is not doubled.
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

    // With false as the second argument, a path on a local disk, here ext4 under "/home", raises
    // an AppError instead of coming back unchanged. A path on a share converts the same way with
    // either value.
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
        // The way back, from source to mount point. "//srv/music2/x" also begins with
        // "//srv/music", so a share may match only up to the end of a name. A path with no
        // matching mount comes back as it was, apart from the closing slash.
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
        // The same kind of share that reverse() gets back unchanged when errors are ignored.
        QVERIFY_THROWS_EXCEPTION(AppError, DrivePath(QStringLiteral("//other/share"), false));
    }

    void drivesAndRoots()
    {
        // None of these five mounts is a kernel file system, so each one is listed. For DriveRoot
        // the deepest mount wins: "/home/u/a.mp3" lies under both "/" and "/home" and gives
        // "/home", while "/mnt/musicx" is no part of "/mnt/music" and falls back to "/".
        QCOMPARE(LogicalDrives(), (QStringList{"/", "/home", "/mnt/music", "/mnt/music2", "/net/nas"}));
        QCOMPARE(DriveRoot(QStringLiteral("/home/u/a.mp3")), QStringLiteral("/home"));
        QCOMPARE(DriveRoot(QStringLiteral("/mnt/music/a.mp3")), QStringLiteral("/mnt/music"));
        QCOMPARE(DriveRoot(QStringLiteral("/mnt/musicx/a.mp3")), QStringLiteral("/"));
    }

    // Kernel file systems are told by the type of the mount that holds a path, the innermost one,
    // and of two at one place the one mounted last.
    void virtualFileSystems_data()
    {
        // "/dev/shm/music" lies under devtmpfs and tmpfs, and the inner tmpfs makes it false.
        // "/net/nas/pop" meets two mounts at "/net/nas", where the later nfs4 counts, while
        // "/net/other" has only the autofs at "/net" and is true.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isVirtual");
        QTest::newRow("proc") << "/proc" << true;
        QTest::newRow("inside proc") << "/proc/1/task/1/cwd" << true;
        QTest::newRow("sysfs") << "/sys/class" << true;
        QTest::newRow("cgroup2 inside sysfs") << "/sys/fs/cgroup/user" << true;
        QTest::newRow("devtmpfs") << "/dev/disk" << true;
        QTest::newRow("tmpfs inside devtmpfs") << "/dev/shm/music" << false;
        QTest::newRow("a name that only starts like proc") << "/process/a" << false;
        QTest::newRow("autofs covered by its nfs mount") << "/net/nas/pop" << false;
        QTest::newRow("autofs not mounted yet") << "/net/other" << true;
        QTest::newRow("local folder") << "/home/u/Musik" << false;
        QTest::newRow("root") << "/" << false;
    }
    void virtualFileSystems()
    {
        QFETCH(QString, path);
        QFETCH(bool, isVirtual);
        // The order matters: the nfs4 entry must follow the autofs one at the same place to stand
        // for the later mount.
        std::vector<MountEntry> mounts = {{QStringLiteral("/"), QStringLiteral("/dev/sda1"), "ext4"},
                                          {QStringLiteral("/proc"), QStringLiteral("proc"), "proc"},
                                          {QStringLiteral("/sys"), QStringLiteral("sysfs"), "sysfs"},
                                          {QStringLiteral("/sys/fs/cgroup"), QStringLiteral("cgroup2"), "cgroup2"},
                                          {QStringLiteral("/dev"), QStringLiteral("udev"), "devtmpfs"},
                                          {QStringLiteral("/dev/shm"), QStringLiteral("tmpfs"), "tmpfs"},
                                          {QStringLiteral("/net"), QStringLiteral("auto.net"), "autofs"},
                                          {QStringLiteral("/net/nas"), QStringLiteral("auto.net"), "autofs"},
                                          {QStringLiteral("/net/nas"), QStringLiteral("nas:/export"), "nfs4"}};
        const MountTable table(mounts);
        QCOMPARE(table.isVirtual(path), isVirtual);
        // Nine mounts go in and three volumes come out: the kernel file systems are left out and
        // "/net/nas" appears once. The table must still know the dropped mounts, since isVirtual()
        // finds "/proc".
        QStringList volumes;
        for (const MountEntry& e : table.entries())
            volumes << e.root;
        QCOMPARE(volumes, (QStringList{"/", "/dev/shm", "/net/nas"}));
    }

    // The machine's own table: every mount point holds itself, the test's home has a volume.
    void systemTable()
    {
        // Replaces the made-up table that init() has just set.
        refreshMountTable();
        QVERIFY(!LogicalDrives().isEmpty());
        QVERIFY(!LogicalDrives().contains(QStringLiteral("/proc")));
        QVERIFY(mountTable().isVirtual(QStringLiteral("/proc/self")));
        QVERIFY(!mountTable().isVirtual(QDir::homePath()));
        const QString root = DriveRoot(QDir::homePath() + QStringLiteral("/x.mp3"));
        // The slashes make this a comparison of whole names: a root "/home/a" must not accept
        // "/home/ab", and a home that is itself a mount point still matches. "/" already ends in
        // one and gets no second.
        QVERIFY2((QDir::homePath() + QLatin1Char('/')).startsWith(root == QLatin1String("/") ? root : root + '/'),
                 qPrintable(root));
    }
};

VELLOMAR_TEST_MAIN(DrivePathsTest)
#include "tst_drivepaths.moc"

#pragma once
// Real audio files, a stand-in file list and an independent tag reader for the details tests.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <vector>

#include "core/Globals.h"
#include "core/TagObject.h"
#include "details/DetailsHost.h"
#include "details/frmDetails.h"
#include "platform/Database.h"
#include "store/FileStore.h"
#include "support/TestSupport.h"

namespace detailsfixture {

struct ListRow {
    QString path;
    qint64 fileId = 0;
    QString artist;
    QString title;
};

// The file list as the details window sees it, recording what the window asks of it.
class FakeHost final : public DetailsHost {
public:
    QWidget owner;
    std::vector<ListRow> rows;
    int current = 1;
    int top = 1;
    int savedTop = 0; // the list's recorded first visible row
    int reloads = 0;
    int plays = 0;
    bool playing = false;
    QList<QPair<int, int>> shown;
    std::function<void()> onReload;
    std::shared_ptr<brantag::ID3v2> tag = createTagObject();
    DetailsWindowSlot details; // the list's one details window

    QWidget* ownerWindow() override { return &owner; }
    std::shared_ptr<brantag::ID3v2> tagObject() const override { return tag; }
    int currentRow() const override { return current; }
    int topRow() const override { return top; }
    int rowCount() const override { return int(rows.size()) + 1; }
    QString rowPath(int row) const override { return valid(row) ? rows[std::size_t(row - 1)].path : QString(); }
    qint64 rowFileId(int row) const override { return valid(row) ? rows[std::size_t(row - 1)].fileId : 0; }
    QString rowText(int row, int column) const override
    {
        if (!valid(row))
            return {};
        return column == 0 ? rows[std::size_t(row - 1)].artist : rows[std::size_t(row - 1)].title;
    }
    void showRow(int row, int topRow) override { shown << qMakePair(row, topRow); }
    int savedTopRow() const override { return savedTop; }
    void recordTopRow() override { savedTop = top; }
    void reloadFileList() override
    {
        ++reloads;
        if (onReload)
            onReload();
    }
    bool canPlay() const override { return playing; }
    void playCurrentRow() override { ++plays; }

private:
    bool valid(int row) const { return row >= 1 && row <= int(rows.size()); }
};

// Types into the field as a user does: the old text selected, then one key per character.
inline void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(field->text(), text);
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Runs a tool under a UTF-8 locale; its standard output as UTF-8, or a null text on failure.
inline QString tool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000))
        return {};
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The size of the ID3v2 tag at the file's start (0 without one).
inline qsizetype id3v2Size(const QByteArray& bytes)
{
    if (!bytes.startsWith("ID3") || bytes.size() < 10)
        return 0;
    const auto b = [&](int i) { return qsizetype(quint8(bytes.at(i)) & 0x7F); };
    qsizetype size = 10 + ((b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9));
    if (quint8(bytes.at(5)) & 0x10)
        size += 10;
    return size;
}

// The bytes after the ID3v2 tag: the audio and an ID3v1 trailer.
inline QByteArray afterTag(const QString& path)
{
    const QByteArray bytes = readAll(path);
    return bytes.mid(id3v2Size(bytes));
}

// Stores the file in Files the scanner's way; its File_id.
inline qint64 storeFile(const QString& path, const QString& artist, const QString& title, const QString& album,
                        int genre = 255)
{
    FileRecord f;
    f.title = title;
    f.interpret = artist;
    f.album = album;
    f.quality = QStringLiteral("128");
    f.genre = QString::number(genre);
    f.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    f.storedPath = path;
    f.size = QString::number(QFileInfo(path).size());
    f.fileDate = QStringLiteral("2026-01-01 00:00:00");
    f.drive = QStringLiteral("/");
    f.length = 3;
    FileStore store(Db(), false);
    return store.save(f);
}

// Artist, title, album and genre of a Files row as the list would show them.
struct StoredTags {
    QString artist;
    QString title;
    QString album;
    int genre = -1;
    bool operator==(const StoredTags&) const = default;
};

inline StoredTags storedTags(qint64 fileId)
{
    const platform::RecordSet rs = Db().query(
        QStringLiteral("SELECT I.Interpret, T.Name, A.Name, F.Genre_id FROM Files F "
                       "LEFT JOIN Interpret I ON I.Inter_id = F.Inter_id LEFT JOIN Titel T ON T.Title_id = F.Title_id "
                       "LEFT JOIN Albums A ON A.Album_id = F.Album_id WHERE F.File_id = ?"),
        {fileId});
    if (rs.empty())
        return {};
    return {rs.value(0, 0).toString(), rs.value(0, 1).toString(), rs.value(0, 2).toString(), rs.value(0, 3).toInt()};
}

inline int rowCount(const char* table)
{
    return Db().query(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).value(0, 0).toInt();
}

} // namespace detailsfixture

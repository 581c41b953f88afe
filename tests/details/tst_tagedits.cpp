// Files tagged by other programs, edited through the details window as a user does: the
// window shows their values, an edit of one field changes exactly that field, and an
// independent reader (mutagen, vorbiscomment) finds everything else as it was.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <functional>
#include <vector>

#include "DetailsFixture.h"
#include "core/Globals.h"
#include "core/Resources.h"
#include "core/TagObject.h"
#include "core/TextIds.h"
#include "details/OggComments.h"
#include "details/frmDetails.h"

using namespace detailsfixture;

namespace {
// Debian's python3-mutagen belongs to the system's interpreter.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Every frame of the ID3v2 tag as mutagen reads it, one line each: its key, a tab and its
// values; pictures by MIME type, kind, description and a digest of the image.
const char* const kMp3Reader = R"PY(import sys, hashlib
from mutagen.id3 import ID3
def esc(v):
    return str(v).replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")
for f in ID3(sys.argv[1]).values():
    if hasattr(f, "data"):
        vals = [f.mime, f.type, f.desc, hashlib.sha1(f.data).hexdigest()]
    elif hasattr(f, "text"):
        vals = list(f.text)
    else:
        vals = [repr(f)]
    print(f.HashKey + "\t" + "\t".join(esc(v) for v in vals))
)PY";

// The ID3v2.3 tag of a typical player's rip, laid out as such players write it: their
// normalisation numbers ahead of the comment (mutagen would sort them behind it).
const char* const kPlayerTagged = R"PY(import sys, struct
def frame(fid, body):
    return fid.encode() + struct.pack(">I", len(body)) + b"\0\0" + body
def latin1(text):
    return b"\0" + text.encode("latin-1")
def utf16(text):
    return b"\1" + text.encode("utf-16")
def comm(lang, desc, text):
    return frame("COMM", b"\0" + lang + desc.encode("latin-1") + b"\0" + text.encode("latin-1"))
frames = frame("TIT2", utf16("Nachtfahrt")) + frame("TPE1", utf16("Künstlerin")) + frame("TALB", latin1("Album"))
frames += frame("TCON", latin1("Jazz"))
frames += comm(b"eng", "iTunNORM", " 0000021F 00000200 00001A2B 00001C40")
if sys.argv[2] == "with comment":
    frames += comm(b"eng", "", "Der echte Kommentar")
frames += comm(b"eng", "iTunSMPB", " 00000000 00000210 000007E4")
frames += frame("APIC", b"\0image/png\0\3Cover\0" + b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 40)
frames += frame("TXXX", b"\0Eigenes\0Wert")
tag = frames + b"\0" * 256
size = bytes([(len(tag) >> s) & 0x7F for s in (21, 14, 7, 0)])
with open(sys.argv[1], "rb") as f:
    audio = f.read()
with open(sys.argv[1], "wb") as f:
    f.write(b"ID3\3\0\0" + size + tag + audio)
)PY";

// Another program's change of one frame.
const char* const kMp3Retitle = R"PY(import sys
from mutagen.id3 import ID3, TIT2
t = ID3(sys.argv[1])
t.add(TIT2(encoding=1, text=[sys.argv[2]]))
t.save(sys.argv[1], v2_version=3)
)PY";

// Key -> values as an independent reader finds them.
using Dump = QMap<QString, QStringList>;

// Flattens a dump for the failure message of a comparison: ARTIST with the values Erster and
// Zweiter becomes the line "ARTIST=Erster|Zweiter". QMap iterates in key order, so the lines of
// two dumps come in the same order and can be compared by eye.
QString dumpText(const Dump& dump)
{
    QStringList lines;
    for (auto it = dump.begin(); it != dump.end(); ++it)
        lines << it.key() + QLatin1Char('=') + it.value().join(QLatin1Char('|'));
    return lines.join(QLatin1Char('\n'));
}

// A reader that fails yields one marker key instead of an empty dump, so the failure shows up in
// the message. It cannot slip through the comparison in oneFieldEditedChangesOnlyIt either: the
// row's changed keys are added to the expectation, and the marker dump lacks them.
Dump mp3Dump(const QString& path)
{
    int rc = -1;
    const QString listing = tool(kPython, {QStringLiteral("-c"), QString::fromUtf8(kMp3Reader), path}, &rc);
    Dump dump;
    if (rc != 0)
        return {{QStringLiteral("<mutagen failed>"), {}}};
    // The script escapes backslashes, line breaks and tabs inside values, so splitting at real
    // line breaks and tabs cannot tear a value apart. Skipping empty parts drops the piece after
    // the last line break.
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList fields = line.split(QLatin1Char('\t'));
        const QString key = fields.takeFirst();
        // Plain assignment is enough because mutagen keeps one frame per HashKey; several values
        // of one frame already stand on the same line.
        dump[key] = fields;
    }
    return dump;
}

// Comments by their name in capitals, the values of one name in their order.
Dump oggDump(const QString& path)
{
    int rc = -1;
    // -R passes the text as UTF-8 without conversion to the locale, and -e prints a line break
    // inside a value as a backslash and an n. That keeps one comment on one line, which the split
    // below relies on.
    const QString listing = tool(QStringLiteral("vorbiscomment"),
                                 {QStringLiteral("-l"), QStringLiteral("-R"), QStringLiteral("-e"), path}, &rc);
    if (rc != 0)
        return {{QStringLiteral("<vorbiscomment failed>"), {}}};
    Dump dump;
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The cut is at the first equals sign, so a value may contain further ones.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Vorbis comment names ignore case, hence the capitals. Appending keeps both ARTIST values
        // in file order, while the order between different names is lost in the map and so is not
        // compared.
        dump[line.left(eq).toUpper()] << line.mid(eq + 1);
    }
    return dump;
}

// The choice goes by the exact lower-case ending; a path with another ending is read as an ID3
// file.
Dump dumpOf(const QString& path)
{
    return path.endsWith(QLatin1String(".ogg")) ? oggDump(path) : mp3Dump(path);
}

bool runPython(const char* script, const QStringList& args)
{
    // With -c the interpreter puts "-c" in sys.argv[0], so the first entry of args arrives as
    // sys.argv[1]. The start value of -1 makes a run that sets no exit code count as failed.
    int rc = -1;
    tool(kPython, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args, &rc);
    return rc == 0;
}

bool setOggComments(const QString& path, const QStringList& comments)
{
    // Replaces the whole comment list of the file: -w discards the old comments and takes the new
    // ones from standard input. A caller that wants to keep a comment has to pass it again.
    QProcess p;
    p.start(QStringLiteral("vorbiscomment"), {QStringLiteral("-w"), QStringLiteral("-R"), QStringLiteral("-e"), path});
    if (!p.waitForStarted())
        return false;
    // One NAME=value per line. Because of -e, a backslash followed by n in a value is stored as a
    // real line break.
    p.write((comments.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // The tool reads until its input ends. Without closing the channel it would go on waiting, and
    // waitForFinished would run into its timeout.
    p.closeWriteChannel();
    return p.waitForFinished() && p.exitCode() == 0;
}

// The names in a folder, hidden ones too: what a save left behind.
QStringList namesIn(const QString& folder)
{
    // QDir::Hidden brings in dot files, a usual form for temporary names; QDir::System adds broken
    // links and special files.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Keys to the focused widget: select all, then one key per character.
void typeIntoFocus(frmDetails* w, const QString& text)
{
    // The window's own focus child is asked for, so a caller has to put the focus into the field
    // first. A failed QVERIFY marks the test as failed but returns from this helper alone.
    QWidget* focused = w->focusWidget();
    QVERIFY(focused);
    // With the old text selected, the first typed character replaces it; otherwise the new text
    // would be added to the old one.
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    // The character travels as the event's text with Key_unknown, so letters without a simple key
    // code, such as Ä, take the same way as the others.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, focused, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
} // namespace

// Each case tags a fresh copy of a short sound file, opens it in the details window, edits by
// mouse and keyboard, saves, and reads the file back with another program. The encoded bodies, the
// database and the host are shared by the cases; the folder and the window are new for each of
// them.
class TagEditsTest : public QObject {
    Q_OBJECT

    testsupport::TempFolder m_dir;
    // Encoded once in initTestCase and then used as sources for copyOf. Tagging one of them
    // directly would carry over into the later cases.
    QString m_mp3, m_ogg;
    FakeHost m_host;
    // Counted up before use, so the first folder is case1 and no two cases share one.
    int m_serial = 0;

    // Each file in a folder of its own, so whatever a save leaves beside it shows.
    QString newFolder()
    {
        const QString folder = m_dir.filePath(QStringLiteral("case%1").arg(++m_serial));
        QDir().mkpath(folder);
        return folder;
    }

    // Returns an empty path when the copy fails, which includes a target that already exists,
    // since QFile::copy does not overwrite.
    QString copyOf(const QString& body, const QString& folder, const QString& name)
    {
        const QString path = folder + QLatin1Char('/') + name;
        return QFile::copy(body, path) ? path : QString();
    }

    // Copies the mp3 body and puts the hand-built tag in front of its audio. An empty result means
    // that the copy, the script or the check of the order failed.
    QString playerTagged(const QString& folder, bool withComment)
    {
        const QString path = copyOf(m_mp3, folder, QStringLiteral("Künstlerin - Nachtfahrt.mp3"));
        if (!runPython(kPlayerTagged, {path, withComment ? QStringLiteral("with comment") : QStringLiteral("without")}))
            return {};
        // The fault to show: the numbers come first in the file.
        const QByteArray bytes = readAll(path);
        // A plain byte search works because the script stores the comment frames in Latin-1; the
        // UTF-16 title could not be found this way. If the real comment came first, a window that
        // just takes the first COMM frame would pass, so such a file is refused.
        if (withComment && bytes.indexOf("iTunNORM") > bytes.indexOf("Der echte Kommentar"))
            return {};
        return path;
    }

    QString oggWithSeveralValues(const QString& folder, const QString& name)
    {
        // Tagged under a short name: the tool's own temporary name must fit beside it.
        const QString tagged = copyOf(m_ogg, folder, QStringLiteral("short.ogg"));
        const QString path = folder + QLatin1Char('/') + name;
        // ARTIST and GENRE occur twice to show whether a save keeps several values. The
        // DESCRIPTION holds a backslash and an n here, which the tool turns into a line break, so
        // a two-line value has to survive the edits too.
        const bool ok = setOggComments(
            tagged, {QStringLiteral("TITLE=Nachtfahrt"), QStringLiteral("ARTIST=Erster"), QStringLiteral("ARTIST=Zweiter"),
                   QStringLiteral("GENRE=Rock"), QStringLiteral("GENRE=Jazz"), QStringLiteral("ALBUM=Album"),
                   QStringLiteral("TRACKNUMBER=3"), QStringLiteral("DESCRIPTION=zwei\\nZeilen")});
        // The final name is given only after tagging. An empty path reports a failure of either
        // step.
        return ok && QFile::rename(tagged, path) ? path : QString();
    }

    // One row: a file another program tagged, what the window shows of it, the one field the
    // user edits and the reader's keys that change (key -> values after the save).
    struct EditRow {
        const char* name;
        // Called when the case runs, not when the table is built, so listing the rows creates no
        // files.
        std::function<QString(const QString& folder)> make;
        // Only the controls named here are compared; a row may leave out the others.
        QMap<QString, QString> shown; // control -> text
        QString field;
        QString typed;
        // Each entry replaces the complete value list of its key, and keys not named must read
        // back unchanged. A row can express a changed or a new key, but not a removed one.
        Dump changed;
    };

    // Called once for the row names and again in each run, which costs little because the files
    // are made later. The lambdas hold this object's pointer, so the rows must not outlive it.
    std::vector<EditRow> editRows()
    {
        const auto player = [this](const QString& f) { return playerTagged(f, true); };
        const auto playerWithoutComment = [this](const QString& f) { return playerTagged(f, false); };
        const auto oggSeveral = [this](const QString& f) {
            return oggWithSeveralValues(f, QStringLiteral("Erster - Nachtfahrt.ogg"));
        };
        // These are the tag's values, different from the "List Artist" and "List Title" that
        // open() puts into the list. The comparison therefore also shows that the window reads the
        // file.
        const QMap<QString, QString> playerShown{{QStringLiteral("txtTitle"), QStringLiteral("Nachtfahrt")},
                                                 {QStringLiteral("txtInterpret"), QStringLiteral("Künstlerin")},
                                                 {QStringLiteral("txtGenre"), QStringLiteral("Jazz")},
                                                 {QStringLiteral("txtComment"), QStringLiteral("Der echte Kommentar")}};
        // Several values of one name appear in one line, joined by " / ". Typing "Erster /
        // Dritter" is expected to come back as two ARTIST comments, not as one with a slash.
        const QMap<QString, QString> oggShown{{QStringLiteral("txtTitle"), QStringLiteral("Nachtfahrt")},
                                              {QStringLiteral("txtInterpret"), QStringLiteral("Erster / Zweiter")},
                                              {QStringLiteral("txtGenre"), QStringLiteral("Rock / Jazz")},
                                              {QStringLiteral("txtAlbum"), QStringLiteral("Album")}};
        // mutagen's key for a comment is COMM, description and language joined by colons.
        // COMM::eng is thus the English comment with an empty description, while the player's
        // numbers sit under keys such as COMM:iTunNORM:eng. An existing comment keeps its
        // language; the row without one expects the new comment under deu.
        return {
            {"player comments: the real comment edited", player, playerShown, QStringLiteral("txtComment"),
             QStringLiteral("Neuer Kommentar"), {{QStringLiteral("COMM::eng"), {QStringLiteral("Neuer Kommentar")}}}},
            {"player comments: the title edited", player, playerShown, QStringLiteral("txtTitle"),
             QStringLiteral("Tagfahrt"), {{QStringLiteral("TIT2"), {QStringLiteral("Tagfahrt")}}}},
            {"player comments only: a new comment in German", playerWithoutComment,
             {{QStringLiteral("txtComment"), QString()}}, QStringLiteral("txtComment"), QStringLiteral("Hallo"),
             {{QStringLiteral("COMM::deu"), {QStringLiteral("Hallo")}}}},
            {"ogg with two artists and genres: the title edited", oggSeveral, oggShown, QStringLiteral("txtTitle"),
             QStringLiteral("Tagfahrt"), {{QStringLiteral("TITLE"), {QStringLiteral("Tagfahrt")}}}},
            {"ogg with two artists: one of them edited", oggSeveral, oggShown, QStringLiteral("txtInterpret"),
             QStringLiteral("Erster / Dritter"),
             {{QStringLiteral("ARTIST"), {QStringLiteral("Erster"), QStringLiteral("Dritter")}}}},
            {"ogg with two genres: replaced by one", oggSeveral, oggShown, QStringLiteral("txtGenre"),
             QStringLiteral("Blues"), {{QStringLiteral("GENRE"), {QStringLiteral("Blues")}}}},
            {"ogg with a name of 255 bytes", [this](const QString& f) {
                 // 251 letters of one byte each and the four of ".ogg" make 255 bytes, the longest
                 // file name that common Linux file systems take. A save that builds its temporary
                 // name by adding to this one would fail.
                 return oggWithSeveralValues(f, QString(251, QLatin1Char('n')) + QStringLiteral(".ogg"));
             },
             {{QStringLiteral("txtTitle"), QStringLiteral("Nachtfahrt")}}, QStringLiteral("txtTitle"),
             QStringLiteral("Ä langer Name"), {{QStringLiteral("TITLE"), {QStringLiteral("Ä langer Name")}}}},
        };
    }

    // Stores the file in the database first, because the list row needs the id, then shows the
    // window for it. initTestCase must have opened the database before.
    frmDetails* open(const QString& path, int genre = 255)
    {
        const qint64 id = storeFile(path, QStringLiteral("List Artist"), QStringLiteral("List Title"),
                                    QStringLiteral("Stored Album"), genre);
        m_host.rows.push_back({path, id, QStringLiteral("List Artist"), QStringLiteral("List Title")});
        // The current row counts from 1: after the first push_back it is 1. Rows of earlier cases
        // stay in the list, so the size always points to the one just added.
        m_host.current = int(m_host.rows.size());
        frmDetails* w = m_host.details.show(m_host);
        // A window that does not become active gives only a warning, and the case goes on.
        if (w && !QTest::qWaitForWindowActive(w))
            qWarning("the details window did not become active");
        return w;
    }

    // Bearbeiten, a click into the field, the new text typed.
    static void editField(frmDetails* w, const QString& field, const QString& text)
    {
        // The click on cmdEdit comes first, as a user would do it, and the field is clicked only
        // after that.
        QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
        QWidget* target = testsupport::control<QWidget>(*w, field);
        // A QPlainTextEdit is a scroll area whose viewport receives the mouse, so the click has to
        // go there. The focus still ends up on the edit itself, which the comparison below
        // expects.
        if (auto* comment = qobject_cast<QPlainTextEdit*>(target))
            QTest::mouseClick(comment->viewport(), Qt::LeftButton);
        else
            QTest::mouseClick(target, Qt::LeftButton);
        // Makes sure the click took effect before keys are sent, since typeIntoFocus writes into
        // whatever holds the focus.
        QCOMPARE(w->focusWidget(), target);
        typeIntoFocus(w, text);
    }

    // The field must name a QLineEdit or a QPlainTextEdit; other kinds of control are not handled.
    static QString shownText(frmDetails* w, const QString& field)
    {
        QObject* control = testsupport::control<QWidget>(*w, field);
        if (auto* line = qobject_cast<QLineEdit*>(control))
            return line->text();
        return qobject_cast<QPlainTextEdit*>(control)->toPlainText();
    }

private Q_SLOTS:
    // Runs once before the cases. The outside programs are tried here, so a missing one stops the
    // run at the start instead of failing case by case.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCOMPARE(testsupport::run(kPython, {QStringLiteral("-c"), QStringLiteral("import mutagen")}), 0);
        testsupport::openFreshDatabase(m_dir.filePath(QStringLiteral("edits.mdb")));
        const QString wav = m_dir.filePath(QStringLiteral("body.wav"));
        m_mp3 = m_dir.filePath(QStringLiteral("body.mp3"));
        m_ogg = m_dir.filePath(QStringLiteral("body.ogg"));
        // One second of a 440 Hz sine in 16-bit stereo at 44100 Hz; both encoders below work from
        // this WAV file.
        QCOMPARE(testsupport::run(QStringLiteral("sox"),
                                  {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                   QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                   QStringLiteral("16"), wav, QStringLiteral("synth"), QStringLiteral("1"),
                                   QStringLiteral("sine"), QStringLiteral("440")}),
                 0);
        QCOMPARE(testsupport::run(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, m_mp3}), 0);
        QCOMPARE(testsupport::run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), wav, QStringLiteral("-o"), m_ogg}), 0);
        m_host.owner.resize(800, 600);
        m_host.owner.show();
    }

    void cleanupTestCase() { closeDb(); }

    // Runs after each row, also after a failed one, so a window left open does not reach the next
    // case.
    void cleanup()
    {
        if (frmDetails* w = m_host.details.open()) {
            w->close();
            // Carries out pending deleteLater calls at once. No event loop runs at this point, so
            // a closed window could otherwise still exist when the next case starts.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void oneFieldEditedChangesOnlyIt_data()
    {
        // The table hands over just an index, which spares registering EditRow as a meta type. It
        // fits because editRows() builds the same order on each call.
        QTest::addColumn<int>("row");
        const std::vector<EditRow> rows = editRows();
        for (int i = 0; i < int(rows.size()); ++i)
            QTest::newRow(rows[std::size_t(i)].name) << i;
    }
    void oneFieldEditedChangesOnlyIt()
    {
        QFETCH(int, row);
        const EditRow edit = editRows()[std::size_t(row)];
        const QString folder = newFolder();
        const QString path = edit.make(folder);
        QVERIFY2(!path.isEmpty(), "the fixture could not be made");
        const QString name = QFileInfo(path).fileName();
        // Read before the window opens, so a change made by merely opening the file would show up
        // as well.
        const Dump before = dumpOf(path);

        testsupport::DialogScript dialogs;
        frmDetails* w = open(path);
        for (auto it = edit.shown.begin(); it != edit.shown.end(); ++it)
            QCOMPARE(shownText(w, it.key()), it.value());

        editField(w, edit.field, edit.typed);
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        // A successful save asks and reports nothing.
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        // The mode is 1 after a save that went through; the refused saves in the cases below leave
        // it at 2.
        QCOMPARE(w->editMode(), 1);

        // For the ogg title row, TITLE is set to Tagfahrt in this copy while both ARTIST values,
        // the genres and the two-line DESCRIPTION stay as first read. The equality below then
        // proves the edit and the untouched rest in one step.
        Dump expected = before;
        for (auto it = edit.changed.begin(); it != edit.changed.end(); ++it)
            expected[it.key()] = it.value();
        const Dump after = dumpOf(path);
        QVERIFY2(after == expected, qPrintable(QStringLiteral("read back:\n%1\nexpected:\n%2")
                                                   .arg(dumpText(after), dumpText(expected))));
        // The folder must hold the edited file alone, with no temporary or backup file beside it.
        QCOMPARE(namesIn(folder), QStringList{name});
    }

    // Another program changed the file after the window loaded it: the save says so, writes
    // nothing, and offers the file's new state instead.
    void fileChangedMeanwhileIsNotReverted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("mp3 retitled by mutagen") << QStringLiteral("mp3");
        QTest::newRow("ogg retitled by vorbiscomment") << QStringLiteral("ogg");
    }
    void fileChangedMeanwhileIsNotReverted()
    {
        QFETCH(QString, kind);
        const QString folder = newFolder();
        const bool ogg = kind == QLatin1String("ogg");
        const QString path = ogg ? oggWithSeveralValues(folder, QStringLiteral("x.ogg")) : playerTagged(folder, true);
        QVERIFY(!path.isEmpty());
        frmDetails* w = open(path);
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Nachtfahrt"));
        // The edit is typed but not saved, so the window holds both the old title and unsaved text
        // when the file changes underneath it.
        editField(w, QStringLiteral("txtComment"), QStringLiteral("Meine Notiz"));

        if (ogg) {
            // Writing comments replaces the whole list, so the present ones are read and passed
            // back with only the title exchanged. Reading and writing both use the escaped form,
            // which brings the line break in DESCRIPTION through unharmed.
            Dump comments = oggDump(path);
            QStringList lines{QStringLiteral("TITLE=Von woanders")};
            for (auto it = comments.begin(); it != comments.end(); ++it)
                if (it.key() != QLatin1String("TITLE"))
                    for (const QString& value : it.value())
                        lines << it.key() + QLatin1Char('=') + value;
            QVERIFY(setOggComments(path, lines));
        } else {
            QVERIFY(runPython(kMp3Retitle, {path, QStringLiteral("Von woanders")}));
        }
        // Taken after the other program's change; the comparisons below measure against this
        // state, not the one the window loaded.
        const QByteArray changed = readAll(path);

        testsupport::DialogScript dialogs;
        // The answer has to be queued before the click, because the question comes up while the
        // click is still being handled.
        dialogs->messageAnswers.push_back(platform::MsgResult::No);
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const platform::MessageRequest& asked = dialogs->last(QStringLiteral("message"))->message;
        QVERIFY(asked.text.startsWith(GetResString(TextId::DetailsChangedOnDisk)));
        QVERIFY(asked.text.contains(QFileInfo(path).fileName()));
        QCOMPARE(asked.buttons, platform::MsgButtons::YesNo);
        // After No the file is byte for byte the other program's version, and the user is still
        // editing with the typed comment in place.
        QCOMPARE(readAll(path), changed);
        QCOMPARE(w->editMode(), 2);
        QCOMPARE(w->txtComment->toPlainText(), QStringLiteral("Meine Notiz"));

        // Reloading shows the other program's title; a save after that keeps it.
        dialogs->messageAnswers.push_back(platform::MsgResult::Yes);
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        // Yes loads the file again and writes nothing either. The window leaves edit mode.
        QCOMPARE(readAll(path), changed);
        QCOMPARE(w->editMode(), 1);
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Von woanders"));
        // Reloading dropped the unsaved text, so the comment is typed once more.
        editField(w, QStringLiteral("txtComment"), QStringLiteral("Meine Notiz"));
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        // The count runs over the whole case: one question answered No and one answered Yes. The
        // last save adds none, since the window now knows the file's present state.
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 2);
        const Dump after = dumpOf(path);
        QCOMPARE(after.value(ogg ? QStringLiteral("TITLE") : QStringLiteral("TIT2")),
                 QStringList{QStringLiteral("Von woanders")});
        // The ogg had no COMMENT before, so the field creates that name; in the mp3 it replaces
        // the text of the existing English comment.
        QCOMPARE(after.value(ogg ? QStringLiteral("COMMENT") : QStringLiteral("COMM::eng")),
                 QStringList{QStringLiteral("Meine Notiz")});
    }

    // ID3v1 and back to ID3v2 gives the genre text back; an ogg has no such choice.
    void tagKindChoiceKeepsTheGenre()
    {
        const QString path = playerTagged(newFolder(), true);
        QVERIFY(!path.isEmpty());
        // 8 is Jazz in the ID3v1 genre list, so the database entry and the tag's text agree at the
        // start.
        frmDetails* w = open(path, 8);
        QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
        // Switching to ID3v1 replaces the free genre text by the choice list. The switch back must
        // fill the text field from it without losing the genre.
        QTest::mouseClick(w->optID3V1, Qt::LeftButton);
        QVERIFY(w->cboGenre->isVisible());
        QCOMPARE(w->cboGenre->currentText(), QStringLiteral("Jazz")); // the list starts at the tag's genre
        QTest::mouseClick(w->optID3V2, Qt::LeftButton);
        QCOMPARE(w->txtGenre->text(), QStringLiteral("Jazz"));
        // Only the comment is edited, so a changed genre in the file or the database could come
        // only from switching the tag kind.
        QTest::mouseClick(w->txtComment->viewport(), Qt::LeftButton);
        typeIntoFocus(w, QStringLiteral("nur der Kommentar"));
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        const Dump after = mp3Dump(path);
        QCOMPARE(after.value(QStringLiteral("TCON")), QStringList{QStringLiteral("Jazz")});
        QCOMPARE(after.value(QStringLiteral("COMM::eng")), QStringList{QStringLiteral("nur der Kommentar")});
        QCOMPARE(storedTags(w->fileId()).genre, 8); // not emptied by the detour
        // The second half opens another window on the same host, and cleanup() does not run until
        // the whole case is over. So the first one is closed and deleted here.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // For an ogg both tag kinds stay disabled even in edit mode, and the genre list stays
        // hidden.
        w = open(oggWithSeveralValues(newFolder(), QStringLiteral("y.ogg")));
        QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
        QVERIFY(!w->optID3V1->isEnabled());
        QVERIFY(!w->optID3V2->isEnabled());
        QVERIFY(!w->cboGenre->isVisible());
    }

    // The comment tool's failure in the program's words with the file's name; the tool's
    // own text only as detail, the file as it was and nothing left beside it.
    void oggToolFailureIsToldInTheUsersWords()
    {
        const QString folder = newFolder();
        // 124 characters with the ending, so at 60 per line the name needs at least three lines in
        // the message.
        const QString path = oggWithSeveralValues(folder, QString(120, QLatin1Char('w')) + QStringLiteral(".ogg"));
        QVERIFY(!path.isEmpty());
        // Kept outside the case's folder, so that it does not turn up in the final list of names
        // there.
        const QString fake = m_dir.filePath(QStringLiteral("vorbiscomment-full-disk"));
        // Calls with -l are handed to the real tool, so reading the comments still works. Other
        // calls write the error text to standard error and end with exit code 1, which makes just
        // the writing fail.
        QVERIFY(writeAll(fake, "#!/bin/sh\ncase \"$1\" in -l) exec vorbiscomment \"$@\";; esac\n"
                               "echo 'Output stream may be corrupted or truncated' >&2\nexit 1\n"));
        QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray bytes = readAll(path);
        frmDetails* w = open(path);
        editField(w, QStringLiteral("txtTitle"), QStringLiteral("Nie"));
        // Set after the window has loaded the file, directly before the save that is meant to
        // fail.
        w->setCommentProgram(fake);
        testsupport::DialogScript dialogs;
        QTest::mouseClick(w->cmdSave, Qt::LeftButton);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        const platform::MessageRequest& said = dialogs->last(QStringLiteral("message"))->message;
        QVERIFY(said.text.startsWith(GetResString(TextId::DetailsOggNotWritten)));
        QVERIFY(!said.text.contains(QLatin1String("Output stream")));
        QVERIFY(said.detail.contains(QLatin1String("Output stream may be corrupted or truncated")));
        // The name is there whole, in lines short enough for the box.
        QCOMPARE(said.text.section(QLatin1Char('\n'), 1).remove(QLatin1Char('\n')), QFileInfo(path).fileName());
        // mid(1) skips the message's own first line and checks just the pieces of the name.
        for (const QString& line : said.text.split(QLatin1Char('\n')).mid(1))
            QVERIFY(line.size() <= 60);
        // The failed save keeps the window in edit mode, so the user's text is not lost and can be
        // saved again.
        QCOMPARE(w->editMode(), 2);
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(namesIn(folder), QStringList{QFileInfo(path).fileName()});
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
VELLOMAR_TEST_MAIN(TagEditsTest)
#include "tst_tagedits.moc"

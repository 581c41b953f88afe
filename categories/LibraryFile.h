#pragma once
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

class QIODevice;

// The category library file (.vlb): "#Categories", one category name a line, "#Files", then
// one line "Position,Parent,Filename,Path" per entry. Written as UTF-8 with CR LF; read as
// UTF-8 or, where a line is no valid UTF-8, Windows-1252, with CR, LF or CR LF line ends.
// Nothing in the format is quoted, so a line break inside a name or path is written as its
// control picture (U+240D, U+240A) and read back as the break, and a category name that would
// read as a section line ("#Files") is written with a leading backslash that the reader takes
// off again; names of older files, written without it, read as before.
namespace LibraryFile {

// The most categories a file may hold, as many as the tree counts.
inline constexpr int MaxCategories = 32767;

// Builds a file line by line.
class Writer {
public:
    Writer();
    void category(const QString& name);
    // The "#Files" line; once, after the last category.
    void beginEntries();
    void entry(qint64 position, const QString& parent, const QString& fileName, const QString& path);
    const QByteArray& bytes() const { return m_bytes; }

private:
    void line(const QString& text);
    QByteArray m_bytes;
};

struct Entry {
    QString position; // as written; a whole number in a well-formed file
    QString parent;
    QString fileName;
    QString path;
};

struct Contents {
    enum class Verdict {
        Read,              // a library file
        NotALibraryFile,   // no section line, or far more unreadable lines than readable ones
        TooManyCategories, // more than MaxCategories
    };
    Verdict verdict = Verdict::Read; // anything but Read: nothing of the file is to be imported
    QStringList categories;       // in file order, duplicates and blanks kept
    std::vector<Entry> entries;   // in file order
    int unreadableLines = 0;      // lines with control characters, entry lines with fewer than three commas
};

// Reads a file line by line. Lines before the first section line are ignored; empty lines too.
// Reading stops as soon as the file shows it is no library file, so a large file of anything
// else costs no more memory than a few lines.
Contents parse(QIODevice& in);
Contents parse(const QByteArray& bytes);

// Splits entry lines. `Position` ends at the first comma. `Parent` is the longest of
// `categoryNames` (letter case ignored) that the rest begins with, followed by a comma, else
// the text up to the second comma. Of the rest, `Path` is an absolute path whose last
// component equals the `Filename` before it; where no comma gives such a pair, the last comma
// splits them. False for a line with too few commas. The names are folded once for all lines.
class EntrySplitter {
public:
    explicit EntrySplitter(const QStringList& categoryNames);
    bool split(const QString& line, Entry& out) const;

private:
    QSet<QString> m_folded;
    qsizetype m_longest = 0;
};

} // namespace LibraryFile

#include "categories/LibraryFile.h"
#include "core/TextLines.h"

#include <QBuffer>
#include <algorithm>

namespace LibraryFile {

namespace {

const QString kCategories = QStringLiteral("#categories");
const QString kFiles = QStringLiteral("#files");
constexpr char16_t kCrPicture = 0x240D;
constexpr char16_t kLfPicture = 0x240A;

QString escapeBreaks(const QString& text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString out = text;
    out.replace(QLatin1Char('\r'), QChar(kCrPicture));
    out.replace(QLatin1Char('\n'), QChar(kLfPicture));
    return out;
}

QString unescapeBreaks(QString text)
{
    text.replace(QChar(kCrPicture), QLatin1Char('\r'));
    text.replace(QChar(kLfPicture), QLatin1Char('\n'));
    return text;
}

// A line that reads as a section line; blanks around it and letter case do not count.
bool isSectionLine(QStringView line)
{
    const QStringView bare = line.trimmed();
    return bare.startsWith(QLatin1Char('#'))
        && (bare.compare(kCategories, Qt::CaseInsensitive) == 0 || bare.compare(kFiles, Qt::CaseInsensitive) == 0);
}

// A name that reads as a section line, with any number of backslashes before it: written
// with one backslash more, so the reader can take exactly one off.
bool needsHeaderEscape(QStringView name)
{
    while (name.startsWith(QLatin1Char('\\')))
        name = name.mid(1);
    return isSectionLine(name);
}

QString escapeHeader(const QString& name)
{
    return needsHeaderEscape(name) ? QStringLiteral("\\") + name : name;
}

QString unescapeHeader(const QString& line)
{
    return line.startsWith(QLatin1Char('\\')) && needsHeaderEscape(QStringView(line).mid(1)) ? line.mid(1) : line;
}

// Control characters (a tab aside) stand in no name or path the program writes; a line
// holding them is binary data, not a line of a library file.
bool holdsControlCharacters(QStringView line)
{
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0))
            return true;
    }
    return false;
}

bool isAbsolute(QStringView path)
{
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("\\\\")))
        return true;
    // A file written on Windows: "C:\..."
    return path.size() >= 3 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':')
        && (path.at(2) == QLatin1Char('\\') || path.at(2) == QLatin1Char('/'));
}

// Filename and Path from "Filename,Path": the first comma after which an absolute path ends
// in that very file name; else the last comma.
bool splitNameAndPath(const QString& rest, Entry& out)
{
    qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    for (qsizetype c = comma; c >= 0; c = rest.indexOf(QLatin1Char(','), c + 1)) {
        const qsizetype nameLength = c;
        const qsizetype pathLength = rest.size() - c - 1;
        if (nameLength == 0 || pathLength <= nameLength)
            continue;
        const QStringView path = QStringView(rest).mid(c + 1);
        const QChar separator = path.at(pathLength - nameLength - 1);
        if ((separator == QLatin1Char('/') || separator == QLatin1Char('\\'))
            && path.endsWith(QStringView(rest).left(nameLength)) && isAbsolute(path)) {
            out.fileName = rest.left(nameLength);
            out.path = rest.mid(c + 1);
            return true;
        }
    }
    const qsizetype last = rest.lastIndexOf(QLatin1Char(','));
    out.fileName = rest.left(last);
    out.path = rest.mid(last + 1);
    return true;
}

} // namespace

Writer::Writer()
{
    line(QStringLiteral("#Categories"));
}

void Writer::line(const QString& text)
{
    m_bytes += text.toUtf8();
    m_bytes += "\r\n";
}

void Writer::category(const QString& name)
{
    line(escapeHeader(escapeBreaks(name)));
}

void Writer::beginEntries()
{
    line(QStringLiteral("#Files"));
}

void Writer::entry(qint64 position, const QString& parent, const QString& fileName, const QString& path)
{
    m_bytes += QByteArray::number(position);
    m_bytes += ',';
    m_bytes += escapeBreaks(parent).toUtf8();
    m_bytes += ',';
    m_bytes += escapeBreaks(fileName).toUtf8();
    m_bytes += ',';
    m_bytes += escapeBreaks(path).toUtf8();
    m_bytes += "\r\n";
}

EntrySplitter::EntrySplitter(const QStringList& categoryNames)
{
    m_folded.reserve(categoryNames.size());
    for (const QString& name : categoryNames) {
        m_folded.insert(name.toCaseFolded());
        m_longest = std::max(m_longest, name.size());
    }
}

bool EntrySplitter::split(const QString& line, Entry& out) const
{
    const qsizetype c1 = line.indexOf(QLatin1Char(','));
    if (c1 < 0)
        return false;
    const QString rest = line.mid(c1 + 1);
    out.position = line.left(c1);

    // Every comma of the rest could end the category's name; the longest known name that
    // leaves a fitting file name and path wins, else the longest known name.
    std::vector<qsizetype> nameEnds;
    // Folding may lengthen a name ("ß" becomes "ss"), hence the room above the longest name.
    const qsizetype longest = 2 * m_longest + 2;
    for (qsizetype c = rest.lastIndexOf(QLatin1Char(','), std::min(longest, rest.size() - 1)); c >= 0;
         c = c > 0 ? rest.lastIndexOf(QLatin1Char(','), c - 1) : -1) {
        if (m_folded.contains(QStringView(rest).left(c).toString().toCaseFolded()))
            nameEnds.push_back(c);
    }
    bool found = false;
    for (qsizetype c : nameEnds) {
        Entry e;
        if (splitNameAndPath(rest.mid(c + 1), e) && !e.path.isEmpty() && isAbsolute(e.path)
            && (e.path.endsWith(QLatin1Char('/') + e.fileName) || e.path.endsWith(QLatin1Char('\\') + e.fileName))) {
            out.parent = rest.left(c);
            out.fileName = e.fileName;
            out.path = e.path;
            found = true;
            break;
        }
    }
    if (!found) {
        const qsizetype c2 = nameEnds.empty() ? rest.indexOf(QLatin1Char(',')) : nameEnds.front();
        if (c2 < 0)
            return false;
        out.parent = rest.left(c2);
        if (!splitNameAndPath(rest.mid(c2 + 1), out))
            return false;
    }
    out.position = unescapeBreaks(out.position);
    out.parent = unescapeBreaks(out.parent);
    out.fileName = unescapeBreaks(out.fileName);
    out.path = unescapeBreaks(out.path);
    return true;
}

Contents parse(QIODevice& in)
{
    // No line of ours is longer: a name or file name and a path of the file system.
    constexpr qsizetype kMaxLineBytes = 64 * 1024;
    // Below this many unreadable lines a file is read, whatever else it holds.
    constexpr int kUnreadableFloor = 100;
    enum class Section { None, Categories, Files };
    using Verdict = Contents::Verdict;
    Contents contents;
    Section section = Section::None;
    bool sawSection = false;
    QStringList entryLines;
    qint64 readable = 0;
    qint64 unreadable = 0; // as unreadableLines, with the lines before the first section
    TextLineReader reader(in, kMaxLineBytes);
    QString line;
    bool tooLong = false;
    while (reader.next(line, &tooLong)) {
        if (!tooLong && isSectionLine(line)) {
            section = QStringView(line).trimmed().compare(kCategories, Qt::CaseInsensitive) == 0 ? Section::Categories
                                                                                                : Section::Files;
            sawSection = true;
            continue;
        }
        if (!tooLong && line.isEmpty())
            continue;
        const bool broken = tooLong || holdsControlCharacters(line)
            || (section == Section::Files && line.count(QLatin1Char(',')) < 3);
        if (broken) {
            ++unreadable;
            if (section != Section::None)
                ++contents.unreadableLines;
            if (unreadable > kUnreadableFloor && unreadable > readable) {
                contents.verdict = Verdict::NotALibraryFile;
                break;
            }
            continue;
        }
        if (section == Section::None)
            continue;
        ++readable;
        if (section == Section::Categories) {
            if (contents.categories.size() >= MaxCategories) {
                contents.verdict = Verdict::TooManyCategories;
                break;
            }
            contents.categories << unescapeBreaks(unescapeHeader(line));
        } else {
            entryLines << line;
        }
    }
    if (!sawSection && contents.verdict == Verdict::Read)
        contents.verdict = Verdict::NotALibraryFile;
    if (contents.verdict != Verdict::Read) {
        contents.categories.clear();
        return contents;
    }
    // The names are known before any entry is split, wherever the sections stand.
    QStringList escapedNames;
    escapedNames.reserve(contents.categories.size());
    for (const QString& name : contents.categories)
        escapedNames << escapeBreaks(name);
    const EntrySplitter splitter(escapedNames);
    contents.entries.reserve(std::size_t(entryLines.size()));
    for (const QString& entryLine : entryLines) {
        Entry e;
        if (splitter.split(entryLine, e))
            contents.entries.push_back(std::move(e));
        else
            ++contents.unreadableLines;
    }
    return contents;
}

Contents parse(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return parse(buffer);
}

} // namespace LibraryFile

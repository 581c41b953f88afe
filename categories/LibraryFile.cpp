#include "categories/LibraryFile.h"
#include "core/Codepage.h"

#include <QStringDecoder>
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

// Lines at CR, LF or CR LF. A file that is valid UTF-8 as a whole is read as UTF-8; otherwise
// each line on its own, so one line saved by an old editor in Windows-1252 does not spoil the rest.
QStringList splitLines(const QByteArray& bytes)
{
    QStringList lines;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString whole = utf8.decode(bytes);
    const bool valid = !utf8.hasError();
    auto addLine = [&](qsizetype from, qsizetype to) {
        if (valid)
            lines << whole.mid(from, to - from);
        else
            lines << decodeUtf8OrWindows1252(bytes.mid(from, to - from));
    };
    const qsizetype n = valid ? whole.size() : bytes.size();
    auto at = [&](qsizetype i) { return valid ? whole.at(i).unicode() : char16_t(uchar(bytes.at(i))); };
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        addLine(start, i);
        if (c == u'\r' && i + 1 < n && at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        addLine(start, n);
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1); // a byte-order mark written by an editor
    return lines;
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
    line(escapeBreaks(name));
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

bool splitEntry(const QString& line, const QStringList& categoryNames, Entry& out)
{
    return EntrySplitter(categoryNames).split(line, out);
}

Contents parse(const QByteArray& bytes)
{
    enum class Section { None, Categories, Files };
    Contents contents;
    Section section = Section::None;
    QStringList entryLines;
    for (const QString& line : splitLines(bytes)) {
        const QStringView bare = QStringView(line).trimmed();
        if (bare.startsWith(QLatin1Char('#'))) {
            if (bare.compare(kCategories, Qt::CaseInsensitive) == 0) {
                section = Section::Categories;
                continue;
            }
            if (bare.compare(kFiles, Qt::CaseInsensitive) == 0) {
                section = Section::Files;
                continue;
            }
        }
        if (line.isEmpty() || section == Section::None)
            continue;
        if (section == Section::Categories)
            contents.categories << unescapeBreaks(line);
        else
            entryLines << line;
    }
    // The names are known before any entry is split, wherever the sections stand.
    QStringList escapedNames;
    escapedNames.reserve(contents.categories.size());
    for (const QString& name : contents.categories)
        escapedNames << escapeBreaks(name);
    const EntrySplitter splitter(escapedNames);
    contents.entries.reserve(std::size_t(entryLines.size()));
    for (const QString& line : entryLines) {
        Entry e;
        if (splitter.split(line, e))
            contents.entries.push_back(std::move(e));
        else
            ++contents.unreadableLines;
    }
    return contents;
}

} // namespace LibraryFile

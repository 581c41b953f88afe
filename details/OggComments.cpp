/*
 * Reads and changes the comments of Ogg files by running command-line tools and parsing the text
 * they print. For a change, the present comments are listed, merged with the edited fields and
 * passed to the tool in a temporary file; the tool writes a second file, which takes the
 * original's place only after it succeeded. Values stay escaped from listing to writing and are
 * unescaped only where fieldValue prepares them for the caller. The technical facts take a
 * separate path through another tool's listing and report no reason when that fails.
 */
#include "details/OggComments.h"
#include "core/MainModule.h"
#include "details/DetailsFacts.h"
#include "platform/ProcessRunner.h"
#include "platform/SafeFile.h"
#include "scanner/OggListing.h"
#include "scanner/OggPass.h"

#include <QFile>
#include <QTemporaryFile>

#include <cmath>

namespace oggcomments {

namespace {
// The limit holds for each run of a tool. writeComments runs two in a row, so it can take up to
// two minutes before it gives up.
constexpr int kToolTimeoutMs = 60000;

// The order is shared with `values` and `fields.changed` in mergedComments, which are read by the
// same index. A name added or moved here needs the same change there and in the loop's count of 6.
const char* const kEditedNames[] = {"TITLE", "ARTIST", "GENRE", "ALBUM", "DATE", "COMMENT"};

platform::ProcessResult runTool(const QString& program, const QStringList& arguments)
{
    platform::ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    // Keeps the output in UTF-8, as the fromUtf8 calls expect, and untranslated, because
    // parseInfoListing looks for English keywords.
    request.extraEnvironment = {QStringLiteral("LC_ALL=C.UTF-8")};
    request.timeoutMs = kToolTimeoutMs;
    return platform::runProcess(request);
}

// Asks in order of what is known: an exit code means something only for a program that started and
// ended by itself. The tool's own error text is preferred, and the code is named only when there
// is none.
QString toolFailure(const platform::ProcessResult& r, const QString& program)
{
    if (!r.started)
        return QStringLiteral("%1 could not be started").arg(program);
    if (r.timedOut)
        return QStringLiteral("%1 did not finish").arg(program);
    // Shown to the user: no terminal codes or control characters.
    const QString said = platform::readableToolText(r.standardError, 300);
    return said.isEmpty() ? QStringLiteral("%1 ended with code %2").arg(program).arg(r.exitCode) : said;
}
} // namespace

// The comment file holds one comment per line, so a line break inside a value has to become the
// two characters "\n". The backslash is doubled so that a typed "\n" comes back from unescapeValue
// as typed and not as a line break.
QString escapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case 0: out += QLatin1String("\\0"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescapeValue(const QString& escaped)
{
    QString out;
    out.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        // A backslash at the very end has no partner and is kept as it is; the check also keeps
        // the read of the next character within the string.
        if (c != QLatin1Char('\\') || i + 1 == escaped.size()) {
            out += c;
            continue;
        }
        const QChar next = escaped.at(++i);
        switch (next.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '0': out += QChar(0); break;
        case '\\': out += QLatin1Char('\\'); break;
        // An unknown pair such as "\x" is kept whole, backslash included.
        default: out += c, out += next;
        }
    }
    return out;
}

QList<Comment> parseListing(const QString& listing)
{
    QList<Comment> comments;
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Drops lines without "=" and lines with nothing before it. Only the first "=" divides:
        // "TITLE=a=b" gives the name "TITLE" and the value "a=b".
        if (eq <= 0)
            continue;
        comments.push_back({line.left(eq), line.mid(eq + 1)});
    }
    return comments;
}

bool isEditedField(const QString& name)
{
    for (const char* edited : kEditedNames)
        if (name.compare(QLatin1String(edited), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {
QList<Comment> commentsNamed(const QList<Comment>& comments, const QString& name)
{
    QList<Comment> named;
    for (const Comment& c : comments)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            named << c;
    return named;
}
} // namespace

// Tells a missing field from an empty one: no comment of that name gives nullopt, while "TITLE="
// gives an empty string. Several comments of one name are joined in listing order, the form
// mergedComments splits again.
std::optional<QString> fieldValue(const QList<Comment>& comments, const QString& name)
{
    const QList<Comment> named = commentsNamed(comments, name);
    if (named.isEmpty())
        return std::nullopt;
    QStringList values;
    for (const Comment& c : named)
        values << unescapeValue(c.escapedValue);
    return values.join(kValueSeparator);
}

// Builds the complete new list: the six edited names first, in table order and capitals, then the
// others in their listed order. An unchanged field passes its escaped text through untouched;
// escaping it again would double its backslashes.
QStringList mergedComments(const QList<Comment>& present, const EditedFields& fields)
{
    const QString values[] = {fields.title, fields.artist, fields.genre, fields.album, fields.date, fields.comment};
    QStringList lines;
    for (std::size_t i = 0; i < 6; ++i) {
        const QString name = QLatin1String(kEditedNames[i]);
        const QList<Comment> named = commentsNamed(present, name);
        if (!fields.changed[i]) {
            for (const Comment& c : named)
                lines << name + QLatin1Char('=') + c.escapedValue;
            continue;
        }
        // Several values stay several when the user edited them in the form they were shown.
        const QStringList parts = named.size() > 1 ? values[i].split(kValueSeparator) : QStringList{values[i]};
        // With at most one present comment the text is not split, so a separator typed by the user
        // stays part of the value. A field changed to empty text is written as "TITLE=" and not
        // left out.
        for (const QString& part : parts)
            lines << name + QLatin1Char('=') + escapeValue(part);
    }
    for (const Comment& c : present)
        if (!isEditedField(c.name))
            lines << c.line();
    return lines;
}

// Uses the same -R and -e as writeComments, so what is read here can go back in the same form. The
// "--" keeps a path that begins with "-" from being taken as an option.
std::optional<QList<Comment>> listComments(const QString& program, const QString& path, Failure* failure)
{
    const platform::ProcessResult r =
        runTool(program, {QStringLiteral("-l"), QStringLiteral("-R"), QStringLiteral("-e"), QStringLiteral("--"), path});
    if (!r.started || r.timedOut || r.exitCode != 0) {
        if (failure)
            failure->description = toolFailure(r, program);
        return std::nullopt;
    }
    return parseListing(QString::fromUtf8(r.standardOutput));
}

bool writeComments(const QString& program, const QString& path, const EditedFields& fields, Failure* failure)
{
    // The list written later is the whole set, so comments the user did not edit must be read
    // first. If that fails, nothing has been created yet.
    const std::optional<QList<Comment>> present = listComments(program, path, failure);
    if (!present)
        return false;

    // The comments go through a file of our own private folder, never a shared name.
    const QString folder = GetTempDir(true);
    if (folder.isEmpty()) {
        if (failure)
            failure->description = QStringLiteral("No private temporary folder");
        return false;
    }
    // The file is deleted when this object goes out of scope, so it has to live until the tool has
    // run.
    QTemporaryFile commentFile(folder + QStringLiteral(".comments-XXXXXX.txt"));
    if (!commentFile.open()) {
        if (failure)
            failure->description = commentFile.errorString();
        return false;
    }
    const QByteArray bytes = mergedComments(*present, fields).join(QLatin1Char('\n')).toUtf8() + '\n';
    // The tool opens the file by its name, so buffered bytes must be flushed before it starts; a
    // short write counts as a failure.
    if (commentFile.write(bytes) != bytes.size() || !commentFile.flush()) {
        if (failure)
            failure->description = commentFile.errorString();
        return false;
    }

    // The tool's own temporary name ("<name>.vctemp") does not fit beside a long file name.
    // A file reached by a link is the user's file: it gets the new comments, the link stays.
    platform::ReplacingFile output(path, platform::LinkAtTarget::ReplaceLinkedFile);
    QString error;
    if (!output.open(&error)) {
        if (failure)
            failure->description = error;
        return false;
    }
    // The tool reads `path` and writes to the temporary path, so the original keeps its content
    // until commit. Each failure returns before that.
    const platform::ProcessResult r =
        runTool(program, {QStringLiteral("-w"), QStringLiteral("-R"), QStringLiteral("-e"), QStringLiteral("-c"),
                          commentFile.fileName(), QStringLiteral("--"), path, output.temporaryPath()});
    if (!r.started || r.timedOut || r.exitCode != 0) {
        if (failure)
            failure->description = toolFailure(r, program);
        return false;
    }
    if (!output.commit(&error)) {
        if (failure)
            failure->description = error;
        return false;
    }
    return true;
}

// Goes through the listing line by line. A fact that is not found keeps its default, and where a
// keyword appears again the later line wins.
OggFacts parseInfoListing(const QString& listing)
{
    OggFacts facts;
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        static const QLatin1String kBitrate("Nominal bitrate:");
        static const QLatin1String kLength("Playback length:");
        static const QLatin1String kChannels("Channels:");
        // Only this keyword compares its letter case; the value is read where it is found.
        if (line.contains(kBitrate, Qt::CaseSensitive)) {
            // 17 is the keyword's 16 characters and the blank after it. "Nominal bitrate:
            // 192.000000 kb/s" leaves "192.000000 kb/s", which is then cut at the point to "192".
            const QString rest = line.mid(line.indexOf(kBitrate, 0, Qt::CaseInsensitive) + 17);
            QString value = rest;
            const qsizetype point = value.indexOf(QLatin1Char('.'));
            if (point >= 0)
                value = value.left(point);
            const qsizetype comma = value.indexOf(QLatin1Char(','));
            if (comma >= 0)
                value = value.left(comma);
            // Without a point or comma the text is not taken as a number, and the quality becomes
            // empty.
            facts.quality = point >= 0 || comma >= 0 ? value : QString();
        }
        if (const qsizetype i = line.indexOf(kLength, 0, Qt::CaseInsensitive); i >= 0) {
            const QString seconds = lengthFromListing(line.mid(i + 17));
            if (!seconds.isEmpty())
                facts.length = lengthText(seconds.toLongLong());
        }
        // Must match at the start of the line: "Nominal bitrate:" also contains "rate:" when
        // letter case is ignored.
        if (line.startsWith(QLatin1String("RATE:"), Qt::CaseInsensitive))
            facts.frequency = line.mid(6);
        // Channel counts other than 1 and 2 leave the mode as it was.
        if (const qsizetype i = line.indexOf(kChannels, 0, Qt::CaseInsensitive); i >= 0) {
            const QString value = line.mid(i + 10).trimmed();
            if (value == QLatin1String("1"))
                facts.mode = QStringLiteral("mono");
            else if (value == QLatin1String("2"))
                facts.mode = QStringLiteral("stereo");
        }
    }
    return facts;
}

OggFacts readOggFacts(const QString& path)
{
    const platform::ProcessResult r = runTool(oggInfoProgram(), {QStringLiteral("--"), path});
    // The exit code is not asked for, so a listing that ended with an error still gives the facts
    // it printed.
    if (!r.started || r.timedOut)
        return {};
    return parseInfoListing(QString::fromUtf8(r.standardOutput));
}

} // namespace oggcomments

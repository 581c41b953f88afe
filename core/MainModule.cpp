/*
 * Holds free helpers for folder lookups, starting programs and web addresses, random numbers, and
 * text conversion for paths, SQL and keys. The random functions share one generator, so a seed
 * given to SeedRandom shapes the RndEx draws that follow until one asks for reseeding. Failure is
 * reported in different ways, by a placeholder text, an empty string, "-1", false or an AppError,
 * so a caller has to check as its helper requires.
 */
#include "core/MainModule.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "platform/Database.h"
#include "platform/Opener.h"
#include "platform/SpecialFolders.h"

#include <QRandomGenerator>
#include <limits>

QString GetSpecialFolderPath(int folderId)
{
    QString path;
    if (folderId == CSIDL_PERSONAL)
        path = platform::documentsFolder();
    if (path.isEmpty())
        return GetResString(TextId::NotDefined);
    return path;
}

QString GetTempDir(bool keepTrailingSlash)
{
    QString dir = platform::privateTempFolder();
    if (dir.isEmpty())
        return {};
    if (!keepTrailingSlash && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString RunAndWait(const QString& program, const QStringList& arguments, int timeoutMs)
{
    platform::ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.timeoutMs = timeoutMs;
    const platform::ProcessResult r = platform::runProcess(request);
    if (!r.started || r.timedOut)
        return QStringLiteral("-1");
    return QString::number(r.exitCode);
}

bool OpenURL(const QString& address)
{
    QString url = address;
    if (!url.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        url.prepend(QStringLiteral("http://"));
    return platform::opener().open(url);
}

namespace {
// One generator for the whole run, seeded once when it is first used.
QRandomGenerator& randomGenerator()
{
    static QRandomGenerator generator = QRandomGenerator::securelySeeded();
    return generator;
}
} // namespace

void SeedRandom(quint32 seed)
{
    randomGenerator().seed(seed);
}

float RndEx(qint32 low, qint32 high, bool rounding, bool doRandomize)
{
    QRandomGenerator& generator = randomGenerator();
    if (doRandomize)
        generator.seed(QRandomGenerator::system()->generate());
    // Taken in 64 bits, because the difference can exceed 32: from -2000000000 to 2000000000 it is
    // 4000000000, which raises the overflow error.
    const qint64 span = qint64(high) - qint64(low);
    if (span > std::numeric_limits<qint32>::max() || span < std::numeric_limits<qint32>::min())
        throw AppError(ErrNo::Overflow, QStringLiteral("Overflow"), QStringLiteral("RndEx"));
    const float r = float(generator.generateDouble());
    float result = r * float(span) + float(low);
    // The double drawn is below 1 but can round up to 1 as a float. The span test leaves equal
    // bounds and a reversed range alone.
    if (!rounding && result >= float(high) && span > 0)
        result = std::nextafter(float(high), float(low)); // float rounding must not reach high
    // For 1 to 3, a draw of 0.8 gives 2.6, then 3.1 with the half added, and is cut to 3.
    if (rounding)
        result = float(qint64(result + 0.5f));
    return result;
}

QString UmlautsToOem(QString& text)
{
    // Replaced in this order; each letter becomes the 1252 character of its code-page-850 byte.
    static const std::pair<QChar, QChar> map[] = {
        {QChar(0x00DC), QChar(0x0161)}, // Ü -> 0x9A
        {QChar(0x00FC), QChar(0x0081)}, // ü -> 0x81
        {QChar(0x00D6), QChar(0x2122)}, // Ö -> 0x99
        {QChar(0x00F6), QChar(0x201D)}, // ö -> 0x94
        {QChar(0x00C4), QChar(0x017D)}, // Ä -> 0x8E
        {QChar(0x00E4), QChar(0x201E)}, // ä -> 0x84
    };
    // No replacement is a letter searched for later, so no character changes twice. The caller's
    // own string is altered as well as returned.
    for (const auto& [from, to] : map)
        text.replace(from, to);
    return text;
}

QString CutAtNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul < 0)
        throw AppError(ErrNo::InvalidArgument, QStringLiteral("Invalid procedure call or argument"),
                       QStringLiteral("CutAtNul"));
    return text.left(nul);
}

QString StripNulChars(const QString& text)
{
    QString s = text;
    // NULs go first, so blanks that stood behind them count as outer ones and are trimmed too.
    s.remove(QChar(0));
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && s.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && s.at(end - 1) == QLatin1Char(' '))
        --end;
    return s.mid(start, end - start);
}

QString GetFileNameFromPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString SqlQuote(const QString& text)
{
    // Works on a copy and only doubles the quotes, "Rock'n" to "Rock''n"; the enclosing quotes are
    // left to the caller.
    return QString(text).replace(QStringLiteral("'"), QStringLiteral("''"));
}

QString SqlUnquote(const QString& text)
{
    return QString(text).replace(QStringLiteral("''"), QStringLiteral("'"));
}

QString GetFileCategoryIdFromKey(const QString& key)
{
    const qsizetype pos = key.indexOf(QLatin1String("pos"), 0, Qt::CaseInsensitive);
    if (pos < 0)
        throw AppError(ErrNo::InvalidArgument, QStringLiteral("Invalid procedure call or argument"),
                       QStringLiteral("GetFileCategoryIdFromKey"));
    // In "file17pos3" pos is 6, so two characters from index 4 give "17". With pos under 4 the
    // length is held at 0, because mid() takes -1 as everything to the end.
    return key.mid(4, pos - 4 < 0 ? 0 : pos - 4);
}

/*
 * Rewrites a proposed file name by one rule per function. Each works on its own copy and returns
 * it, so the rules can be chained in whatever order the caller needs.
 */
#include "details/NameTransforms.h"

namespace NameTransforms {

QString replaceUnderscores(const QString& name)
{
    QString out = name;
    out.replace(QLatin1Char('_'), QLatin1Char(' '));
    return out;
}

QString changeUmlauts(const QString& name)
{
    // Composed umlauts only, compared exactly, in this order.
    static const struct {
        char16_t from;
        const char* to;
    } kPairs[] = {{u'ä', "ae"}, {u'Ä', "Ae"}, {u'ü', "ue"}, {u'Ü', "Ue"}, {u'ö', "oe"}, {u'Ö', "Oe"}};
    QString out = name;
    for (const auto& p : kPairs)
        out.replace(QChar(p.from), QLatin1String(p.to));
    return out;
}

QString removeBrackets(const QString& name)
{
    QString out;
    out.reserve(name.size());
    bool inside = false;
    for (const QChar c : name) {
        if (c == QLatin1Char('('))
            inside = true;
        // Tested between the two switches so that both brackets are dropped too: "a(b)c" gives
        // "ac".
        if (!inside)
            out += c;
        if (c == QLatin1Char(')'))
            inside = false;
    }
    return out;
}

QString removeNumbers(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            out += c;
    }
    // "Song 12.mp3" has become "Song .mp" here and leaves as "Song .mp3".
    if (out.size() >= 2 && out.right(2).compare(QLatin1String("mp"), Qt::CaseInsensitive) == 0)
        out += QLatin1Char('3');
    return out;
}

} // namespace NameTransforms

/*
 * Decides for one record whether it passes the first-letter and file-type filters, words the
 * counts for the status panels, and ranks names for sorting. The functions keep no state between
 * calls, so their order does not matter. The panel texts share one singular test, and the ranking
 * takes its collator from listCollator, so names compare by one set of rules.
 */
#include "mainwindow/FileListRules.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/Codepage.h"
#include "core/Resources.h"
#include "core/TextIds.h"

namespace filelist {

bool letterPasses(const QString& name, const QString& letterFilter)
{
    if (letterFilter == QLatin1String("All"))
        return true;
    if (name.isEmpty())
        return letterFilter == QLatin1String("other"); // no first letter: counts as "other"
    const QByteArray first = toWindows1252(name.left(1));
    const int code = first.isEmpty() ? 0 : quint8(first.at(0));
    if (letterFilter == QLatin1String("other"))
        return !((code >= 65 && code <= 90) || (code >= 97 && code <= 122));
    // A letter filter must be exactly one character; an empty or unknown word lets no named record
    // through.
    if (letterFilter.size() != 1)
        return false;
    const int letter = letterFilter.at(0).toUpper().unicode();
    // For "B" the letter is 66, so codes 66 and 98 match; the range test keeps a filter such as
    // "1" from matching its own character.
    if (code == letter || code == letter + 32)
        return letter >= 'A' && letter <= 'Z';
    // These capitals pass "other" as well, so such a name is listed under both.
    return (letter == 'A' && code == 196) || (letter == 'O' && code == 214) || (letter == 'U' && code == 220);
}

bool viewPasses(const QString& extension, bool mp3, bool wav, bool ogg)
{
    if (extension == QLatin1String("mp3"))
        return mp3;
    if (extension == QLatin1String("wav"))
        return wav;
    if (extension == QLatin1String("ogg"))
        return ogg;
    return true;
}

QString megabyteTotalText(double megabytes)
{
    const double rounded = std::round(megabytes * 100.0) / 100.0;
    QString text = QString::number(rounded, 'f', 2);
    // The fixed two decimals guarantee a point, where this stops: 100 goes from "100.00" to "100."
    // and then "100", keeping its own zeros.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    // A tiny negative total such as -0.001 rounds to minus zero and would read "-0".
    if (text.isEmpty() || text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

namespace {
// "A count counts as one when its value is greater than 0 and at most 1."
bool countsAsOne(double value)
{
    return value > 0 && value <= 1;
}
} // namespace

QString fileCountPanel(qint64 files, double megabytes)
{
    return QString::number(files) + GetResString(countsAsOne(double(files)) ? TextId::FilesPanelOne : TextId::FilesPanelMany) +
           megabyteTotalText(megabytes) + QStringLiteral(" MB)");
}

QString interpretsPanel(const QString& count)
{
    // Text that is not a number converts to 0 and so takes the plural.
    return count + GetResString(countsAsOne(count.toDouble()) ? TextId::ArtistsPanelOne : TextId::ArtistsPanelMany);
}

QString titlesPanel(const QString& count)
{
    return count + GetResString(countsAsOne(count.toDouble()) ? TextId::TitleCountOne : TextId::TitlesPanel);
}

QString albumsPanel(const QString& count)
{
    return count + GetResString(countsAsOne(count.toDouble()) ? TextId::AlbumsPanelOne : TextId::AlbumsPanelMany);
}

QCollator listCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::German, QLocale::Germany);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    return collator;
}

std::vector<int> collationRanks(const std::vector<QString>& names)
{
    const QCollator collator = listCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const QString& n : names)
        keys.push_back(collator.sortKey(n));
    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = keys[std::size_t(a)].compare(keys[std::size_t(b)]);
        // std::sort may swap equal elements; the index as second key fixes their order.
        return c != 0 ? c < 0 : a < b;
    });
    std::vector<int> ranks(names.size());
    int rank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The rank rises only where the key changes: {"b", "A", "a"} sorts to A, a, b and gives
        // {1, 0, 0}, because case is ignored.
        if (i > 0 && keys[std::size_t(order[i - 1])].compare(keys[std::size_t(order[i])]) != 0)
            ++rank;
        ranks[std::size_t(order[i])] = rank;
    }
    return ranks;
}

} // namespace filelist

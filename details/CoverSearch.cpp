/*
 * Builds the search address from an entry's text and a template, and lets only web addresses
 * through to the browser.
 */
#include "details/CoverSearch.h"

#include <QUrl>

QString coverSearchTerm(const QString& entryText)
{
    return QString(entryText).remove(QLatin1Char('-'));
}

QString coverSearchAddress(const QString& addressTemplate, const QString& term)
{
    return QString(addressTemplate).replace(QStringLiteral("#coverstring#"), term, Qt::CaseSensitive);
}

QString browserAddress(const QString& address)
{
    QString url = address;
    if (!url.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        url.prepend(QStringLiteral("http://"));
    const QString scheme = QUrl(url, QUrl::TolerantMode).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return url;
}

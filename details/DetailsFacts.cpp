/*
 * Turns a length in seconds and a size in bytes into display text.
 */
#include "details/DetailsFacts.h"

#include <QLocale>

QString lengthText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // Hours are not split off: 3725 seconds give "62:05 min".
    return QStringLiteral("%1:%2 min")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString sizeText(qint64 bytes)
{
    return QLocale().toString(double(bytes) / 1024.0 / 1024.0, 'f', 2) + QStringLiteral(" MB");
}

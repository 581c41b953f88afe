#include "mainwindow/Captions.h"
#include "core/Registry.h"
#include "core/Resources.h"

#include <QRegularExpression>
#include <cmath>

namespace captions {

double leadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

QString compactMegabytes(double sizeMB)
{
    QString s = QString::number(std::round(sizeMB * 100.0) / 100.0, 'f', 2);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString fileCountPanel(int files, double sizeMB)
{
    return QString::number(files) + GetResString(files == 1 ? 585 : 584) + compactMegabytes(sizeMB)
        + QStringLiteral(" MB)");
}

QString interpretsPanel(const QString& count)
{
    const double v = leadingNumber(count);
    return count + GetResString(v != 0 && v <= 1 ? 587 : 586);
}

QString titlesPanel(const QString& count)
{
    return count + GetResString(588);
}

QString albumsPanel(const QString& count)
{
    const double v = leadingNumber(count);
    return count + GetResString(v != 0 && v <= 1 ? 590 : 589);
}

QString windowTitle()
{
    return QStringLiteral("Vellomar - ") + GetResString(351) + readSetting(Setting::LastScan);
}

} // namespace captions

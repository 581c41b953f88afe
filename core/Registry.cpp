/*
 * Reads and writes the settings as text through the shared settings store. The key-based functions
 * fix the program's application path and section, and reading takes the default from the key. The
 * two number readers build on readSetting and fall back to that default when the text does not
 * convert.
 */
#include "core/Registry.h"
#include <cmath>
#include <algorithm>
#include <QLocale>
#include "platform/SettingsStore.h"

void SaveSettingReg(const QString& app, const QString& section, const QString& key, const QString& value)
{
    platform::SettingsStore::instance().save(app, section, key, value);
}

QString GetSettingReg(const QString& app, const QString& section, const QString& key, const QString& defaultValue)
{
    return platform::SettingsStore::instance().read(app, section, key, defaultValue);
}

QString readSetting(const Setting::Key& key)
{
    return GetSettingReg(kAppPath, kSection, QString::fromLatin1(key.name), QString::fromUtf8(key.defaultValue));
}

void writeSetting(const Setting::Key& key, const QString& value)
{
    SaveSettingReg(kAppPath, kSection, QString::fromLatin1(key.name), value);
}

bool writeSettingApart(const Setting::Key& key, const QString& value)
{
    return platform::SettingsStore::saveApart(kAppPath, kSection, QString::fromLatin1(key.name), value);
}

double readSettingMeasure(const Setting::Key& key)
{
    // Beyond this a stored position or size is no place on any screen: about 1.1 km.
    constexpr double kLimit = 1e8;
    const QString text = readSetting(key).trimmed();
    bool ok = false;
    // In a German locale "180,5" is read here; the plain form is tried only when this fails.
    double v = QLocale().toDouble(text, &ok);
    if (!ok)
        v = QLocale::c().toDouble(text, &ok);
    // "nan" and "inf" convert successfully, and clamp would let a NaN through.
    if (!ok || !std::isfinite(v))
        v = QString::fromLatin1(key.defaultValue).toDouble();
    return std::clamp(v, -kLimit, kLimit);
}

int readSettingInt(const Setting::Key& key)
{
    bool ok = false;
    // "12.5" or a number beyond the range of int fails to convert and gives the default.
    const int v = readSetting(key).trimmed().toInt(&ok);
    if (ok)
        return v;
    return QString::fromUtf8(key.defaultValue).toInt();
}

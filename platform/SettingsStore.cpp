#include "platform/SettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {
// Writes one value and puts the file on disk; false when it could not be written.
bool writeSynced(QSettings& s, const QString& section, const QString& key, const QString& value)
{
    s.beginGroup(section);
    s.setValue(key, value);
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}
} // namespace

SettingsStore& SettingsStore::instance()
{
    static SettingsStore store;
    return store;
}

QString SettingsStore::filePath(const QString& app)
{
    QString rel = app;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(rel + QStringLiteral(".conf"));
}

QSettings& SettingsStore::settingsFor(const QString& app)
{
    // Texts are looked up thousands of times a second during a scan, so the file is opened
    // once per application path; every write is synced to it at once.
    if (!m_settings || app != m_app) {
        m_settings = std::make_unique<QSettings>(filePath(app), QSettings::IniFormat);
        m_app = app;
    }
    return *m_settings;
}

void SettingsStore::save(const QString& app, const QString& section, const QString& key, const QString& value)
{
    QSettings& s = settingsFor(app);
    m_unsaved.erase({app, section, key});
    // What an earlier write could not put on disk goes with this one.
    for (const auto& [k, v] : m_unsaved)
        if (std::get<0>(k) == app)
            s.setValue(std::get<1>(k) + QLatin1Char('/') + std::get<2>(k), v);
    if (writeSynced(s, section, key, value)) {
        std::erase_if(m_unsaved, [&app](const auto& entry) { return std::get<0>(entry.first) == app; });
        return;
    }
    m_unsaved[{app, section, key}] = value;
    // QSettings keeps reporting a failed write even after a later one succeeds: the next save
    // starts with a fresh object.
    m_settings.reset();
}

bool SettingsStore::saveApart(const QString& app, const QString& section, const QString& key, const QString& value)
{
    QSettings s(filePath(app), QSettings::IniFormat);
    return writeSynced(s, section, key, value);
}

QString SettingsStore::read(const QString& app, const QString& section, const QString& key, const QString& fallback)
{
    const auto unsaved = m_unsaved.find({app, section, key});
    if (unsaved != m_unsaved.end())
        return unsaved->second;
    QSettings& s = settingsFor(app);
    s.beginGroup(section);
    const QVariant v = s.value(key);
    s.endGroup();
    if (!v.isValid())
        return fallback;
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    default:
        // Binary blobs, lists and other typed values are not settings of ours.
        return fallback;
    }
}

} // namespace platform

#pragma once
#include <QString>
#include <map>
#include <memory>
#include <tuple>

class QSettings;

namespace platform {

// Per-user settings as plain strings in an INI file
// ($XDG_CONFIG_HOME/<app path>.conf, one group per section), held by this one store for
// the whole program. Writes are synced at once: the program may end abruptly.
class SettingsStore {
public:
    static SettingsStore& instance();

    void save(const QString& app, const QString& section, const QString& key, const QString& value);
    // Writes and syncs one value as save() does, but through a settings object of its own, so
    // it may run on another thread while this store answers reads (the program's objects of one
    // file share its values). False when the file could not be written; save() then keeps it.
    static bool saveApart(const QString& app, const QString& section, const QString& key, const QString& value);
    // The stored text, or `fallback` when the value is missing or is not a plain text.
    QString read(const QString& app, const QString& section, const QString& key, const QString& fallback);

    // Where the values of `app` live (for tests and the About window).
    static QString filePath(const QString& app);

    // True while values saved in this run are not in the file (its folder or the file is
    // read-only, the disk is full). They still hold for this run, and each later save tries
    // to write them again.
    bool hasUnsaved() const { return !m_unsaved.empty(); }

private:
    SettingsStore() = default;
    QSettings& settingsFor(const QString& app);

    QString m_app;
    std::unique_ptr<QSettings> m_settings;
    using Key = std::tuple<QString, QString, QString>; // app, section, key
    std::map<Key, QString> m_unsaved;
};

} // namespace platform

#pragma once
#include "platform/MediaBackend.h"

#include <QPointer>
#include <QStringList>
#include <algorithm>

namespace testsupport {

// A media control that plays nothing: it records what it was told, and the test says when
// the length becomes known, where the position is, when a file ends or fails.
class FakeMediaBackend final : public platform::MediaBackend {
    Q_OBJECT
public:
    QStringList calls; // "open <path>", "refuse <path>", "play", "pause", "stop", "seek <s>", "volume <n>"
    QStringList undecodable; // paths it refuses to open, as the real one refuses what it cannot decode

    quint64 setFileName(const QString& path) override
    {
        if (undecodable.contains(path)) {
            calls << QStringLiteral("refuse ") + path;
            return 0;
        }
        calls << QStringLiteral("open ") + path;
        m_file = path;
        m_position = 0;
        m_duration = 0;
        m_playing = false;
        return ++m_load;
    }
    QString fileName() const override { return m_file; }
    void play() override
    {
        calls << QStringLiteral("play");
        m_playing = true;
    }
    void pause() override
    {
        calls << QStringLiteral("pause");
        m_playing = false;
    }
    void stop() override
    {
        calls << QStringLiteral("stop");
        m_playing = false;
    }
    double currentPosition() const override { return m_position; }
    void setCurrentPosition(double seconds) override
    {
        calls << QStringLiteral("seek %1").arg(seconds);
        m_position = seconds;
    }
    double duration() const override { return m_duration; }
    void setVolume(int v) override
    {
        calls << QStringLiteral("volume %1").arg(v);
        m_volume = v;
    }
    int volume() const override { return m_volume; }
    bool isPlaying() const override { return m_playing; }

    // ---- What the test makes happen ----
    quint64 load() const { return m_load; }
    void knowDuration(double seconds)
    {
        m_duration = seconds;
        Q_EMIT durationKnown(m_load, seconds);
    }
    void moveTo(double seconds) { m_position = seconds; }
    void finish()
    {
        m_position = m_duration;
        m_playing = false;
        Q_EMIT endOfStream(m_load);
    }
    void fail(const QString& message = QStringLiteral("cannot decode"), quint64 load = 0)
    {
        m_playing = false;
        Q_EMIT loadFailed(load ? load : m_load, message);
    }
    QStringList opened() const
    {
        QStringList out;
        for (const QString& c : calls)
            if (c.startsWith(QLatin1String("open ")))
                out << c.mid(5);
        return out;
    }

private:
    QString m_file;
    quint64 m_load = 0;
    double m_position = 0;
    double m_duration = 0;
    int m_volume = 0;
    bool m_playing = false;
};

// Installs a factory of fake backends for the guard's lifetime; `latest` is the one made last.
class FakeMediaGuard {
public:
    FakeMediaGuard()
    {
        m_previous = platform::setMediaBackendFactory([this] {
            auto b = std::make_unique<FakeMediaBackend>();
            m_latest = b.get();
            return b;
        });
    }
    ~FakeMediaGuard() { platform::setMediaBackendFactory(std::move(m_previous)); }
    FakeMediaGuard(const FakeMediaGuard&) = delete;
    FakeMediaGuard& operator=(const FakeMediaGuard&) = delete;
    FakeMediaBackend* latest() const { return m_latest.data(); }

private:
    platform::MediaBackendFactory m_previous;
    QPointer<FakeMediaBackend> m_latest;
};

} // namespace testsupport

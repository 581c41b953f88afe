/*
 * Plays one local file at a time through a player that each setFileName() replaces, while the
 * audio output and its volume carry over.
 */
#pragma once
#include "platform/MediaBackend.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace platform {

// The media control on Qt Multimedia (GStreamer on Debian).
class QtMediaBackend final : public MediaBackend {
    Q_OBJECT
public:
    explicit QtMediaBackend(QObject* parent = nullptr);
    ~QtMediaBackend() override;

    quint64 setFileName(const QString& path) override;
    QString fileName() const override { return m_fileName; }
    void play() override;
    void pause() override;
    void stop() override;
    double currentPosition() const override;
    void setCurrentPosition(double seconds) override;
    double duration() const override;
    void setVolume(int hundredthsOfDb) override;
    int volume() const override { return m_volume; }
    bool isPlaying() const override;

private:
    std::unique_ptr<QMediaPlayer> makePlayer();
    void dropPlayer();
    void fail(const QString& message);

    // Each new player is attached to this output, so it must exist before makePlayer() runs.
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    QString m_fileName;
    // Goes up with each setFileName(); queued signals carry the number of the load they arose in.
    quint64 m_load = 0;
    // Set by the first failure and cleared by the next load; meanwhile further failures and the
    // end of the file are not reported.
    bool m_failed = false;
    int m_volume = 0;
};

} // namespace platform

#pragma once
#include "platform/MediaBackend.h"

#include <QElapsedTimer>
#include <memory>

using GstMessage = struct _GstMessage;

namespace platform {

// The media control on GStreamer's playbin. A new file is opened up to its first sound before
// the file playing so far is given up, so a file that cannot be decoded is refused at once and
// the old one plays on. Each file gets a pipeline of its own, and its sound stream is opened
// right before it plays: a stream opened earlier and left waiting loses its first part.
class GstMediaBackend final : public MediaBackend {
    Q_OBJECT
public:
    explicit GstMediaBackend(QObject* parent = nullptr);
    ~GstMediaBackend() override;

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
    bool isPlaying() const override { return m_playing; }

private:
    class Pipeline;
    void handle(quint64 serial, GstMessage* message);
    void fail(const QString& message);
    void post(std::function<void()> signal);

    std::unique_ptr<Pipeline> m_pipeline;
    QString m_fileName;
    quint64 m_load = 0;
    quint64 m_serial = 0;          // of the pipelines made, so late messages find theirs
    int m_volume = 0;
    mutable double m_duration = 0;
    double m_startAt = 0;          // where a stopped or ended file starts again
    QElapsedTimer m_openedAt;      // when the file was opened up to its first sound
    bool m_failed = false;
    bool m_playing = false;
    bool m_started = false;        // played since it was opened
    bool m_stopped = false;
    bool m_ended = false;
};

} // namespace platform

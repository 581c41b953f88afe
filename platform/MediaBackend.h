#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// The media control of the player window: one file at a time, opened by name, played,
// paused, stopped and positioned in seconds. A file that cannot be opened is refused at once
// and leaves the open file playing; errors found later and the end of a file arrive as signals
// that name the load they belong to, so a late signal of an earlier file is told apart.
class MediaBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaBackend() override = default;

    // Opens the file and returns the number of this load (increasing). 0 when the file cannot
    // be opened or decoded: then the file opened before stays open and plays on as it did.
    virtual quint64 setFileName(const QString& path) = 0;
    virtual QString fileName() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Playing position in seconds.
    virtual double currentPosition() const = 0;
    virtual void setCurrentPosition(double seconds) = 0;
    // Length of the open file in seconds; 0 while it is not known yet.
    virtual double duration() const = 0;
    // Volume in hundredths of a decibel: 0 full, -2500 quiet; lower values are clamped.
    virtual void setVolume(int hundredthsOfDb) = 0;
    virtual int volume() const = 0;
    // True while the open file plays (not paused, not stopped, not ended).
    virtual bool isPlaying() const = 0;

Q_SIGNALS:
    // The file of `load` has played to its end.
    void endOfStream(quint64 load);
    // The file of `load` cannot be played; sent once per load.
    void loadFailed(quint64 load, const QString& message);
    // The length of the file of `load` became known.
    void durationKnown(quint64 load, double seconds);
};

// Linear gain (0..1) of a volume in hundredths of a decibel.
double linearVolume(int hundredthsOfDb);

// The backend of the platform (GStreamer) or the one a test installed.
std::unique_ptr<MediaBackend> createMediaBackend();
using MediaBackendFactory = std::function<std::unique_ptr<MediaBackend>()>;
// Replaces the factory (tests); an empty one restores the platform's. Returns the previous one.
MediaBackendFactory setMediaBackendFactory(MediaBackendFactory factory);

} // namespace platform

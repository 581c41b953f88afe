#include "platform/QtMediaBackend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace platform {

QtMediaBackend::QtMediaBackend(QObject* parent) : MediaBackend(parent), m_output(std::make_unique<QAudioOutput>())
{
    m_player = makePlayer();
}

QtMediaBackend::~QtMediaBackend()
{
    // The player lets go of its output before the output goes.
    dropPlayer();
}

std::unique_ptr<QMediaPlayer> QtMediaBackend::makePlayer()
{
    auto player = std::make_unique<QMediaPlayer>();
    player->setAudioOutput(m_output.get());
    QMediaPlayer* p = player.get();
    connect(p, &QMediaPlayer::mediaStatusChanged, this, [this, p](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia && !m_failed) {
            // Reported once the media player has finished its own handling of the end.
            const quint64 load = m_load;
            QMetaObject::invokeMethod(
                this, [this, load] { Q_EMIT endOfStream(load); }, Qt::QueuedConnection);
        } else if (status == QMediaPlayer::InvalidMedia) {
            fail(p->errorString());
        }
    });
    connect(p, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
        if (error != QMediaPlayer::NoError)
            fail(text);
    });
    connect(p, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        if (ms > 0)
            Q_EMIT durationKnown(m_load, double(ms) / 1000.0);
    });
    return player;
}

void QtMediaBackend::dropPlayer()
{
    if (!m_player)
        return;
    m_player->disconnect(this);
    m_player->stop();
    m_player->setAudioOutput(nullptr);
    // Not deleted here: this may run inside one of its own signals.
    m_player.release()->deleteLater();
}

void QtMediaBackend::fail(const QString& message)
{
    // The player reports one failure twice (an error and an invalid-media status): one signal.
    if (m_failed)
        return;
    m_failed = true;
    const quint64 load = m_load;
    QMetaObject::invokeMethod(
        this, [this, load, message] { Q_EMIT loadFailed(load, message); }, Qt::QueuedConnection);
}

quint64 QtMediaBackend::setFileName(const QString& path)
{
    ++m_load;
    m_failed = false;
    m_fileName = path;
    // Each file gets a player of its own: a player reused after the end of a file sometimes
    // reports that old end again for the next one, at its very start.
    dropPlayer();
    m_player = makePlayer();
    m_player->setSource(QUrl::fromLocalFile(path));
    return m_load;
}

void QtMediaBackend::play()
{
    m_player->play();
}

void QtMediaBackend::pause()
{
    m_player->pause();
}

void QtMediaBackend::stop()
{
    m_player->stop();
}

double QtMediaBackend::currentPosition() const
{
    return double(m_player->position()) / 1000.0;
}

void QtMediaBackend::setCurrentPosition(double seconds)
{
    m_player->setPosition(qint64(std::llround(std::max(0.0, seconds) * 1000.0)));
}

double QtMediaBackend::duration() const
{
    return double(m_player->duration()) / 1000.0;
}

void QtMediaBackend::setVolume(int hundredthsOfDb)
{
    m_volume = std::clamp(hundredthsOfDb, -10000, 0);
    m_output->setVolume(float(linearVolume(m_volume)));
}

bool QtMediaBackend::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

} // namespace platform

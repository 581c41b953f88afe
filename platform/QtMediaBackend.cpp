#include "platform/QtMediaBackend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace platform {

QtMediaBackend::QtMediaBackend(QObject* parent)
    : MediaBackend(parent), m_output(std::make_unique<QAudioOutput>()), m_player(std::make_unique<QMediaPlayer>())
{
    m_player->setAudioOutput(m_output.get());
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia && !m_failed)
            Q_EMIT endOfStream(m_load);
        else if (status == QMediaPlayer::InvalidMedia)
            fail(m_player->errorString());
    });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                if (error != QMediaPlayer::NoError)
                    fail(text);
            });
    connect(m_player.get(), &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        if (ms > 0)
            Q_EMIT durationKnown(m_load, double(ms) / 1000.0);
    });
}

QtMediaBackend::~QtMediaBackend()
{
    // The player lets go of its output before the output goes.
    m_player->stop();
    m_player.reset();
}

void QtMediaBackend::fail(const QString& message)
{
    // The player reports one failure twice (an error and an invalid-media status): one signal.
    if (m_failed)
        return;
    m_failed = true;
    Q_EMIT loadFailed(m_load, message);
}

quint64 QtMediaBackend::setFileName(const QString& path)
{
    ++m_load;
    m_failed = false;
    m_fileName = path;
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

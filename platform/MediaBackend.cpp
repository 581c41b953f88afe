/*
 * Turns decibels into gain and makes backends, from the installed factory if there is one, else
 * GStreamer's.
 */
#include "platform/MediaBackend.h"
#include "platform/GstMediaBackend.h"

#include <cmath>

namespace platform {

double linearVolume(int hundredthsOfDb)
{
    if (hundredthsOfDb >= 0)
        return 1.0;
    if (hundredthsOfDb <= -10000)
        return 0.0;
    // 2000 is 100 hundredths times 20 dB per factor of ten: -2000 gives 0.1, -600 about 0.5.
    return std::pow(10.0, double(hundredthsOfDb) / 2000.0);
}

namespace {
MediaBackendFactory& factory()
{
    static MediaBackendFactory f;
    return f;
}
} // namespace

std::unique_ptr<MediaBackend> createMediaBackend()
{
    if (factory())
        return factory()();
    return std::make_unique<GstMediaBackend>();
}

MediaBackendFactory setMediaBackendFactory(MediaBackendFactory replacement)
{
    MediaBackendFactory previous = std::move(factory());
    factory() = std::move(replacement);
    return previous;
}

} // namespace platform

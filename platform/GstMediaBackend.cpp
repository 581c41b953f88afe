#include "platform/GstMediaBackend.h"
#include "platform/FailureLog.h"

#include <QFile>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <gst/gst.h>
#include <memory>
#include <optional>

namespace platform {

namespace {

// Opening a file up to its first sound takes some 50 ms on a local disk; a share that does
// not answer in this time is taken as opened and reports its errors later.
constexpr GstClockTime kOpenTimeout = 5 * GST_SECOND;
// A file opened longer ago than this before its first play is opened again first.
constexpr qint64 kFreshMs = 100;

bool gstreamerReady()
{
    static const bool ready = [] {
        GError* error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (!ok) {
            // Every play then fails and says so; the log keeps GStreamer's reason.
            logFailure("GStreamer cannot start", error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error"));
            g_clear_error(&error);
            return false;
        }
        // Loaded now, with the window, these do not delay the start of the first file.
        for (const char* name : {"coreelements", "playback", "typefindfunctions", "audioparsers", "id3demux", "mpg123",
                                 "wavparse", "audioconvert", "audioresample", "volume", "pulseaudio", "autodetect"}) {
            if (GstPlugin* plugin = gst_plugin_load_by_name(name))
                gst_object_unref(plugin);
        }
        return true;
    }();
    return ready;
}

// The sound server's own sink when one answers (it starts the sound soonest), else whatever
// the system offers, down to a silent sink that keeps the time.
GstElement* makeAudioSink()
{
    if (GstElement* pulse = gst_element_factory_make("pulsesink", nullptr)) {
        gst_object_ref_sink(pulse);
        const bool answers = gst_element_set_state(pulse, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
        gst_element_set_state(pulse, GST_STATE_NULL);
        if (answers)
            return pulse;
        gst_object_unref(pulse);
    }
    GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
    return sink ? GST_ELEMENT(gst_object_ref_sink(sink)) : nullptr;
}

QString errorText(GstMessage* message)
{
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("cannot play the file");
    g_clear_error(&error);
    return text;
}

} // namespace

// One playbin for one file, audio only, with its bus watched for the backend.
class GstMediaBackend::Pipeline {
public:
    Pipeline(const QString& path, GstMediaBackend* owner, quint64 serial, double volume)
        : m_watch{owner, serial}
    {
        if (!gstreamerReady())
            return;
        m_bin = gst_element_factory_make("playbin", nullptr);
        if (!m_bin)
            return;
        gst_object_ref_sink(m_bin);
        // Audio only: a file with pictures must not open a window.
        gst_util_set_object_arg(G_OBJECT(m_bin), "flags", "audio+soft-volume");
        if (GstElement* sink = makeAudioSink()) {
            g_object_set(m_bin, "audio-sink", sink, nullptr);
            gst_object_unref(sink);
        }
        gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
        if (uri)
            g_object_set(m_bin, "uri", uri, nullptr);
        g_free(uri);
        setVolume(volume);
        m_bus = gst_element_get_bus(m_bin);
        gst_bus_set_sync_handler(m_bus, &Pipeline::onMessage, &m_watch, nullptr);
    }

    ~Pipeline()
    {
        if (!m_bin)
            return;
        // Stops the streaming threads before the bus stops telling the backend.
        gst_element_set_state(m_bin, GST_STATE_NULL);
        gst_bus_set_sync_handler(m_bus, nullptr, nullptr, nullptr);
        gst_object_unref(m_bus);
        gst_object_unref(m_bin);
    }

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    GstElement* bin() const { return m_bin; }
    quint64 serial() const { return m_watch.serial; }

    // Opens the file up to its first sound; the error's text when it cannot.
    std::optional<QString> open()
    {
        if (!m_bin)
            return QStringLiteral("no media framework");
        GstStateChangeReturn result = gst_element_set_state(m_bin, GST_STATE_PAUSED);
        if (result == GST_STATE_CHANGE_ASYNC)
            result = gst_element_get_state(m_bin, nullptr, nullptr, kOpenTimeout);
        if (result != GST_STATE_CHANGE_FAILURE)
            return std::nullopt;
        QString text = QStringLiteral("cannot play the file");
        if (GstMessage* message = gst_bus_pop_filtered(m_bus, GST_MESSAGE_ERROR)) {
            text = errorText(message);
            gst_message_unref(message);
        }
        gst_element_set_state(m_bin, GST_STATE_NULL);
        return text;
    }

    void setVolume(double linear)
    {
        if (m_bin)
            g_object_set(m_bin, "volume", linear, nullptr);
    }

    bool seek(double seconds)
    {
        return m_bin
            && gst_element_seek_simple(m_bin, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                       gint64(std::llround(seconds * double(GST_SECOND))));
    }

private:
    struct Watch {
        GstMediaBackend* owner;
        quint64 serial;
    };

    // Runs on GStreamer's threads: hands what the backend reads to its own thread, with the
    // pipeline it came from. Errors also stay on the bus for open().
    static GstBusSyncReply onMessage(GstBus*, GstMessage* message, gpointer data)
    {
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR && type != GST_MESSAGE_DURATION_CHANGED)
            return GST_BUS_DROP;
        const Watch* watch = static_cast<const Watch*>(data);
        std::shared_ptr<GstMessage> held(gst_message_ref(message), gst_message_unref);
        GstMediaBackend* owner = watch->owner;
        const quint64 serial = watch->serial;
        QMetaObject::invokeMethod(
            owner, [owner, serial, held] { owner->handle(serial, held.get()); }, Qt::QueuedConnection);
        return type == GST_MESSAGE_ERROR ? GST_BUS_PASS : GST_BUS_DROP;
    }

    Watch m_watch;
    GstElement* m_bin = nullptr;
    GstBus* m_bus = nullptr;
};

GstMediaBackend::GstMediaBackend(QObject* parent) : MediaBackend(parent)
{
    // The first start reads the plugins; done here, it does not delay the first play.
    gstreamerReady();
}

GstMediaBackend::~GstMediaBackend() = default;

void GstMediaBackend::post(std::function<void()> signal)
{
    // Signals leave from the event loop, never from inside a call of the caller's.
    QMetaObject::invokeMethod(this, std::move(signal), Qt::QueuedConnection);
}

void GstMediaBackend::fail(const QString& message)
{
    m_playing = false;
    if (m_failed)
        return;
    m_failed = true;
    const quint64 load = m_load;
    post([this, load, message] { Q_EMIT loadFailed(load, message); });
}

quint64 GstMediaBackend::setFileName(const QString& path)
{
    auto next = std::make_unique<Pipeline>(path, this, ++m_serial, linearVolume(m_volume));
    if (next->open())
        return 0;
    // Only now does the file played so far go.
    m_pipeline = std::move(next);
    m_openedAt.start();
    ++m_load;
    m_fileName = path;
    m_duration = 0;
    m_startAt = 0;
    m_failed = m_playing = m_started = m_stopped = m_ended = false;
    const double length = duration();
    if (length > 0) {
        const quint64 load = m_load;
        post([this, load, length] { Q_EMIT durationKnown(load, length); });
    }
    return m_load;
}

void GstMediaBackend::play()
{
    if (!m_pipeline || m_failed)
        return;
    if (m_stopped || m_ended || (!m_started && m_openedAt.elapsed() > kFreshMs)) {
        gst_element_set_state(m_pipeline->bin(), GST_STATE_READY);
        if (const std::optional<QString> error = m_pipeline->open()) {
            fail(*error);
            return;
        }
        if (m_startAt > 0)
            m_pipeline->seek(m_startAt);
        m_startAt = 0;
        m_stopped = m_ended = false;
    }
    gst_element_set_state(m_pipeline->bin(), GST_STATE_PLAYING);
    m_playing = m_started = true;
}

void GstMediaBackend::pause()
{
    if (!m_pipeline || m_failed || m_stopped || m_ended)
        return;
    gst_element_set_state(m_pipeline->bin(), GST_STATE_PAUSED);
    m_playing = false;
}

void GstMediaBackend::stop()
{
    if (!m_pipeline)
        return;
    // Gives the sound stream back; the next play opens the file again from the start.
    gst_element_set_state(m_pipeline->bin(), GST_STATE_READY);
    m_playing = m_ended = false;
    m_stopped = true;
    m_startAt = 0;
}

double GstMediaBackend::currentPosition() const
{
    if (!m_pipeline)
        return 0;
    if (m_stopped)
        return m_startAt;
    gint64 position = 0;
    if (!gst_element_query_position(m_pipeline->bin(), GST_FORMAT_TIME, &position) || position < 0)
        return m_ended ? m_duration : 0;
    return double(position) / double(GST_SECOND);
}

void GstMediaBackend::setCurrentPosition(double seconds)
{
    if (!m_pipeline)
        return;
    seconds = std::max(0.0, seconds);
    if (m_ended) {
        gst_element_set_state(m_pipeline->bin(), GST_STATE_READY);
        m_ended = false;
        m_stopped = true;
    }
    if (m_stopped)
        m_startAt = seconds;
    else
        m_pipeline->seek(seconds);
}

double GstMediaBackend::duration() const
{
    gint64 length = 0;
    if (m_pipeline && gst_element_query_duration(m_pipeline->bin(), GST_FORMAT_TIME, &length) && length > 0)
        m_duration = double(length) / double(GST_SECOND);
    return m_duration;
}

void GstMediaBackend::setVolume(int hundredthsOfDb)
{
    m_volume = std::clamp(hundredthsOfDb, -10000, 0);
    if (m_pipeline)
        m_pipeline->setVolume(linearVolume(m_volume));
}

void GstMediaBackend::handle(quint64 serial, GstMessage* message)
{
    // A message of a pipeline given up since is no longer anyone's.
    if (!m_pipeline || m_pipeline->serial() != serial)
        return;
    const quint64 load = m_load;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        if (!m_failed && !m_stopped) {
            m_playing = false;
            m_ended = true;
            Q_EMIT endOfStream(load);
        }
        break;
    case GST_MESSAGE_ERROR:
        fail(errorText(message));
        break;
    case GST_MESSAGE_DURATION_CHANGED: {
        const double before = m_duration;
        const double length = duration();
        if (length > 0 && length != before)
            Q_EMIT durationKnown(load, length);
        break;
    }
    default:
        break;
    }
}

} // namespace platform

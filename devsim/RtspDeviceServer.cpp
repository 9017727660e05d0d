#include "RtspDeviceServer.h"

// GLib names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#pragma pop_macro("signals")

#include <QHash>
#include <QSet>
#include <thread>

namespace {

constexpr const char* kRole = "camera-user";

// The launch line of one stream: a live test pattern, encoded for low delay, one key frame every two
// seconds, parameter sets in front of every key frame so a client may start at any of them. H.264
// pictures are one slice each, encoded on one thread: x264's slice threads split a key frame over
// several packets that FFmpeg's RTP reader hands out as two pictures, and its frame threads add
// several pictures of delay.
QByteArray launchLine(const SimRtspKnobs& knobs, int width, int height)
{
    const QByteArray codec = knobs.h265 ? "265" : "264";
    return "( videotestsrc is-live=true pattern=smpte ! video/x-raw,format=I420,width=" +
           QByteArray::number(width) + ",height=" + QByteArray::number(height) +
           ",framerate=" + QByteArray::number(knobs.frameRate) + "/1 ! x" + codec +
           "enc tune=zerolatency speed-preset=ultrafast " +
           (knobs.h265 ? "" : "sliced-threads=false threads=1 ") +
           "key-int-max=" + QByteArray::number(2 * knobs.frameRate) + " ! rtph" + codec +
           "pay name=pay0 pt=96 config-interval=-1 )";
}

// Drops every RTP packet of a session from stallAfterMs after its first one on: the connection stays
// open and quiet, as a camera whose encoder hung.
struct StallProbe
{
    gint64 stallAfterUs = 0;
    gint64 firstUs = -1;
};

GstPadProbeReturn stallProbe(GstPad*, GstPadProbeInfo*, gpointer data)
{
    auto* probe = static_cast<StallProbe*>(data);
    const gint64 now = g_get_monotonic_time();
    if (probe->firstUs < 0)
        probe->firstUs = now;
    return now - probe->firstUs >= probe->stallAfterUs ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

void freeStallProbe(gpointer probe)
{
    delete static_cast<StallProbe*>(probe);
}

// The sender reports map RTP time to the clock at capture, not at sending, so that a client can tell
// how long a picture took from the camera's sensor to its screen.
void onElementAdded(GstBin*, GstElement* element, gpointer)
{
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "rtcp-sync-send-time"))
        g_object_set(element, "rtcp-sync-send-time", FALSE, nullptr);
}

void onMediaConfigure(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer data)
{
    const auto* knobs = static_cast<const SimRtspKnobs*>(data);
    GstElement* element = gst_rtsp_media_get_element(media);
    if (GstObject* pipeline = gst_object_get_parent(GST_OBJECT(element))) {
        g_signal_connect(pipeline, "element-added", G_CALLBACK(onElementAdded), nullptr);
        gst_object_unref(pipeline);
    }
    if (knobs->stallAfterMs < 0) {
        gst_object_unref(element);
        return;
    }
    GstElement* payloader = gst_bin_get_by_name(GST_BIN(element), "pay0");
    if (payloader) {
        GstPad* pad = gst_element_get_static_pad(payloader, "src");
        auto* probe = new StallProbe{gint64(knobs->stallAfterMs) * 1000, -1};
        gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                          &stallProbe, probe, &freeStallProbe);
        gst_object_unref(pad);
        gst_object_unref(payloader);
    }
    gst_object_unref(element);
}

template <typename T> struct GObjectUnref
{
    void operator()(T* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GOwned = std::unique_ptr<T, GObjectUnref<T>>;

} // namespace

struct RtspCamera
{
    SimDevice device;
    GOwned<GstRTSPMountPoints> mounts; // made on the first connection
    GOwned<GstRTSPAuth> auth;
};

struct RtspPort
{
    int port = 0;
    GOwned<GstRTSPServer> server;
    guint source = 0;
};

struct RtspServerState
{
    std::vector<RtspCamera> cameras; // never resized once serving: the servers keep pointers into it
    QHash<QString, int> cameraAt;    // "address:port" -> camera
    std::vector<RtspPort> ports;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    GOwned<GstRTSPMountPoints> nothing; // for connections to an address no camera has

    static void onClientConnected(GstRTSPServer* server, GstRTSPClient* client, gpointer data);
    void prepare(RtspCamera& camera);
};

void RtspServerState::prepare(RtspCamera& camera)
{
    if (camera.mounts)
        return;
    const SimRtspKnobs& knobs = camera.device.rtsp;
    camera.mounts.reset(gst_rtsp_mount_points_new());
    const int sizes[2][2] = {{knobs.mainWidth, knobs.mainHeight}, {knobs.subWidth, knobs.subHeight}};
    for (int stream = 0; stream < 2; ++stream) {
        GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
        gst_rtsp_media_factory_set_launch(factory,
                                          launchLine(knobs, sizes[stream][0], sizes[stream][1]).constData());
        // Every client gets a pipeline of its own, so a stall or a close hits that session only.
        gst_rtsp_media_factory_set_shared(factory, FALSE);
        gst_rtsp_media_factory_add_role(factory, kRole, GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN,
                                        TRUE, GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE,
                                        nullptr);
        g_signal_connect(factory, "media-configure", G_CALLBACK(onMediaConfigure), &camera.device.rtsp);
        const QByteArray path = "/stream" + QByteArray::number(stream);
        gst_rtsp_mount_points_add_factory(camera.mounts.get(), path.constData(), factory);
    }
    camera.auth.reset(gst_rtsp_auth_new());
    gst_rtsp_auth_set_supported_methods(camera.auth.get(), GST_RTSP_AUTH_DIGEST);
    // A refusing camera knows no user at all, so every request gets 401.
    if (!knobs.refuse) {
        GstRTSPToken* token =
            gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, kRole, nullptr);
        gst_rtsp_auth_add_digest(camera.auth.get(), camera.device.user.toUtf8().constData(),
                                 camera.device.password.toUtf8().constData(), token);
        gst_rtsp_token_unref(token);
    }
}

void RtspServerState::onClientConnected(GstRTSPServer* server, GstRTSPClient* client, gpointer data)
{
    auto* state = static_cast<RtspServerState*>(data);
    GSocket* socket = gst_rtsp_connection_get_read_socket(gst_rtsp_client_get_connection(client));
    GSocketAddress* local = socket ? g_socket_get_local_address(socket, nullptr) : nullptr;
    QString key;
    if (local && G_IS_INET_SOCKET_ADDRESS(local)) {
        gchar* address =
            g_inet_address_to_string(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(local)));
        key = QStringLiteral("%1:%2")
                  .arg(QString::fromLatin1(address))
                  .arg(gst_rtsp_server_get_bound_port(server));
        g_free(address);
    }
    if (local)
        g_object_unref(local);
    const int index = state->cameraAt.value(key, -1);
    if (index < 0) {
        gst_rtsp_client_set_mount_points(client, state->nothing.get());
        return;
    }
    RtspCamera& camera = state->cameras[size_t(index)];
    state->prepare(camera);
    // A client that reads slowly holds the sender back instead of losing pictures, so what a client
    // misses is its own doing.
    g_object_set(client, "drop-backlog", FALSE, nullptr);
    gst_rtsp_client_set_mount_points(client, camera.mounts.get());
    gst_rtsp_client_set_auth(client, camera.auth.get());
    if (camera.device.rtsp.closeAfterMs >= 0) {
        GSource* timer = g_timeout_source_new(guint(camera.device.rtsp.closeAfterMs));
        g_source_set_callback(
            timer,
            [](gpointer c) {
                gst_rtsp_client_close(static_cast<GstRTSPClient*>(c));
                return G_SOURCE_REMOVE;
            },
            g_object_ref(client), g_object_unref);
        g_source_attach(timer, state->context);
        g_source_unref(timer);
    }
}

RtspDeviceServer::RtspDeviceServer(const SimFleet& fleet) : m_state(std::make_unique<RtspServerState>())
{
    for (const SimDevice& device : fleet.devices) {
        if (device.type != SimDevice::Type::Ipc)
            continue;
        m_state->cameraAt.insert(QStringLiteral("%1:%2").arg(device.ip).arg(device.rtspPort),
                                 int(m_state->cameras.size()));
        m_state->cameras.push_back(RtspCamera{device, nullptr, nullptr});
    }
}

RtspDeviceServer::~RtspDeviceServer()
{
    if (m_state->loop) {
        g_main_loop_quit(m_state->loop);
        if (m_state->thread.joinable())
            m_state->thread.join();
        for (const RtspPort& port : m_state->ports) {
            GSource* source = g_main_context_find_source_by_id(m_state->context, port.source);
            if (source)
                g_source_destroy(source);
        }
        m_state->ports.clear();
        m_state->cameras.clear();
        m_state->nothing.reset();
        g_main_loop_unref(m_state->loop);
        g_main_context_unref(m_state->context);
    }
}

bool RtspDeviceServer::open(QString& error)
{
    if (m_state->cameras.empty())
        return true;
    GError* failure = nullptr;
    if (!gst_init_check(nullptr, nullptr, &failure)) {
        error = QStringLiteral("cannot start GStreamer: %1").arg(QString::fromUtf8(failure->message));
        g_error_free(failure);
        return false;
    }
    m_state->context = g_main_context_new();
    m_state->loop = g_main_loop_new(m_state->context, FALSE);
    m_state->nothing.reset(gst_rtsp_mount_points_new());
    QSet<int> ports;
    for (const RtspCamera& camera : m_state->cameras)
        ports.insert(camera.device.rtspPort);
    for (const int number : qAsConst(ports)) {
        RtspPort port;
        port.port = number;
        port.server.reset(gst_rtsp_server_new());
        gst_rtsp_server_set_address(port.server.get(), "0.0.0.0");
        gst_rtsp_server_set_service(port.server.get(), QByteArray::number(number).constData());
        g_signal_connect(port.server.get(), "client-connected",
                         G_CALLBACK(&RtspServerState::onClientConnected), m_state.get());
        port.source = gst_rtsp_server_attach(port.server.get(), m_state->context);
        if (port.source == 0) {
            error = QStringLiteral("cannot serve RTSP on port %1").arg(number);
            return false;
        }
        m_state->ports.push_back(std::move(port));
    }
    m_state->thread = std::thread([loop = m_state->loop, context = m_state->context] {
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
    return true;
}

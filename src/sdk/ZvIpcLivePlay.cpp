/*
 * Keeps at most one live stream per login handle in a map guarded by g_mutex. LivePlay resolves
 * the session's stream address, puts the credentials into the RTSP address and creates a
 * LiveStream whose picture callback forwards to the caller. It then registers the new stream and
 * stops the one it replaced. StopLivePlay takes the handle's entry out and stops it. replace and
 * take only move streams in and out under the lock; stop is always called after the lock is
 * released.
 */
#include "sdk/ZvIpcLivePlay.h"

#include "CameraBackend.h"
#include "LiveStream.h"
#include "RtspAddress.h"
#include "ZvIpcSession.h"

#include <QDebug>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace {

// The stream running on each login handle: one at a time, a new play replaces it.
struct Playing
{
    int streamHandle = -1;
    std::shared_ptr<LiveStream> stream;
};

std::mutex g_mutex;
std::map<int, Playing> g_playing;
std::atomic_int g_nextStreamHandle{0};

// Stores the new stream in the handle's slot and hands back the previous one, so the caller can
// stop it outside g_mutex.
std::shared_ptr<LiveStream> replace(int handle, const Playing& playing)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Playing& slot = g_playing[handle];
    std::shared_ptr<LiveStream> previous = std::move(slot.stream);
    slot = playing;
    return previous;
}

// Takes the handle's stream out of the table, when it is this one (or any, with stream nullptr).
std::shared_ptr<LiveStream> take(int handle, const LiveStream* only = nullptr)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_playing.find(handle);
    if (it == g_playing.end() || (only && it->second.stream.get() != only))
        return nullptr;
    std::shared_ptr<LiveStream> stream = std::move(it->second.stream);
    g_playing.erase(it);
    return stream;
}

} // namespace

int Zv_IpcClient_LivePlay(int handle, const unsigned char* playParam, Zv_IpcClient_PictureCallback callback,
                          void* user)
{
    // Without a parameter block the main stream is used; the byte is unsigned, so only 0 and 1
    // pass the check below.
    const int streamIndex = playParam ? playParam[0] : 0;
    const std::shared_ptr<CameraSession> session = zvIpcSession(handle);
    if (!callback || streamIndex > 1 || !session)
        return -1;
    QString address;
    if (session->streamAddress(streamIndex, address) != kCameraOk)
        return -1;
    const CameraCredentials credentials = session->credentials();
    QByteArray url = RtspAddress::withCredentials(address, credentials.user, credentials.password);
    if (url.isEmpty()) {
        qDebug() << "live play: the camera handed out no usable rtsp address";
        return -1;
    }
    // The mask keeps the stream handle non-negative once the counter wraps past the largest int.
    const int streamHandle = g_nextStreamHandle.fetch_add(1) & 0x7fffffff;
    // The lambda captures the caller's function, the stream handle and the user pointer by value,
    // so it needs nothing from this frame.
    auto stream = std::make_shared<LiveStream>(std::move(url), [=](const LivePicture& picture) {
        callback(streamHandle, kZvIpcPictureKind, picture.rgb, nullptr, picture.width, picture.height, user);
    });
    // Registered before it opens, so that a stop reaches an open that hangs.
    if (const std::shared_ptr<LiveStream> previous = replace(handle, Playing{streamHandle, stream}))
        previous->stop();
    if (stream->start())
        return streamHandle;
    // Removes the entry only if it still holds this stream; a newer play on the same handle that
    // already replaced it is left registered.
    take(handle, stream.get());
    stream->stop();
    return -1;
}

int Zv_IpcClient_StopLivePlay(int handle)
{
    // Takes whatever stream the handle has, whichever call started it.
    const std::shared_ptr<LiveStream> stream = take(handle);
    if (!stream)
        return -1;
    stream->stop();
    return 0;
}

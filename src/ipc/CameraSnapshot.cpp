/*
 * Logs into a camera, starts its live stream with a picture callback, and waits on a condition
 * variable until the stream's thread hands over the first picture or the timeout ends.
 * FirstPicture is the state the two threads share: the callback fills it under its mutex and
 * notifies, and take() waits on it, stops the stream, then copies it out. The outcome tells a
 * login failure, a stream failure or no picture, or carries the RGB bytes with their width and
 * height.
 */
#include "CameraSnapshot.h"

#include "sdk/LivePicture.h"
#include "sdk/ZvIpcLivePlay.h"
#include "sdk/ZvIpcSdk.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// The first picture, handed over from the stream's thread.
struct FirstPicture
{
    std::mutex mutex;
    std::condition_variable arrived;
    QByteArray rgb;
    int width = 0;
    int height = 0;

    static void onPicture(int, int kind, const unsigned char* data, void*, int width, int height, void* user)
    {
        auto* self = static_cast<FirstPicture*>(user);
        // Pictures of any other kind are ignored.
        if (kind != kZvIpcPictureKind)
            return;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            // Only the first picture is kept; later ones are dropped.
            if (!self->rgb.isEmpty())
                return;
            // The library hands out allowed sizes only, whose bytes fit a QByteArray.
            self->rgb = QByteArray(reinterpret_cast<const char*>(data),
                                   int(LivePictureSize::rgbBytes(width, height)));
            self->width = width;
            self->height = height;
        }
        // The notify comes after the lock is released, so the waiting thread can take the mutex at
        // once.
        self->arrived.notify_all();
    }
};

} // namespace

CameraSnapshot::Outcome CameraSnapshot::take(const QString& address, int port, const QString& user,
                                             const QByteArray& password, int stream, int timeoutMs)
{
    Outcome outcome;
    const QByteArray host = address.toLatin1();
    const int handle = Zv_Ipc_Login(host.constData(), host.constData(), port, user.toUtf8().constData(),
                                    password.constData(), 0);
    // The library's last error is read right after the login, whether or not it failed.
    outcome.lastError = Zv_Sdk_GetLastError();
    if (handle < 0) {
        outcome.result = Result::LoginFailed;
        return outcome;
    }
    FirstPicture first;
    // The first byte of the play parameters picks the stream; the remaining bytes are zero.
    unsigned char param[kZvIpcPlayParamSize] = {static_cast<unsigned char>(stream)};
    if (Zv_IpcClient_LivePlay(handle, param, &FirstPicture::onPicture, &first) < 0) {
        outcome.result = Result::PlayFailed;
        return outcome;
    }
    {
        std::unique_lock<std::mutex> lock(first.mutex);
        // The predicate covers spurious wakeups and a picture that arrived before the wait began;
        // on timeout rgb stays empty.
        first.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return !first.rgb.isEmpty(); });
    }
    Zv_IpcClient_StopLivePlay(handle);
    // An empty rgb after the wait means the timeout ran out, which gives NoPicture.
    outcome.result = first.rgb.isEmpty() ? Result::NoPicture : Result::Ok;
    outcome.rgb = first.rgb;
    outcome.width = first.width;
    outcome.height = first.height;
    return outcome;
}

#pragma once

#include "ipc/CameraLoginCache.h"
#include "sdk/ZvIpcLivePlay.h"

#include <QString>

// The camera a preview is for, as its table row names it.
struct PreviewCamera
{
    QString mac;
    QString address;
    int port = 80;
};

// One line for the operation log; id 0 means there is nothing to say.
struct PreviewLogLine
{
    int messageId = 0;
    QString text;
    bool failure = false;
};

// Who shows the pictures of a preview. showPicture is called on the stream's thread.
class PreviewPictureSink
{
public:
    virtual ~PreviewPictureSink() = default;
    virtual void showPicture(const unsigned char* data, int width, int height) = 0;
    virtual void clearPicture() = 0;
    virtual void setPlaying(bool playing) = 0;

protected:
    PreviewPictureSink() = default;
    PreviewPictureSink(const PreviewPictureSink&) = default;
    PreviewPictureSink& operator=(const PreviewPictureSink&) = default;
};

// The camera library's live-play calls; tests put their own in.
struct LivePlayCalls
{
    int (*play)(int handle, const unsigned char* playParam, Zv_IpcClient_PictureCallback callback,
                void* user);
    int (*stop)(int handle);
};

// Play and Stop of the preview page: one camera's live stream at a time, logged in with a handle that
// belongs to that camera and those credentials, its pictures handed to the sink.
class LivePreview
{
public:
    explicit LivePreview(PreviewPictureSink& sink,
                         LivePlayCalls calls = {&Zv_IpcClient_LivePlay, &Zv_IpcClient_StopLivePlay});
    // Stops a running stream: no picture reaches the sink afterwards.
    ~LivePreview();
    LivePreview(const LivePreview&) = delete;
    LivePreview& operator=(const LivePreview&) = delete;

    // What the Play/Stop button does. Starting refuses a camera being upgraded before any login;
    // stopping acts on the running stream, whatever camera is checked now.
    PreviewLogLine toggle(const PreviewCamera& camera, const QString& user, const QString& password,
                          bool upgrading);
    // Starts the running stream again on its handle (after the table changed under it). A start that
    // fails leaves the preview stopped and says so.
    PreviewLogLine restore();
    // Stops without a message (the page goes).
    void stop();

    bool isPlaying() const { return m_playHandle >= 0; }
    PreviewCamera playingCamera() const { return m_playing; }

    // The message of a login that failed before a start, by the library's last error.
    static PreviewLogLine loginFailure(int lastError);

private:
    static void onPicture(int streamHandle, int kind, const unsigned char* data, void* reserved, int width,
                          int height, void* user);
    PreviewLogLine start(int handle);

    PreviewPictureSink& m_sink;
    LivePlayCalls m_calls;
    CameraLoginCache m_login;
    PreviewCamera m_playing;
    int m_playHandle = -1;
};

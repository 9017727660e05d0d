/*
 * Runs one camera's live stream for the preview page and turns each outcome into a line for the
 * operation log. toggle logs in through the login cache and hands the handle to start. start asks
 * the library to play and registers onPicture, with this object as the user pointer. A play handle
 * of -1 means nothing is playing, and stop and restore work on the stored handle.
 */
#include "LivePreview.h"

#include "base/Language.h"
#include "sdk/ZvIpcSdk.h"

#include <array>

namespace {

PreviewLogLine line(int id, const char* english, bool failure)
{
    return {id, langText(id, QString::fromUtf8(english)), failure};
}

} // namespace

LivePreview::LivePreview(PreviewPictureSink& sink, LivePlayCalls calls) : m_sink(sink), m_calls(calls) {}

LivePreview::~LivePreview()
{
    stop();
}

PreviewLogLine LivePreview::loginFailure(int lastError)
{
    switch (lastError) {
    case kZvErrorUnreachable:
        return line(86009, "Fail to play video. Please check the network settings.", true);
    case kZvErrorNoPermission:
        return line(63030, "Fail to login, no permission.", true);
    default:
        return line(86010, "Fail to play video. Please check your username and password.", true);
    }
}

PreviewLogLine LivePreview::toggle(const PreviewCamera& camera, const QString& user, const QString& password,
                                   bool upgrading)
{
    // Stopping is checked first, so a press while playing stops the running stream even when
    // another camera is checked.
    if (isPlaying()) {
        stop();
        return line(86001, "Stop video successfully.", false);
    }
    if (upgrading)
        return line(86005, "Fail to play video.", true);
    int lastError = 0;
    const int handle = m_login.handleFor(camera.mac, camera.address, camera.port, user, password, &lastError);
    if (handle < 0)
        return loginFailure(lastError);
    // Set before start, so it names this camera even when the start then fails.
    m_playing = camera;
    return start(handle);
}

PreviewLogLine LivePreview::start(int handle)
{
    const std::array<unsigned char, kZvIpcPlayParamSize> param{}; // byte 0 = 0: the main stream
    if (m_calls.play(handle, param.data(), &LivePreview::onPicture, this) < 0) {
        // The camera may have dropped the session: the next Play logs in again.
        m_login.clear();
        return line(86005, "Fail to play video.", true);
    }
    // Set only after play succeeded, so a failed start leaves it at -1 and isPlaying false.
    m_playHandle = handle;
    m_sink.setPlaying(true);
    return line(86000, "Play video successfully.", false);
}

PreviewLogLine LivePreview::restore()
{
    if (!isPlaying())
        return {};
    // The handle is taken before stop resets m_playHandle to -1.
    const int handle = m_playHandle;
    stop();
    return start(handle);
}

void LivePreview::stop()
{
    if (!isPlaying())
        return;
    m_calls.stop(m_playHandle);
    m_playHandle = -1;
    m_sink.setPlaying(false);
    m_sink.clearPicture();
}

void LivePreview::onPicture(int /*streamHandle*/, int kind, const unsigned char* data, void* /*reserved*/,
                            int width, int height, void* user)
{
    // Runs on the stream's thread. Frames of any other kind, and calls without the user pointer,
    // are dropped.
    if (kind == kZvIpcPictureKind && user)
        static_cast<LivePreview*>(user)->m_sink.showPicture(data, width, height);
}

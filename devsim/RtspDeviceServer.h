#pragma once

#include "SimFleet.h"

#include <QString>
#include <memory>

// Serves every camera's live video over RTSP: one server per port on every address of the device
// namespace; a connection belongs to the camera whose address it reached and finds that camera's
// mounts ("/stream0" main, "/stream1" sub, a live SMPTE colour-bar test pattern encoded as H.264 or
// H.265) behind Digest authentication on its user and password. Runs GStreamer's RTSP server on a
// thread of its own; knobs per camera in SimRtspKnobs.
class RtspDeviceServer
{
public:
    explicit RtspDeviceServer(const SimFleet& fleet);
    ~RtspDeviceServer();
    RtspDeviceServer(const RtspDeviceServer&) = delete;
    RtspDeviceServer& operator=(const RtspDeviceServer&) = delete;

    bool open(QString& error);

private:
    std::unique_ptr<struct RtspServerState> m_state;
};

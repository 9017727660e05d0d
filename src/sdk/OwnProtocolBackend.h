#pragma once

#include "CameraBackend.h"

class HttpClient;

// Our own device protocol: JSON actions (DeviceActions) over HTTP with Digest authentication.
class OwnProtocolBackend final : public CameraBackend
{
public:
    struct Timeouts
    {
        int connectMs = 5000;
        int inactivityMs = 10000;
    };

    explicit OwnProtocolBackend(HttpClient& client);
    OwnProtocolBackend(HttpClient& client, Timeouts timeouts);

    std::shared_ptr<CameraSession> open(const CameraEndpoint& endpoint, const QString& user,
                                        const QString& password, CameraLoginError& error) override;

private:
    HttpClient& m_client;
    Timeouts m_timeouts;
};

#pragma once

#include "DigestAuth.h"
#include "HttpClient.h"

#include <QByteArray>
#include <mutex>

// Requests to one device under one user: the device's nonce is learnt once and every later request is
// signed with it and the next nonce count, so a request goes out once. A body is never sent to learn a
// nonce: when none is known yet, a bodiless request to probeTarget fetches it first, and large bodies
// wait for the device's go-ahead (Expect: 100-continue), so a refused nonce costs no body either.
class DigestSession
{
public:
    DigestSession(HttpClient& client, QByteArray origin, QByteArray user, QByteArray password,
                  QByteArray probeTarget);

    // request.url holds only the target ("/path?query"); the origin is put in front.
    HttpResponse send(const HttpRequest& request);

private:
    HttpResponse sendSigned(HttpRequest request, const QByteArray& target);
    bool learnChallenge(const HttpResponse& response);

    HttpClient& m_client;
    const QByteArray m_origin;
    const QByteArray m_user;
    const QByteArray m_password;
    const QByteArray m_probeTarget;
    std::mutex m_mutex;
    DigestAuth::Challenge m_challenge;
    QByteArray m_cnonce;
    quint32 m_nonceCount = 0;
};

/*
 * Signs HTTP requests to one device with Digest authentication, keeping the last learnt challenge
 * and a nonce count under a mutex so concurrent callers share them. `send` decides whether a probe
 * or a retry is needed, `sendSigned` adds the Authorization header and prefixes the origin, and
 * `learnChallenge` replaces the challenge only from a 401 that carries a valid Digest challenge.
 */
#include "DigestSession.h"

DigestSession::DigestSession(HttpClient& client, QByteArray origin, QByteArray user, QByteArray password,
                             QByteArray probeTarget)
    : m_client(client), m_origin(std::move(origin)), m_user(std::move(user)), m_password(std::move(password)),
      m_probeTarget(std::move(probeTarget)), m_cnonce(DigestAuth::makeCnonce())
{}

bool DigestSession::learnChallenge(const HttpResponse& response)
{
    if (response.status != 401)
        return false;
    const DigestAuth::Challenge challenge =
        DigestAuth::parseChallenge(response.headers.value("www-authenticate"));
    if (!challenge.valid)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_challenge = challenge;
    // A new server nonce restarts counting, so the next signed request carries nc 1.
    m_nonceCount = 0;
    return true;
}

HttpResponse DigestSession::sendSigned(HttpRequest request, const QByteArray& target)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Until a challenge is known the request goes unsigned; the pre-increment under the lock
        // gives each request, even from different threads, its own nonce count.
        if (m_challenge.valid)
            request.headers.append(
                qMakePair(QByteArray("Authorization"),
                          DigestAuth::authorization(m_challenge, m_user, m_password, request.method, target,
                                                    m_cnonce, ++m_nonceCount)));
    }
    // The target passed in, not request.url, is both signed as the Digest uri and appended to the
    // origin, so the two always agree.
    request.url = m_origin + target;
    return m_client.perform(request);
}

HttpResponse DigestSession::send(const HttpRequest& request)
{
    const QByteArray target = request.url;
    const bool hasBody = !request.body.isEmpty() || !request.bodyFile.isEmpty();
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        known = m_challenge.valid;
    }
    // A request with a body never goes out unsigned: a bodiless GET to the probe target fetches
    // the challenge first, and if that answer is not a usable 401 challenge it is returned to the
    // caller in place of the request's own answer.
    if (!known && hasBody) {
        HttpRequest probe;
        probe.connectTimeoutMs = request.connectTimeoutMs;
        probe.inactivityTimeoutMs = request.inactivityTimeoutMs;
        probe.url = m_origin + m_probeTarget;
        HttpResponse answer = m_client.perform(probe);
        if (!learnChallenge(answer))
            return answer;
    }
    HttpResponse response = sendSigned(request, target);
    // Only a fresh nonce (or the first one) is worth a second try; a wrong password stays wrong.
    const bool firstChallenge = !known && !hasBody;
    const bool stale = response.status == 401 &&
                       DigestAuth::parseChallenge(response.headers.value("www-authenticate")).stale;
    if ((firstChallenge || stale) && learnChallenge(response))
        response = sendSigned(request, target);
    return response;
}

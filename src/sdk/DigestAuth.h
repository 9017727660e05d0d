#pragma once

#include <QByteArray>
#include <QMap>

// HTTP Digest access authentication (RFC 7616) with qop "auth", MD5 or SHA-256.
namespace DigestAuth {

struct Challenge
{
    QByteArray realm;
    QByteArray nonce;
    QByteArray opaque;
    QByteArray algorithm = "MD5"; // "MD5" or "SHA-256"
    bool qopAuth = false;         // the server offered qop "auth"
    bool stale = false;
    bool valid = false;
};

// Parses the value of a WWW-Authenticate header ("Digest realm=..., nonce=..."). Unknown parameters
// are ignored; a challenge without realm or nonce, or with an algorithm we do not speak, is invalid.
Challenge parseChallenge(const QByteArray& headerValue);

// Parses the parameters of an Authorization header of the Digest scheme into a lower-case keyed map;
// empty when the scheme is not Digest or the text is malformed.
QMap<QByteArray, QByteArray> parseParameters(const QByteArray& headerValue);

// The response hash of one request.
QByteArray response(const Challenge& challenge, const QByteArray& user, const QByteArray& password,
                    const QByteArray& method, const QByteArray& uri, const QByteArray& cnonce, quint32 nc);

// The whole Authorization header value for one request.
QByteArray authorization(const Challenge& challenge, const QByteArray& user, const QByteArray& password,
                         const QByteArray& method, const QByteArray& uri, const QByteArray& cnonce,
                         quint32 nc);

// A fresh client nonce.
QByteArray makeCnonce();

} // namespace DigestAuth

/*
 * Implements the client and parsing side of HTTP Digest authentication. A WWW-Authenticate value
 * is split into lower-case keyed parameters and becomes a Challenge, marked valid only when realm
 * and nonce are present and the algorithm is MD5 or SHA-256. From a Challenge plus the user,
 * password, method, URI, client nonce and nonce count, `response` computes the hex digest and
 * `authorization` wraps it into a full header value. `makeCnonce` supplies the random client nonce
 * the caller keeps across requests.
 */
#include "DigestAuth.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

QCryptographicHash::Algorithm hashOf(const QByteArray& algorithm)
{
    // Any algorithm other than a case-insensitive "SHA-256" hashes with MD5; parseChallenge has
    // already rejected unknown names by marking the challenge invalid.
    return algorithm.compare("SHA-256", Qt::CaseInsensitive) == 0 ? QCryptographicHash::Sha256
                                                                  : QCryptographicHash::Md5;
}

QByteArray hexHash(const QByteArray& text, QCryptographicHash::Algorithm algorithm)
{
    // Digest compares lower-case hex text, and each intermediate hash (HA1, HA2) is hashed again
    // in this hex form, not as raw bytes.
    return QCryptographicHash::hash(text, algorithm).toHex();
}

// Splits "a=b, c=\"d, e\"" into pairs; quoted values may hold commas and escaped characters.
bool splitParameters(const QByteArray& text, QMap<QByteArray, QByteArray>& out)
{
    // Example: `realm="a\"b, c", nonce=xyz` yields realm → `a"b, c` and nonce → `xyz`. Separators
    // are spaces, tabs and commas, and a quoted value keeps its commas.
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == ',' || text[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        const int keyStart = i;
        while (i < n && text[i] != '=' && text[i] != ',' && text[i] != ' ')
            ++i;
        const QByteArray key = text.mid(keyStart, i - keyStart).trimmed().toLower();
        while (i < n && text[i] == ' ')
            ++i;
        // A key with no '=' after it, such as a bare "stale", rejects the whole text, and the
        // caller then returns an empty map.
        if (key.isEmpty() || i >= n || text[i] != '=')
            return false;
        ++i;
        while (i < n && text[i] == ' ')
            ++i;
        QByteArray value;
        if (i < n && text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                // A backslash takes the next character literally; a backslash that is the last
                // character falls through and is kept as is.
                if (text[i] == '\\' && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == '"') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value += text[i++];
                }
            }
            // An opening quote without a closing one makes the whole header malformed rather than
            // taking the rest as the value.
            if (!closed)
                return false;
        } else {
            const int valueStart = i;
            while (i < n && text[i] != ',')
                ++i;
            // An unquoted value runs to the next comma and is trimmed, so `algorithm = MD5 ,`
            // gives "MD5".
            value = text.mid(valueStart, i - valueStart).trimmed();
        }
        // A repeated key replaces the earlier value, so the last occurrence wins.
        out.insert(key, value);
    }
    return true;
}

// Escapes quotes and backslashes so that splitParameters on the server side reads the value back
// unchanged.
QByteArray quoted(const QByteArray& value)
{
    QByteArray out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

} // namespace

QMap<QByteArray, QByteArray> DigestAuth::parseParameters(const QByteArray& headerValue)
{
    const QByteArray text = headerValue.trimmed();
    QMap<QByteArray, QByteArray> parameters;
    // The scheme is matched only as "Digest " or "digest " followed by a space; the 7 characters
    // skipped are that prefix.
    if (!text.startsWith("Digest ") && !text.startsWith("digest "))
        return {};
    if (!splitParameters(text.mid(7), parameters))
        return {};
    return parameters;
}

DigestAuth::Challenge DigestAuth::parseChallenge(const QByteArray& headerValue)
{
    Challenge challenge;
    const QMap<QByteArray, QByteArray> parameters = parseParameters(headerValue);
    challenge.realm = parameters.value("realm");
    challenge.nonce = parameters.value("nonce");
    challenge.opaque = parameters.value("opaque");
    challenge.algorithm = parameters.value("algorithm", "MD5");
    challenge.stale = parameters.value("stale").compare("true", Qt::CaseInsensitive) == 0;
    // qop may list several options, such as "auth,auth-int"; only an exact "auth" entry enables
    // the qop form.
    for (const QByteArray& qop : parameters.value("qop").split(','))
        challenge.qopAuth = challenge.qopAuth || qop.trimmed() == "auth";
    const bool knownAlgorithm = challenge.algorithm.compare("MD5", Qt::CaseInsensitive) == 0 ||
                                challenge.algorithm.compare("SHA-256", Qt::CaseInsensitive) == 0;
    // An opaque value is optional and does not affect validity.
    challenge.valid = !challenge.realm.isEmpty() && !challenge.nonce.isEmpty() && knownAlgorithm;
    return challenge;
}

QByteArray DigestAuth::response(const Challenge& challenge, const QByteArray& user,
                                const QByteArray& password, const QByteArray& method, const QByteArray& uri,
                                const QByteArray& cnonce, quint32 nc)
{
    const QCryptographicHash::Algorithm algorithm = hashOf(challenge.algorithm);
    const QByteArray ha1 = hexHash(user + ':' + challenge.realm + ':' + password, algorithm);
    const QByteArray ha2 = hexHash(method + ':' + uri, algorithm);
    // Without qop the response is H(HA1:nonce:HA2), with no nonce count or client nonce.
    if (!challenge.qopAuth)
        return hexHash(ha1 + ':' + challenge.nonce + ':' + ha2, algorithm);
    // The nonce count is 8 lower-case hex digits, so nc 1 gives "00000001" and nc 255 gives
    // "000000ff"; authorization formats it the same way so the header matches the hash.
    const QByteArray ncText = QByteArray::number(nc, 16).rightJustified(8, '0');
    return hexHash(ha1 + ':' + challenge.nonce + ':' + ncText + ':' + cnonce + ":auth:" + ha2, algorithm);
}

QByteArray DigestAuth::authorization(const Challenge& challenge, const QByteArray& user,
                                     const QByteArray& password, const QByteArray& method,
                                     const QByteArray& uri, const QByteArray& cnonce, quint32 nc)
{
    // The algorithm token goes unquoted while the other values are quoted and escaped.
    QByteArray header = "Digest username=" + quoted(user) + ", realm=" + quoted(challenge.realm) +
                        ", uri=" + quoted(uri) + ", algorithm=" + challenge.algorithm +
                        ", nonce=" + quoted(challenge.nonce);
    // nc, cnonce and qop are sent only when the server offered qop "auth", matching the hash form
    // that `response` chose.
    if (challenge.qopAuth)
        header += ", nc=" + QByteArray::number(nc, 16).rightJustified(8, '0') + ", cnonce=" + quoted(cnonce) +
                  ", qop=auth";
    header += ", response=" + quoted(response(challenge, user, password, method, uri, cnonce, nc));
    // opaque is echoed back only when the challenge carried one.
    if (!challenge.opaque.isEmpty())
        header += ", opaque=" + quoted(challenge.opaque);
    return header;
}

QByteArray DigestAuth::makeCnonce()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    // 16 random bytes from the system generator become 32 hex characters.
    return QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex();
}

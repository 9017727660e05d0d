#include "RtspAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// Everything but RFC 3986's unreserved characters is encoded, so ':' and '@' inside a user name or a
// password cannot end the user information early.
QByteArray encoded(const QString& text)
{
    return text.toUtf8().toPercentEncoding();
}

} // namespace

QByteArray RtspAddress::withCredentials(const QString& address, const QString& user, const QString& password)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("rtsp") || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return {};
    QByteArray result = "rtsp://";
    if (!user.isEmpty() || !password.isEmpty())
        result += encoded(user) + ':' + encoded(password) + '@';
    const QByteArray rest = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveUserInfo);
    return result + (rest.startsWith("//") ? rest.mid(2) : rest);
}

QString RtspAddress::withoutCredentials(const QString& text)
{
    static const QRegularExpression userInfo(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://)[^/@\s]*@)"));
    QString cleaned = text;
    return cleaned.replace(userInfo, QStringLiteral("\\1"));
}

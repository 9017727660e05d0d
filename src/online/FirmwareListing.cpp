/*
 * Turns a directory page's HTML into download entries. Each anchor is matched coarsely, then split
 * into its quoted href and its text, and only links whose text mentions ".zip" are checked
 * further. A link that fails a check adds its href and a reason to refused instead of an entry.
 */
#include "online/FirmwareListing.h"

#include <QRegularExpression>

namespace {

// The scan stops once this many entries are accepted.
constexpr int kMaxEntries = 5000;
constexpr int kMaxNameLength = 255;

} // namespace

bool isPlainFileName(const QString& name)
{
    // Any ".." refuses the name, so "a..zip" is refused too, along with empty names and names over
    // 255 characters.
    if (name.isEmpty() || name.size() > kMaxNameLength || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    // A lone "." passes the checks above and is refused here.
    return name != QLatin1String(".");
}

FirmwareListing parseFirmwareListing(const QByteArray& html, const QUrl& siteRoot)
{
    static const QRegularExpression anchor(QStringLiteral("<A HREF=(.*?)</A>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    // The greedy href group runs to the last "\">" inside the outer match, which the first pattern
    // already ended at the first "</A>".
    static const QRegularExpression parts(QStringLiteral("<A HREF=\\\"(.*)\">(.*?)</A>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    FirmwareListing listing;
    const QString page = QString::fromUtf8(html);
    auto it = anchor.globalMatch(page);
    while (it.hasNext() && listing.entries.size() < kMaxEntries) {
        const QRegularExpressionMatch match = it.next();
        const QRegularExpressionMatch inner = parts.match(match.captured(0));
        if (!inner.hasMatch())
            continue;
        const QString href = inner.captured(1);
        const QString text = inner.captured(2);
        if (!text.contains(QLatin1String(".zip"), Qt::CaseInsensitive))
            continue;
        const QUrl link(href, QUrl::StrictMode);
        const QUrl absolute = siteRoot.resolved(link);
        // A relative href is resolved against siteRoot; a link that does not parse in strict mode,
        // or does not resolve, is refused.
        if (!link.isValid() || !absolute.isValid()) {
            listing.refused << href + QStringLiteral(": not a valid address");
            continue;
        }
        // Scheme, host and port must equal siteRoot's, and any user info is refused, so only the
        // page's own site is fetched.
        if (absolute.scheme() != siteRoot.scheme() || absolute.host() != siteRoot.host() ||
            absolute.port() != siteRoot.port() || !absolute.userInfo().isEmpty()) {
            listing.refused << href + QStringLiteral(": points to another host");
            continue;
        }
        // Both the raw and the decoded path: "%2e%2e" and "%2f" must not slip through.
        const QString rawPath = link.path(QUrl::FullyEncoded);
        const QString decodedPath = link.path(QUrl::FullyDecoded);
        if (rawPath.contains(QLatin1String("..")) || decodedPath.contains(QLatin1String(".."))) {
            listing.refused << href + QStringLiteral(": contains \"..\"");
            continue;
        }
        // The name is cut from the encoded path and decoded afterwards, so an encoded "%2f"
        // becomes a "/" that isPlainFileName refuses.
        const QString encodedName = rawPath.section(QLatin1Char('/'), -1);
        const QString name = QUrl::fromPercentEncoding(encodedName.toUtf8());
        if (!isPlainFileName(name)) {
            listing.refused << href + QStringLiteral(": not a plain file name");
            continue;
        }
        listing.entries << FirmwareEntry{name, text.trimmed(), absolute};
    }
    return listing;
}

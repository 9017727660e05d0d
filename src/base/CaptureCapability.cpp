/*
 * Reports whether this process holds the two Linux capabilities that raw-frame search needs. It
 * reads the effective set the kernel publishes in /proc/self/status. It also words the remedy
 * shown when they are missing.
 */
#include "base/CaptureCapability.h"

#include <QFile>
#include <QRegularExpression>

CaptureCapability CaptureCapability::current()
{
    CaptureCapability caps;
    QFile status(QStringLiteral("/proc/self/status"));
    // When the status file cannot be read or has no CapEff line, both flags stay false, so raw
    // search counts as unavailable.
    if (!status.open(QIODevice::ReadOnly))
        return caps;
    const QString text = QString::fromLatin1(status.readAll());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^CapEff:\\s*([0-9a-fA-F]+)"), QRegularExpression::MultilineOption)
            .match(text);
    if (!match.hasMatch())
        return caps;
    // CapEff is a hexadecimal bit mask indexed by capability number: for example 3000 sets bits 12
    // and 13, so netAdmin and netRaw both come out true.
    const quint64 effective = match.captured(1).toULongLong(nullptr, 16);
    constexpr int kCapNetAdmin = 12;
    constexpr int kCapNetRaw = 13;
    caps.netAdmin = (effective >> kCapNetAdmin) & 1U;
    caps.netRaw = (effective >> kCapNetRaw) & 1U;
    return caps;
}

QString CaptureCapability::missingMessage(const QString& programPath)
{
    return QStringLiteral("Raw-frame device search needs capture rights, which this process lacks; only UDP "
                          "search will run. Run as root, or once: setcap cap_net_raw,cap_net_admin+eip %1")
        .arg(programPath);
}

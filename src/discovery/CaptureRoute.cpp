/*
 * Chooses once per process how raw frames are captured and hands out the matching CaptureOpener.
 * decision() tries the helper first, then this process's own capture rights, else UDP only, and
 * logs why the helper was passed over.
 */
#include "discovery/CaptureRoute.h"

#include "base/CaptureCapability.h"
#include "discovery/capture/HelperCapture.h"
#include "discovery/capture/ZvspCapture.h"
#include "discovery/capture/ZvspPcapCapture.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QStringList>

namespace {

const QString kHelperName = QStringLiteral("kestrix-capture");

struct Decision
{
    CaptureRoute::Kind kind = CaptureRoute::Kind::UdpOnly;
    QString helper;
};

const Decision& decision()
{
    // The lambda runs on the first call only and every later call returns its result, so
    // installing the helper or gaining rights takes effect only after a restart.
    static const Decision decided = [] {
        Decision result;
        result.helper = CaptureRoute::helperPath();
        QString reason = QStringLiteral("no capture helper installed");
        if (!result.helper.isEmpty() && HelperCaptureOpener::helperCanCapture(result.helper, &reason))
            result.kind = CaptureRoute::Kind::Helper;
        else
            qDebug().noquote() << "capture helper" << result.helper << "not used:" << reason;
        // Direct is tried only when the helper was not chosen.
        if (result.kind == CaptureRoute::Kind::UdpOnly && CaptureCapability::current().netRaw)
            result.kind = CaptureRoute::Kind::Direct;
        return result;
    }();
    return decided;
}

} // namespace

namespace CaptureRoute {

Kind current()
{
    return decision().kind;
}

QString helperPath()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    // The copy beside the program is checked before the one under ../libexec/kestrix-tools.
    const QStringList candidates{programDir + QLatin1Char('/') + kHelperName,
                                 programDir + QStringLiteral("/../libexec/kestrix-tools/") + kHelperName};
    for (const QString& candidate : candidates) {
        const QFileInfo file(candidate);
        if (file.exists() && !file.isDir())
            return file.canonicalFilePath();
    }
    return QString();
}

QString udpOnlyNotice()
{
    return CaptureCapability::missingMessage(QCoreApplication::applicationFilePath());
}

} // namespace CaptureRoute

CaptureOpener& CaptureOpener::system()
{
    static PcapCaptureOpener direct;
    // Direct and UdpOnly both get this same pcap opener.
    if (CaptureRoute::current() != CaptureRoute::Kind::Helper)
        return direct;
    static HelperCaptureOpener helper(decision().helper);
    return helper;
}

CaptureOpener& CaptureOpener::promiscuous()
{
    // The capture helper opens its adapters the way it is built to; without it this process opens them.
    if (CaptureRoute::current() == CaptureRoute::Kind::Helper)
        return system();
    static PcapCaptureOpener direct(true);
    return direct;
}

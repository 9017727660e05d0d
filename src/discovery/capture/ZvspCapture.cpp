/*
 * Builds the text capture filters that engines install: one protocol, excluding frames sent from a
 * given MAC.
 */
#include "discovery/capture/ZvspCapture.h"

namespace {

// mac must hold at least six bytes. The pattern takes the protocol string, then the six bytes.
QString filterText(const char* pattern, const char* protocol, const quint8* mac)
{
    return QString::asprintf(pattern, protocol, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

} // namespace

namespace ZvspCaptureFilter {

QString forAdapter(const quint8* adapterMac)
{
    return filterText("%s and ether src not %02x:%02x:%02x:%02x:%02x:%02x", "(ether proto 0x0809)",
                      adapterMac);
}

QString initial(const quint8* pciMac)
{
    return filterText("%s and ether src not %.2x:%.2x:%.2x:%.2x:%.2x:%.2x", "ether proto 0x0809", pciMac);
}

} // namespace ZvspCaptureFilter

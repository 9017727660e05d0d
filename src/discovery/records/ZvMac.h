#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <cstddef>

// The three text forms of a device MAC address and their readers, in one place so that every list,
// table and protocol document agrees on how a MAC is written and compared.
namespace ZvMac {

constexpr int kSize = 6;

// Display and list form, also the identity key: "AA:BB:CC:00:11:22".
QString toDisplay(const quint8* mac);
// Colon form that protocol documents carry for a device: "aa:bb:cc:00:11:22".
QString toColonLower(const quint8* mac);
// Compact form of the requester's own MAC in request ids: "aabbcc001122".
QString toHexLower(const quint8* mac);

// The identity key of a MAC given as text in any case: upper-cased, otherwise unchanged.
QString normalized(const QString& text);

// Reads "aa:bb:cc:00:11:22" (either case, ':' or '-' between the bytes) into six bytes.
bool fromColonText(QStringView text, quint8* mac);
// Reads exactly twelve hex digits from text (either case) into six bytes.
bool fromHexDigits(const char* text, std::size_t length, quint8* mac);

bool equal(const quint8* a, const quint8* b);
bool isZero(const quint8* mac);

} // namespace ZvMac

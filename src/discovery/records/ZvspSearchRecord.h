#pragma once

#include "discovery/records/ZvIpcInfo.h"

#include <QString>

// What the protocol engine hands to its camera callback: the camera record plus the texts that only
// modify and challenge answers carry. It lives for the duration of the callback; callers copy what
// they keep.
struct ZvspSearchRecord : ZvIpcInfo
{
    QString resultText;          // "Result" of a modify answer other than "success"/"failed"
    char challengeKey[512] = {}; // "ChallengeKey"
    QString keyId;               // "KeyID"
};

#pragma once

#include "CameraBackend.h"
#include "HttpClient.h"

#include <QJsonObject>

// Reads a device's answer to one of our actions: a JSON object whose "result" is 0 on success.
namespace DeviceReply {

// kCameraOk, a device refusal 1..99 (for example the password rules), or a CameraResult failure;
// the reply object goes to reply when it parsed.
int parse(const HttpResponse& response, QJsonObject* reply = nullptr);

} // namespace DeviceReply

#pragma once

#include <memory>

class CameraSession;
class QJsonObject;
struct Zv_Nvr_IpcEntry;

// The session behind a login handle of the recorder library, or nullptr for an unknown or expired one.
std::shared_ptr<CameraSession> zvNvrSession(int handle);

// Reads the session's camera list into room for *count entries; *count becomes the number filled.
int zvNvrReadIpcList(CameraSession& session, Zv_Nvr_IpcEntry* list, int* count);
// The same from the values a recorder sent ({"cameras": [...]}): never more than the room, every text
// cut to its field and terminated.
void zvNvrIpcEntriesFromJson(const QJsonObject& values, Zv_Nvr_IpcEntry* list, int* count);

#pragma once

#include <memory>

class CameraSession;
struct Zv_Nvr_IpcEntry;

// The session behind a recorder library handle, or nullptr for an unknown or expired one.
std::shared_ptr<CameraSession> zvNvrSession(int handle);

// Reads the session's camera list into room for *count entries; *count becomes the number filled.
int zvNvrReadIpcList(CameraSession& session, Zv_Nvr_IpcEntry* list, int* count);

#pragma once

#include <memory>

class CameraSession;

// The session behind a login handle of the recorder library, or nullptr for an unknown or expired one.
std::shared_ptr<CameraSession> zvNvrSession(int handle);

#pragma once

// Live video of a logged-in camera: decoded pictures are handed to a callback on the stream's own
// thread. Nothing above the camera library sees how the stream is fetched or decoded.

constexpr int kZvIpcPlayParamSize = 40; // the play-parameter block the callers pass cleared to zero
constexpr int kZvIpcPictureKind = 0;    // callback kind of a decoded RGB24 picture (rows without padding)

// (stream handle, kind, data, reserved, width, height, user pointer given to Zv_IpcClient_LivePlay).
// data holds width * height * 3 bytes and is valid only during the call; reserved is null. Width and
// height are 1 to 8192.
using Zv_IpcClient_PictureCallback = void (*)(int streamHandle, int kind, const unsigned char* data,
                                              void* reserved, int width, int height, void* user);

// Starts the live stream of the camera behind the login handle; returns the stream handle (>= 0) or a
// negative value on failure. Byte 0 of the parameter block picks the stream: 0 main, 1 sub. Returns
// once the stream is open (or failed to open); a stream that stalls (no picture for 5 s) or ends
// later is reopened until StopLivePlay. A handle plays one stream: a second call replaces the first.
int Zv_IpcClient_LivePlay(int handle, const unsigned char* playParam, Zv_IpcClient_PictureCallback callback,
                          void* user);
// Stops the stream started on the handle, promptly even while it is blocked on the network; once it
// returns, the callback is not called again. Not to be called from the callback. -1 when none runs.
int Zv_IpcClient_StopLivePlay(int handle);

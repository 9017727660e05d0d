#pragma once

// Live video of a logged-in camera: decoded pictures are handed to a callback on the stream's own
// thread. Nothing above the camera library sees how the stream is fetched or decoded.

constexpr int kZvIpcPlayParamSize = 40; // the play-parameter block the callers pass cleared to zero
constexpr int kZvIpcPictureKind = 0;    // callback kind of a decoded RGB24 picture (rows without padding)

// (stream handle, kind, data, reserved, width, height, user pointer given to Zv_IpcClient_LivePlay)
using Zv_IpcClient_PictureCallback = void (*)(int streamHandle, int kind, const unsigned char* data,
                                              void* reserved, int width, int height, void* user);

// Starts the live stream of the camera behind the login handle; returns the stream handle (>= 0) or a
// negative value on failure. Byte 0 of the parameter block picks the stream: 0 main, 1 sub.
int Zv_IpcClient_LivePlay(int handle, const unsigned char* playParam, Zv_IpcClient_PictureCallback callback,
                          void* user);
// Stops the stream started on the handle; once it returns, the callback is not called again.
int Zv_IpcClient_StopLivePlay(int handle);

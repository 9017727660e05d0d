#pragma once

#include "ZvNvrSdk.h"

#include <cstddef>

// The recorder library's calls on a recorder's clock, its cameras and its users. Each takes the login
// handle first and returns 0 when done.

struct Zv_Nvr_SystemTime
{
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int utcOffsetMinutes; // east of UTC
    int daylightSaving;
    int ntpEnabled;
    char zone[64];
    char ntpServer[64];
};

// One camera a recorder records: 808 bytes, the connection state at byte 12 (2: connected), the
// address text at byte 20 and the name at byte 436.
struct Zv_Nvr_IpcEntry
{
    int channel;
    int port;
    int protocol;
    int state;
    int reserved;
    char address[416];
    char name[372];
};
static_assert(sizeof(Zv_Nvr_IpcEntry) == 808, "a camera entry is 808 bytes");
static_assert(offsetof(Zv_Nvr_IpcEntry, state) == 12 && offsetof(Zv_Nvr_IpcEntry, address) == 20 &&
                  offsetof(Zv_Nvr_IpcEntry, name) == 436,
              "the camera entry's members sit where its readers expect them");
constexpr int kZvNvrIpcConnected = 2;
// The most cameras one list call hands over.
constexpr int kZvNvrMaxIpcEntries = 256;

struct Zv_Nvr_User
{
    char name[kZvNvrUserSize];
    char password[kZvNvrPasswordSize]; // only written: a read leaves it empty
    int level;                         // 0 administrator, 1 operator, 2 viewer
    int enabled;
};

constexpr int kZvNvrMaxUsers = 16;
struct Zv_Nvr_UserList
{
    int count;
    Zv_Nvr_User users[kZvNvrMaxUsers];
};

int Zv_Nvr_Sdk_GetSystemTime(int handle, Zv_Nvr_SystemTime* time);
int Zv_Nvr_Sdk_SetSystemTime(int handle, const Zv_Nvr_SystemTime* time);
// list: room for *count entries; on success *count holds the number filled (at most the room).
int Zv_Nvr_Sdk_GetIpcList(int handle, Zv_Nvr_IpcEntry* list, int* count);
int Zv_Nvr_Sdk_GetUsers(int handle, Zv_Nvr_UserList* users);
// Adds the user, or changes the user of that name; an empty password keeps the current one.
int Zv_Nvr_Sdk_SetUser(int handle, const Zv_Nvr_User* user);

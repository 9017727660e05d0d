#pragma once

#include "sdk/SdkClient.h"
#include "sdk/ZvNvrSdk.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVector>
#include <functional>

// The status query of one recorder: log in with the recorder library, read its uptime and camera list;
// a recorder that refuses that login (error 12) is asked through the client library instead. Each step
// reports a status text, the uptime, log lines and the cameras to the caller, keyed by the recorder's
// address.

// The port the client library reaches recorders on unless the settings name another.
constexpr int kNvrClientPort = 6036;

struct NvrStatusTarget
{
    QString address;
    int sdkPort = 80;
    int clientPort = kNvrClientPort;
};

// The login, kept apart from the records the tables show.
struct NvrStatusLogin
{
    QString user;
    QString password;
};

struct NvrCameraEntry
{
    int channel = 0;
    int port = 0;
    int protocol = 0;
    int state = 0; // 2: connected
    QString address;
    QString name;
    bool connected() const;
};

// The calls a query makes: the recorder library and the client library, replaced in tests.
class NvrStatusLibraries
{
public:
    virtual ~NvrStatusLibraries() = default;
    virtual int login(const QByteArray& address, int port, const QByteArray& user,
                      const QByteArray& password) = 0;
    virtual int lastError() = 0;
    virtual int systemInfo(int handle, Zv_Nvr_SystemInfo& info) = 0;
    virtual int ipcList(int handle, QVector<Zv_Nvr_IpcEntry>& entries) = 0;
    virtual long clientInit(const QByteArray& address, int port, const QByteArray& user,
                            const QByteArray& password, int& error) = 0;
    virtual int clientIpcList(long handle, QVector<Zv_Nvr_IpcEntry>& entries) = 0;
    virtual int clientSysInfo(long handle, sdk_sysinfo& info) = 0;
    virtual void clientDeinit(long handle) = 0;

    // The libraries themselves; the client library keeps its key file in the folder of written files.
    static NvrStatusLibraries& system();
};

// Where a query's results go, in the order they arrive.
struct NvrStatusEvents
{
    std::function<void(const QString& target, const QString& status)> changeStatus;
    std::function<void(const QString& target, const QString& uptime)> changeUptime;
    std::function<void(const QString& text)> logMessage;
    std::function<void(const QString& target, const NvrCameraEntry& camera)> insertCamera;
};

namespace NvrStatusQuery {

// The status text of a client library init code (0 to 8); any other code reads as an init error.
QString clientInitText(int code);
// "camera: %1 connected: %2".
QString cameraSummary(int cameras, int connected);
QString invalidLoginText();
// "[ %1 ] login success." for the recorder at this address.
QString loginSuccessText(const QString& target);
QString inactiveText();

// Runs the whole query on the calling thread.
void run(const NvrStatusTarget& target, const NvrStatusLogin& login, NvrStatusLibraries& libraries,
         const NvrStatusEvents& events);

} // namespace NvrStatusQuery

Q_DECLARE_METATYPE(NvrCameraEntry)

#pragma once

#include <QString>

// What a camera page needs from the panel that holds it: the login typed on the search page, the
// operation log every camera page writes to, and a new search. Pages see only this, not the panel.
class IpcPageHost
{
public:
    virtual ~IpcPageHost() = default;

    virtual QString userName() const = 0;
    virtual QString password() const = 0;
    // Appends a line to the operation log (time-stamped; failures in red).
    virtual void writeLog(const QString& text, bool failure) = 0;
    // Searches again, so that the cameras announce a changed state.
    virtual void requestRefresh() = 0;

protected:
    IpcPageHost() = default;
    IpcPageHost(const IpcPageHost&) = default;
    IpcPageHost& operator=(const IpcPageHost&) = default;
};

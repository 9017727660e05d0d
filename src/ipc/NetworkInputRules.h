#pragma once

#include <QString>
#include <QStringList>

// The rules a new network setting must pass before anything is sent to a device. The camera page,
// the recorder page and the command line all check the same way and say the same thing, so the
// rules, their order and their messages live here and nowhere else.
namespace NetworkInputRules {

// Characters a device name must not contain, in the order the message lists them.
QString forbiddenNameCharacters();

bool isValidDeviceName(const QString& name);
// A classful unicast host address in canonical dotted form (no leading zeros, no blanks).
bool isValidIpAddress(const QString& text);
// A run of ones followed by zeros.
bool isValidNetmask(const QString& text);
// Gateways and DNS servers: first octet 0..223, last octet 0..254, in canonical dotted form.
bool isValidGatewayOrDns(const QString& text);
bool isValidPort(const QString& text);

struct Credentials
{
    QString userName;
    QString password;
};

struct Settings
{
    QString deviceName;
    QString ipAddress;
    QString port;
    QString netmask;
    QString gateway;
    QString dns;
};

enum class Field
{
    None,
    UserName,
    Password,
    DeviceName,
    IpAddress,
    Netmask,
    Gateway,
    Port,
    Dns,
};

struct Verdict
{
    Field field = Field::None; // the field to put the focus on; None when everything passed
    int messageId = 0;
    QString message;
    bool ok() const { return field == Field::None; }
};

struct CheckOptions
{
    bool checkCredentials = true;
    bool checkNameCharacters = true; // the recorder page has no device-name character rule
    bool nameRequired = true;        // false: an empty name keeps each device's own
};

// The first rule that fails, in the order a user reads the form: credentials, then each field's
// emptiness just before its own rule (name, address, netmask, gateway, port, DNS).
Verdict check(const Credentials& credentials, const Settings& settings, CheckOptions options = {});

// Addresses for count devices numbered from start (a valid address): the last octet counts up with
// no carry into the third. Refused (empty list, message in *refusal) when the range would run past
// .255 or end on the broadcast address of the class A, B or C network.
QStringList consecutiveAddresses(const QString& start, int count, QString* refusal = nullptr);

} // namespace NetworkInputRules

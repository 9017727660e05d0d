/*
 * Validates typed network settings field by field and numbers blocks of addresses for several
 * devices. Address text is first cut into octets by a lenient reader and then, where a rule
 * demands it, held to its canonical spelling. check walks the fields in form order and returns a
 * Verdict for the first failure. Each message is looked up by id, with English as the fallback, so
 * a caller can focus one field at a time.
 */
#include "ipc/NetworkInputRules.h"

#include "base/Language.h"

#include <array>
#include <optional>

namespace NetworkInputRules {

namespace {

using Octets = std::array<int, 4>;

// A decimal number of digits only (no sign, no blanks) of at most maxDigits digits, or -1.
int plainNumber(const QString& text, int maxDigits)
{
    // The digit bound keeps the value small: five digits are at most 99999, well inside int, and a
    // port of 99999 then fails only its range test.
    if (text.isEmpty() || text.size() > maxDigits)
        return -1;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// Four dot-separated decimal octets, each 0..255; leading zeros are allowed here.
std::optional<Octets> octetsOf(const QString& text)
{
    // A trailing or doubled dot yields an extra or empty part, which fails here or in plainNumber;
    // "1.2.3.4." has five parts.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    Octets octets{};
    for (int i = 0; i < 4; ++i) {
        octets[i] = plainNumber(parts[i], 3);
        if (octets[i] < 0 || octets[i] > 255)
            return std::nullopt;
    }
    return octets;
}

// Octets whose re-joined form is the text itself: "010.1.1.1", " 1.1.1.1" and "1.1.1" all fail.
std::optional<Octets> canonicalOctets(const QString& text)
{
    const auto octets = octetsOf(text);
    if (!octets)
        return std::nullopt;
    const QString rejoined =
        QStringLiteral("%1.%2.%3.%4").arg((*octets)[0]).arg((*octets)[1]).arg((*octets)[2]).arg((*octets)[3]);
    if (rejoined != text)
        return std::nullopt;
    return octets;
}

// An address field that holds only the dots of its input mask is as empty as a blank one.
bool isBlankAddress(const QString& text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char('.') && !c.isSpace())
            return false;
    }
    return true;
}

Verdict fail(Field field, int id, const QString& text)
{
    return Verdict{field, id, langText(id, text)};
}

Verdict emptyField(Field field)
{
    return fail(field, 90005, QStringLiteral("Field can't be empty."));
}

} // namespace

QString forbiddenNameCharacters()
{
    return QStringLiteral(";&/\\:*?'\"<>|%");
}

bool isValidDeviceName(const QString& name)
{
    const QString forbidden = forbiddenNameCharacters();
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return false;
    }
    return true;
}

bool isValidIpAddress(const QString& text)
{
    const auto octets = canonicalOctets(text);
    if (!octets)
        return false;
    const int first = (*octets)[0];
    // 127 and every first octet from 224 up are refused, leaving the class A, B and C ranges, less
    // the edge addresses below.
    if (first < 1 || first == 127 || first > 223)
        return false;
    // The lowest address of each class range and the broadcast address at the top of each range
    // would take a device off the network.
    static const char* const refused[] = {"1.0.0.0",         "126.255.255.255", "128.0.0.0",
                                          "191.255.255.255", "192.0.0.0",       "223.255.255.255"};
    for (const char* address : refused) {
        if (text == QLatin1String(address))
            return false;
    }
    return true;
}

bool isValidNetmask(const QString& text)
{
    // Leading zeros pass here, unlike in the address rules, since only the bit pattern is judged.
    const auto octets = octetsOf(text);
    if (!octets)
        return false;
    const quint32 value = (quint32((*octets)[0]) << 24) | (quint32((*octets)[1]) << 16) |
                          (quint32((*octets)[2]) << 8) | quint32((*octets)[3]);
    // For a run of ones followed by zeros, the two's complement is a single bit (or zero).
    const quint32 negated = ~value + 1u;
    return (negated & (negated - 1u)) == 0;
}

bool isValidGatewayOrDns(const QString& text)
{
    const auto octets = canonicalOctets(text);
    // A gateway or DNS with first octet 0 passes this rule, while any address ending in .255 does
    // not.
    return octets && (*octets)[0] <= 223 && (*octets)[3] <= 254;
}

bool isValidPort(const QString& text)
{
    const int port = plainNumber(text, 5);
    return port >= 1 && port <= 65535;
}

Verdict check(const Credentials& credentials, const Settings& settings, CheckOptions options)
{
    if (options.checkCredentials) {
        if (credentials.userName.isEmpty())
            return fail(Field::UserName, 90021, QStringLiteral("User can't be empty."));
        if (credentials.password.isEmpty())
            return fail(Field::Password, 90004, QStringLiteral("Password can't be empty."));
    }

    // Both name rules see the trimmed name. With nameRequired off, an empty name also passes the
    // character rule, as it has no characters.
    const QString name = settings.deviceName.trimmed();
    if (name.isEmpty() && options.nameRequired)
        return emptyField(Field::DeviceName);
    if (options.checkNameCharacters && !isValidDeviceName(name))
        return Verdict{Field::DeviceName, 83010,
                       langText(83010, QStringLiteral("Device name can't contain these characters ")) +
                           forbiddenNameCharacters()};

    // Each rule refers to the Settings field it checks, so the table lives only for this call; the
    // fields are tested in table order.
    struct AddressRule
    {
        Field field;
        const QString& text;
        bool (*valid)(const QString&);
        int id;
        const char* message;
    };
    const AddressRule addressRules[] = {
        {Field::IpAddress, settings.ipAddress, &isValidIpAddress, 90006, "Invalid IP address."},
        {Field::Netmask, settings.netmask, &isValidNetmask, 90007, "Invalid Netmask."},
        {Field::Gateway, settings.gateway, &isValidGatewayOrDns, 90008, "Invalid Gateway."},
    };
    for (const AddressRule& rule : addressRules) {
        const QString text = rule.text.trimmed();
        // Blankness is tested before validity, so a field left at its mask's dots gets the empty
        // message, not the invalid one.
        if (isBlankAddress(text))
            return emptyField(rule.field);
        if (!rule.valid(text))
            return fail(rule.field, rule.id, QString::fromLatin1(rule.message));
    }

    const QString port = settings.port.trimmed();
    if (port.isEmpty())
        return emptyField(Field::Port);
    if (!isValidPort(port))
        return fail(Field::Port, 90009, QStringLiteral("Please input the port between 1 and 65535."));

    // DNS is tested after the port, so a form with both a bad port and a bad DNS reports the port.
    const QString dns = settings.dns.trimmed();
    if (isBlankAddress(dns))
        return emptyField(Field::Dns);
    if (!isValidGatewayOrDns(dns))
        return fail(Field::Dns, 90030, QStringLiteral("Invalid DNS."));
    // A default Verdict has Field::None, which ok() reads as a pass.
    return {};
}

QStringList consecutiveAddresses(const QString& start, int count, QString* refusal)
{
    const auto octets = canonicalOctets(start.trimmed());
    if (!octets || count < 1)
        return {};
    const auto [a, b, c, d] = *octets;
    const int end = d + count;
    const bool classBroadcast = (a == 126 || a == 191 || a == 223) && b == 255 && c == 255;
    if (end > 256 || (end == 256 && classBroadcast)) {
        if (refusal) {
            *refusal = langText(110027, QStringLiteral("Begin IP: %1, You have been selected %2 device(s)"))
                           .arg(start.trimmed())
                           .arg(count) +
                       QLatin1Char('\n') + langText(110028, QStringLiteral("Doing so will cause IP error."));
        }
        return {};
    }
    QStringList addresses;
    addresses.reserve(count);
    for (int k = 0; k < count; ++k)
        addresses.append(QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg((d + k) % 256));
    return addresses;
}

} // namespace NetworkInputRules

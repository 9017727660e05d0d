// kestrix-cli info: logs in to cameras through the camera library and prints each one's model,
// firmware, interface version and update-part count, or why the login failed.
#include "CliCommand.h"
#include "CliDiscovery.h"
#include "CliSecretInput.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvMac.h"
#include "sdk/ZvIpcSdk.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// runInfo turns this result of parseArguments into CliOk, so --help ends the command without an
// error.
constexpr int kHelpShown = -1;
// As many logins at once as the camera pages run.
constexpr int kConcurrency = 20;

void printUsage(QTextStream& stream)
{
    stream
        << "Usage: kestrix-cli info (--mac MAC ... | --ip ADDRESS[:PORT] ... | --all) [--user U] [--json]\n"
           "                        [--adapter NAME] [--wait SECONDS]\n\n"
           "Logs in to each camera and prints its model, firmware, interface version and update-part\n"
           "count. Cameras named by MAC, and all cameras with --all, are found on the network first\n"
           "(for --wait seconds, default 5). The login password is read from standard input.\n"
           "Exit codes: 0 every camera answered, 1 any failed, 2 wrong usage.\n";
}

// One camera to log in to, given either by address or by a search result.
struct Target
{
    QString mac; // empty for cameras given by address
    QString address;
    // Used when --ip has no port.
    int port = 80;
    // What the search answer said, for cameras found on the network.
    QString model;
    QString firmware;
    // Set from the search answer; loginError uses it to explain a failed login.
    bool inactive = false;
};

Target fromSearch(const ZvIpcInfoEx& camera)
{
    Target target;
    target.mac = camera.mac();
    target.address = camera.ipv4Address();
    target.port = camera.httpPort();
    target.model = camera.model();
    target.firmware = camera.software();
    // An activeStatus of 0 marks the camera as not activated; any other value counts as active.
    target.inactive = camera.activeStatus() == 0;
    return target;
}

struct Options
{
    // Stored in the display form from ZvMac::toDisplay, the same form that is looked up in the
    // discovery lists.
    QStringList macs;
    // Cameras given by --ip, already parsed; these are never searched for.
    QList<Target> addresses;
    bool all = false;
    QString user = QStringLiteral("admin");
    CliDiscovery::CommonOptions common;
};

struct Outcome
{
    // Stays -1 when the login or the system-info query failed; runInfo treats any value of 0 or
    // more as success.
    int handle = -1;
    // The library error read right after the login; a later failure of GetSystemInfo does not
    // change it.
    int lastError = 0;
    Zv_Ipc_SystemInfo info{};
};

bool parseAddress(const QString& text, Target& target)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? text : text.left(colon);
    bool portOk = colon < 0;
    if (colon >= 0)
        target.port = text.mid(colon + 1).toInt(&portOk);
    QHostAddress address;
    // A missing or non-numeric port ("host:"), ports outside 1 to 65535, and anything that is not
    // an IPv4 literal are refused.
    if (!portOk || target.port < 1 || target.port > 65535 || !address.setAddress(host) ||
        address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    // The address is stored as QHostAddress prints it.
    target.address = address.toString();
    return true;
}

int parseArguments(const QStringList& args, Options& options, CliContext& context)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(context.out);
            return kHelpShown;
        }
        // Negative means a shared option with a bad value, positive means a shared option was
        // taken, and zero means the word is for this command.
        const int common = CliDiscovery::takeCommonOption(args, i, options.common);
        if (common < 0) {
            context.err << "kestrix-cli info: " << arg << " needs a valid value\n";
            return CliUsage;
        }
        if (common > 0)
            continue;
        if (arg == QLatin1String("--all")) {
            options.all = true;
            continue;
        }
        const bool valued =
            arg == QLatin1String("--mac") || arg == QLatin1String("--ip") || arg == QLatin1String("--user");
        if (!valued) {
            context.err << "kestrix-cli info: unknown option " << arg << "\n";
            return CliUsage;
        }
        // A valued option as the last word is refused here, before args.at(++i) could read past
        // the end.
        if (i + 1 >= args.size()) {
            context.err << "kestrix-cli info: " << arg << " needs a value\n";
            return CliUsage;
        }
        const QString& value = args.at(++i);
        // A repeated --user keeps the last name, while repeated --mac and --ip add up.
        if (arg == QLatin1String("--user")) {
            options.user = value;
        } else if (arg == QLatin1String("--mac")) {
            quint8 mac[6];
            if (!ZvMac::fromColonText(value, mac)) {
                context.err << "kestrix-cli info: '" << value << "' is not a MAC address\n";
                return CliUsage;
            }
            // The MAC is parsed and then printed again, so different spellings of one MAC end up
            // in the same form.
            options.macs.append(ZvMac::toDisplay(mac));
        } else {
            Target target;
            if (!parseAddress(value, target)) {
                context.err << "kestrix-cli info: '" << value << "' is not an IPv4 address[:port]\n";
                return CliUsage;
            }
            options.addresses.append(target);
        }
    }
    // Exactly one way of choosing cameras is allowed, e.g. --all together with --mac gives 2 and
    // none gives 0, and both are refused.
    const int kinds = int(options.all) + int(!options.macs.isEmpty()) + int(!options.addresses.isEmpty());
    if (kinds != 1) {
        context.err << "kestrix-cli info: give --mac, --ip or --all\n";
        printUsage(context.err);
        return CliUsage;
    }
    return CliOk;
}

QString loginError(const Target& target, int lastError)
{
    // An inactive camera has no password yet; the search answer already said so.
    if (target.inactive && lastError != kZvErrorUnreachable)
        return QStringLiteral("The device is not activated.");
    switch (lastError) {
    case kZvErrorUnreachable:
        return QStringLiteral("Can not access to the device.");
    case kZvErrorNoPermission:
        return QStringLiteral("Fail to login, no permission.");
    // Every other code, including 0, is reported as a bad user name or password.
    default:
        return QStringLiteral("Username or password is incorrect.");
    }
}

// Logs in to every target from a few threads at once; outcome i belongs to target i.
QVector<Outcome> query(const QList<Target>& targets, const QString& user, const QByteArray& password)
{
    // Sized in advance, so each thread writes only its own element and no lock is needed for the
    // results.
    QVector<Outcome> outcomes(targets.size());
    std::atomic_int next{0};
    const QByteArray userText = user.toUtf8();
    const auto work = [&] {
        // next++ is atomic, so each index goes to exactly one thread; a thread stops once the
        // counter passes the last target.
        for (int i = next++; i < targets.size(); i = next++) {
            const QByteArray address = targets[i].address.toLatin1();
            Outcome& outcome = outcomes[i];
            outcome.handle = Zv_Ipc_Login(address.constData(), address.constData(), targets[i].port,
                                          userText.constData(), password.constData(), 0);
            outcome.lastError = Zv_Sdk_GetLastError();
            // A login that works but cannot read the system info counts as failed, and the error
            // stays the one from the login.
            if (outcome.handle >= 0 && Zv_Ipc_GetSystemInfo(outcome.handle, &outcome.info) != 0)
                outcome.handle = -1;
        }
    };
    std::vector<std::thread> workers;
    // With no targets no thread is started and the vector of default outcomes comes back
    // unchanged.
    for (int i = 0; i < qMin(kConcurrency, int(targets.size())); ++i)
        workers.emplace_back(work);
    // All workers are joined before returning, so the outcomes are complete and the captured
    // locals stay alive for every thread.
    for (std::thread& worker : workers)
        worker.join();
    return outcomes;
}

int runInfo(const QStringList& args, CliContext& context)
{
    Options options;
    const int parsed = parseArguments(args, options, context);
    if (parsed != CliOk)
        return parsed == kHelpShown ? CliOk : parsed;
    // The password is read once, before any search, and the same password is used for every
    // camera.
    const std::optional<QByteArray> typed = CliSecretInput::readLine(context.err, "Password: ");
    if (!typed)
        return cliStop(context, CliFailed, QString::fromLatin1(CliSecretInput::kNulRefused));
    const QByteArray& password = *typed;

    QList<Target> targets = options.addresses;
    QStringList missing;
    // Targets given by address skip the search entirely; kinds == 1 makes addresses and MACs
    // exclusive.
    if (targets.isEmpty()) {
        DiscoveryService service;
        CliDiscovery::findCameras(service, options.common.adapters, options.macs, options.common.waitMs);
        // The search is stopped before the lists are read, so they no longer change while targets
        // are built.
        service.stop();
        if (options.all) {
            for (const ZvIpcInfoEx* camera : service.lists()->allItems())
                targets.append(fromSearch(*camera));
            // Cameras from --all are sorted by MAC, so the output order does not depend on the
            // order of the search answers.
            std::sort(targets.begin(), targets.end(),
                      [](const Target& a, const Target& b) { return a.mac < b.mac; });
        }
        // Only --mac fills this list, so in --all mode the loop does nothing; each MAC the search
        // did not find is counted as missing.
        for (const QString& mac : qAsConst(options.macs)) {
            const ZvIpcInfoEx* camera = service.lists()->find(mac);
            if (camera)
                targets.append(fromSearch(*camera));
            else
                missing.append(mac);
        }
    }

    // The library is set up around the logins only and torn down before any output is written.
    Zv_Sdk_Init();
    const QVector<Outcome> outcomes = query(targets, options.user, password);
    Zv_Sdk_Destroy();

    QJsonArray cameras;
    // Counting starts with the MACs that were not found, since each of them is also a failure.
    int failed = missing.size();
    for (int i = 0; i < targets.size(); ++i) {
        const Target& target = targets[i];
        const Outcome& outcome = outcomes[i];
        const bool ok = outcome.handle >= 0;
        failed += ok ? 0 : 1;
        const QString where = QStringLiteral("%1:%2").arg(target.address).arg(target.port);
        if (options.common.json) {
            QJsonObject camera{{QStringLiteral("address"), target.address},
                               {QStringLiteral("port"), target.port},
                               {QStringLiteral("ok"), ok}};
            // Cameras given by --ip have no MAC, so JSON leaves that key out instead of writing an
            // empty one.
            if (!target.mac.isEmpty())
                camera.insert(QStringLiteral("mac"), target.mac);
            if (ok) {
                camera.insert(QStringLiteral("model"), QString::fromUtf8(outcome.info.model));
                camera.insert(QStringLiteral("firmware"), QString::fromUtf8(outcome.info.firmware));
                camera.insert(QStringLiteral("interfaceVersion"),
                              QString::fromUtf8(outcome.info.interfaceVersion));
                camera.insert(QStringLiteral("updatePartCnt"), outcome.info.updatePartCnt);
            } else {
                camera.insert(QStringLiteral("error"), outcome.lastError);
                // For a failed login the model and firmware from the search answer are still given
                // when they are known.
                if (!target.model.isEmpty())
                    camera.insert(QStringLiteral("model"), target.model);
                if (!target.firmware.isEmpty())
                    camera.insert(QStringLiteral("firmware"), target.firmware);
                camera.insert(QStringLiteral("message"), loginError(target, outcome.lastError));
            }
            cameras.append(camera);
        } else if (ok) {
            context.out << QStringLiteral("%1  %2  %3  %4  interface %5  parts %6\n")
                               .arg(target.mac.isEmpty() ? QStringLiteral("-") : target.mac, where,
                                    QString::fromUtf8(outcome.info.model),
                                    QString::fromUtf8(outcome.info.firmware),
                                    QString::fromUtf8(outcome.info.interfaceVersion))
                               .arg(outcome.info.updatePartCnt);
        } else {
            // The text line shows the known model and firmware only when the search supplied a
            // model.
            const QString known = target.model.isEmpty() ? QString()
                                                         : target.model + QStringLiteral("  ") +
                                                               target.firmware + QStringLiteral("  ");
            context.out << QStringLiteral("%1  %2  %3failed: %4\n")
                               .arg(target.mac.isEmpty() ? QStringLiteral("-") : target.mac, where, known,
                                    loginError(target, outcome.lastError));
        }
    }
    for (const QString& mac : qAsConst(missing)) {
        if (options.common.json)
            cameras.append(
                QJsonObject{{QStringLiteral("mac"), mac},
                            {QStringLiteral("ok"), false},
                            {QStringLiteral("message"), QStringLiteral("not found on the network")}});
        else
            context.out << mac << "  -  failed: not found on the network\n";
    }
    // succeeded comes out as targets minus failed logins, e.g. 3 targets, 1 failed login and 2
    // missing MACs give failed 3 and succeeded 3 - 3 + 2 = 2.
    if (options.common.json)
        context.out << QJsonDocument(QJsonObject{{QStringLiteral("cameras"), cameras},
                                                 {QStringLiteral("succeeded"),
                                                  int(targets.size()) - failed + int(missing.size())},
                                                 {QStringLiteral("failed"), failed}})
                           .toJson(QJsonDocument::Indented);
    // Both a failed login and a MAC not found on the network make the exit code CliFailed.
    return failed == 0 ? CliOk : CliFailed;
}

const CliCommandRegistration reg{"info", "log in to cameras and show model, firmware and interface version",
                                 &runInfo};

} // namespace

// kestrix-cli version-check: asks the update server whether a newer version of the tool exists.
#include "CliCommand.h"
#include "CliOnline.h"
#include "base/AppConfig.h"
#include "online/VersionChecker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

namespace {

constexpr int kWaitMs = 60000;

void printUsage(QTextStream& stream)
{
    stream << "Usage: kestrix-cli version-check [--json] [--server BASE-URL] [--ca-file FILE]\n"
              "Asks the update server whether a newer version of Kestrix Tools exists.\n"
              "  --server BASE-URL  ask this server instead of the configured hosts\n"
              "  --ca-file FILE     trust this CA (PEM) too, for this run\n"
              "Exit codes: 0 asked (newer or not), 1 the server could not be asked, 2 wrong usage.\n";
}

// --help anywhere in the arguments wins, even over options that would otherwise be rejected.
int runVersionCheck(const QStringList& args, CliContext& context)
{
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        printUsage(context.out);
        return CliOk;
    }
    CliOnline::Options options;
    // CliOnline::parse takes the shared online options; whatever it leaves in rest is refused,
    // since this command takes no other arguments.
    if (const int code = CliOnline::parse("version-check", args, options, context.err); code != CliOk)
        return code;
    if (!options.rest.isEmpty()) {
        context.err << "kestrix-cli version-check: unexpected argument '" << options.rest.first() << "'\n";
        printUsage(context.err);
        return CliUsage;
    }
    const QString own = AppConfig::current().version;
    QNetworkAccessManager network;
    VersionChecker checker(&network, options.settings, own);
    bool done = false;
    bool ok = false;
    bool newer = false;
    CmsInfo offer;
    // newer and offer change only if newerVersion fires; the checked signal alone ends the wait.
    QObject::connect(&checker, &VersionChecker::newerVersion, &checker, [&](const CmsInfo& info, bool) {
        newer = true;
        offer = info;
    });
    QObject::connect(&checker, &VersionChecker::checked, &checker, [&](bool success, bool) {
        ok = success;
        done = true;
    });
    checker.check(true);
    // Waits up to kWaitMs (one minute); if checked never fires, ok stays false and the command
    // reports failure.
    CliOnline::waitFor([&] { return done; }, kWaitMs);
    if (!ok) {
        context.err << "kestrix-cli version-check: the update server could not be asked\n";
        return CliFailed;
    }
    // JSON output always holds the current version and whether an update exists, and the offer's
    // details only when one does.
    if (options.json) {
        QJsonObject object{{QStringLiteral("currentVersion"), own},
                           {QStringLiteral("updateAvailable"), newer}};
        if (newer) {
            object.insert(QStringLiteral("softversion"), offer.softversion);
            object.insert(QStringLiteral("url"), offer.url.toString());
            object.insert(QStringLiteral("description"), offer.description);
        }
        context.out << QJsonDocument(object).toJson(QJsonDocument::Indented);
        return CliOk;
    }
    if (!newer) {
        context.out << "Kestrix Tools " << own << " is up to date.\n";
        return CliOk;
    }
    // Text from the server passes through terminalSafe before it is printed on the terminal.
    context.out << "New version: Kestrix Tools " << CliOnline::terminalSafe(offer.softversion) << '\n'
                << "Update time: " << CliOnline::terminalSafe(offer.description) << '\n'
                << "Download: " << CliOnline::terminalSafe(offer.url.toString()) << '\n';
    return CliOk;
}

const CliCommandRegistration registration{"version-check", "ask whether a newer version of the tool exists",
                                          &runVersionCheck};

} // namespace

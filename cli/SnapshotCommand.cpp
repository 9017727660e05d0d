// kestrix-cli snapshot: saves one decoded picture of a camera's live stream as a PNG file.
#include "CliCommand.h"
#include "CliDiscovery.h"
#include "CliSecretInput.h"
#include "base/PngFile.h"
#include "base/WholeFile.h"
#include "discovery/records/ZvMac.h"
#include "ipc/CameraSnapshot.h"
#include "sdk/ZvIpcSdk.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Returned after --help; runSnapshot maps it to exit 0.
constexpr int kHelpShown = -1;
// Opening a stream and waiting for its first key frame (one every two seconds or so).
constexpr int kPictureTimeoutMs = 10000;

// stream and user default to main and admin unless given.
struct Options
{
    QString mac;
    QString out;
    QString stream = QStringLiteral("main");
    QString user = QStringLiteral("admin");
    CliDiscovery::CommonOptions common;
};

void printUsage(QTextStream& stream)
{
    stream << "Usage: kestrix-cli snapshot --mac MAC --out FILE.png [--stream main|sub] [--json] [--user U]\n"
              "                            [--adapter NAME] [--wait SECONDS]\n\n"
              "Saves one picture of the camera's live video as a PNG file. The camera is found on the\n"
              "network by its MAC (for --wait seconds, default 5); the login password is read from\n"
              "standard input.\n"
              "Exit codes: 0 saved, 1 failed, 2 wrong usage.\n";
}

// Every argument must be an option; any usage error prints the full usage text to standard error
// before the message and returns CliUsage.
int parseArguments(const QStringList& args, Options& options, CliContext& context)
{
    const auto usage = [&](const QString& message) {
        printUsage(context.err);
        return cliStop(context, CliUsage, message);
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(context.out);
            return kHelpShown;
        }
        const int common = CliDiscovery::takeCommonOption(args, i, options.common);
        if (common < 0)
            return usage(arg + QStringLiteral(" needs a valid value"));
        if (common > 0)
            continue;
        // The four valued options share one path: value points at the field to fill, and null
        // means the option is unknown; an option given twice keeps its last value.
        QString* value = arg == QLatin1String("--mac")      ? &options.mac
                         : arg == QLatin1String("--out")    ? &options.out
                         : arg == QLatin1String("--stream") ? &options.stream
                         : arg == QLatin1String("--user")   ? &options.user
                                                            : nullptr;
        if (!value)
            return usage(QStringLiteral("unknown option ") + arg);
        if (i + 1 >= args.size())
            return usage(arg + QStringLiteral(" needs a value"));
        *value = args.at(++i);
    }
    // The MAC is checked after the loop, so an absent --mac reaches this point as empty text and
    // gets the plainer message.
    quint8 mac[ZvMac::kSize];
    if (!ZvMac::fromColonText(options.mac, mac))
        return usage(options.mac.isEmpty() ? QStringLiteral("give --mac")
                                           : QStringLiteral("'%1' is not a MAC address").arg(options.mac));
    // Stored in display form, the form used for the lookup and the output.
    options.mac = ZvMac::toDisplay(mac);
    if (options.out.isEmpty())
        return usage(QStringLiteral("give --out FILE.png"));
    if (options.stream != QLatin1String("main") && options.stream != QLatin1String("sub"))
        return usage(QStringLiteral("--stream is main or sub"));
    return CliOk;
}

// Gives the message for a failed outcome; a login failure is told apart by the SDK's last error
// (unreachable, no permission, otherwise wrong name or password). Ok yields an empty string, never
// shown because runSnapshot only calls this on failure.
QString failure(const CameraSnapshot::Outcome& outcome)
{
    switch (outcome.result) {
    case CameraSnapshot::Result::LoginFailed:
        return outcome.lastError == kZvErrorUnreachable ? QStringLiteral("Can not access to the device.")
               : outcome.lastError == kZvErrorNoPermission
                   ? QStringLiteral("Fail to login, no permission.")
                   : QStringLiteral("Username or password is incorrect.");
    case CameraSnapshot::Result::PlayFailed:
        return QStringLiteral("Fail to play video.");
    case CameraSnapshot::Result::NoPicture:
        return QStringLiteral("No picture arrived from the camera.");
    case CameraSnapshot::Result::Ok:
        break;
    }
    return {};
}

int runSnapshot(const QStringList& args, CliContext& context)
{
    Options options;
    const int parsed = parseArguments(args, options, context);
    if (parsed != CliOk)
        return parsed == kHelpShown ? CliOk : parsed;
    // Unlike settings, an empty password is not refused here and is passed to the login as typed.
    const std::optional<QByteArray> password = CliSecretInput::readLine(context.err, "Password: ");
    if (!password)
        return cliStop(context, CliFailed, QString::fromLatin1(CliSecretInput::kNulRefused));

    QString address;
    int port = 80;
    // findCamera fills address and port from discovery; if the camera is not found nothing else is
    // tried.
    if (!CliDiscovery::findCamera(options.mac, options.common, address, port))
        return cliStop(context, CliFailed, options.mac + QStringLiteral(" not found on the network"));

    Zv_Sdk_Init();
    const CameraSnapshot::Outcome outcome =
        CameraSnapshot::take(address, port, options.user, *password,
                             options.stream == QLatin1String("sub") ? 1 : 0, kPictureTimeoutMs);
    Zv_Sdk_Destroy();
    const QJsonObject where{{QStringLiteral("mac"), options.mac}, {QStringLiteral("address"), address}};
    if (outcome.result != CameraSnapshot::Result::Ok)
        return cliStop(context, CliFailed, failure(outcome), {}, where);
    QString error;
    const QByteArray png = PngFile::fromRgb24(outcome.rgb, outcome.width, outcome.height);
    // When PNG encoding fails the write is never tried, so error stays empty and only the general
    // message is shown.
    if (png.isEmpty() || !WholeFile::write(options.out, png, &error))
        return cliStop(context, CliFailed, QStringLiteral("Fail to save the picture."), {error}, where);
    // The absolute path is reported so a relative --out shows where the file landed.
    const QString saved = QFileInfo(options.out).absoluteFilePath();
    if (options.common.json)
        context.out << QJsonDocument(QJsonObject{{QStringLiteral("ok"), true},
                                                 {QStringLiteral("mac"), options.mac},
                                                 {QStringLiteral("address"), address},
                                                 {QStringLiteral("stream"), options.stream},
                                                 {QStringLiteral("width"), outcome.width},
                                                 {QStringLiteral("height"), outcome.height},
                                                 {QStringLiteral("saved"), saved}})
                           .toJson(QJsonDocument::Indented);
    else
        context.out << "saved " << saved << " (" << outcome.width << "x" << outcome.height << ")\n";
    return CliOk;
}

const CliCommandRegistration reg{"snapshot", "save one picture of a camera's live video as PNG",
                                 &runSnapshot};

} // namespace

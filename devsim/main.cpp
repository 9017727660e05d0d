// Device simulator: a fleet of virtual cameras and recorders that answer the device-side protocols.
#include "DevsimServer.h"
#include "FloodSender.h"
#include "HttpDeviceServer.h"
#include "NvrRecoveryListener.h"
#include "RtspDeviceServer.h"
#include "SimFirmwareImage.h"
#include "SimFleet.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <unistd.h>

namespace {

// This is a self-pipe between the signal handler and the event loop. onSignal writes one byte to
// the write end, and a QSocketNotifier on the read end runs the state writing in normal code,
// where Qt calls and file I/O are allowed. Both ends stay -1 until main creates the pipe.
int g_signalPipe[2] = {-1, -1};

// Only write() is called, which POSIX allows in a signal handler. The signal number travels as the
// byte, so the reader can tell SIGUSR1 from SIGTERM or SIGINT. The result is ignored, so a failed
// write just means that signal has no effect.
void onSignal(int signal)
{
    const char code = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &code, 1);
}

// The discovery side's state with what each camera's web server received added to its device.
QByteArray stateJson(const DevsimServer& server, const HttpDeviceServer& http,
                     const NvrRecoveryListener& recovery)
{
    // Starts from the responder side's JSON and adds up to three fields per device, each looked up
    // by the device's MAC in lower case: what the web server received, the settings it holds, and
    // the images the recovery listener received. A field is added only when the lookup finds the
    // expected JSON type, so a device that nothing reached keeps its original members.
    QJsonObject state = QJsonDocument::fromJson(server.stateJson()).object();
    const QJsonObject records = http.records();
    const QJsonObject settings = http.settingsState();
    const QJsonObject recovered = recovery.records();
    QJsonArray devices = state.value(QLatin1String("devices")).toArray();
    for (int i = 0; i < devices.size(); ++i) {
        // QJsonArray and QJsonObject hand out copies here. The edited device is therefore stored
        // back into the array, and the array back into the state after the loop.
        QJsonObject device = devices[i].toObject();
        const QJsonValue received = records.value(device.value(QLatin1String("mac")).toString().toLower());
        if (received.isArray())
            device.insert(QStringLiteral("httpReceived"), received);
        const QJsonValue held = settings.value(device.value(QLatin1String("mac")).toString().toLower());
        if (held.isObject())
            device.insert(QStringLiteral("httpSettings"), held);
        const QJsonValue images = recovered.value(device.value(QLatin1String("mac")).toString().toLower());
        if (images.isArray())
            device.insert(QStringLiteral("recoveryReceived"), images);
        devices[i] = device;
    }
    state.insert(QStringLiteral("devices"), devices);
    // Peak counts of simultaneous uploads, as reported by the web server and by the recovery
    // listener.
    state.insert(QStringLiteral("peakConcurrentUploads"), http.peakUploads());
    state.insert(QStringLiteral("peakRecoveryUploads"), recovery.peakUploads());
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

// With no --state path the write counts as a success, so a signal still ends the program normally.
// QSaveFile writes to a temporary file and replaces the target only on commit. The && chain skips
// commit when open fails or the write comes up short, and the unfinished file is then discarded.
bool writeState(const QString& path, const QByteArray& json)
{
    if (path.isEmpty())
        return true;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit();
}

int generate(const QCommandLineParser& parser, QTextStream& out, QTextStream& err)
{
    bool camerasOk = false;
    bool nvrsOk = false;
    bool seedOk = false;
    // All three values must parse as numbers, and the counts must be non-negative with at most
    // 65535 devices together; the defaults 40 and 4 give a 44-device fleet. Bad values exit with
    // 2, the code used for usage errors, while run-time failures exit with 1.
    const int cameras = parser.value(QStringLiteral("cameras")).toInt(&camerasOk);
    const int nvrs = parser.value(QStringLiteral("nvrs")).toInt(&nvrsOk);
    const uint seed = parser.value(QStringLiteral("seed")).toUInt(&seedOk);
    if (!camerasOk || !nvrsOk || !seedOk || cameras < 0 || nvrs < 0 || cameras + nvrs > 65535) {
        err << "kestrix-devsim: --cameras and --nvrs want 0 to 65535 devices in all, --seed a number\n";
        return 2;
    }
    // The fleet JSON goes to stdout only, and nothing is opened or bound in this mode.
    out << SimFleetFile::toJson(SimFleetFile::generate(cameras, nvrs, seed));
    return 0;
}

// kestrix-devsim image --platform P --version V --size BYTES --out FILE [--parts N]
int writeImage(const QStringList& args, QTextStream& err)
{
    // This parser is separate from the main one. main hands it the arguments with "image" removed,
    // and the main options do not apply here.
    QCommandLineParser parser;
    parser.addOptions(
        {{QStringLiteral("platform"), QStringLiteral("Platform tag."), QStringLiteral("tag")},
         {QStringLiteral("version"), QStringLiteral("Firmware version."), QStringLiteral("text")},
         {QStringLiteral("size"), QStringLiteral("Image size in bytes."), QStringLiteral("bytes")},
         {QStringLiteral("out"), QStringLiteral("File to write."), QStringLiteral("file")},
         {QStringLiteral("parts"), QStringLiteral("Parts the image updates (1 or 2)."), QStringLiteral("n"),
          QStringLiteral("1")}});
    bool sizeOk = false;
    bool partsOk = false;
    SimFirmwareImage::Header image;
    // When parsing fails, sizeOk and partsOk stay false, so the check below prints the usage.
    // --parts defaults to 1, and only 1 or 2 pass.
    if (parser.parse(args)) {
        image.platform = parser.value(QStringLiteral("platform"));
        image.version = parser.value(QStringLiteral("version"));
        image.size = parser.value(QStringLiteral("size")).toULongLong(&sizeOk);
        image.parts = parser.value(QStringLiteral("parts")).toInt(&partsOk);
    }
    const QString path = parser.value(QStringLiteral("out"));
    if (!sizeOk || !partsOk || (image.parts != 1 && image.parts != 2) || image.platform.isEmpty() ||
        image.version.isEmpty() || path.isEmpty()) {
        err << "Usage: kestrix-devsim image --platform P --version V --size BYTES --out FILE [--parts 1|2]\n";
        return 2;
    }
    QString error;
    // A failed write exits with 1 and SimFirmwareImage's message, unlike the usage errors above,
    // which exit with 2.
    if (!SimFirmwareImage::write(path, image, error)) {
        err << "kestrix-devsim image: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The image subcommand is recognised before the main parser runs, because the main parser
    // would reject its options. Dropping argv[1] leaves the program name first, as
    // QCommandLineParser expects.
    if (argc > 1 && qstrcmp(argv[1], "image") == 0) {
        QStringList args = QCoreApplication::arguments();
        args.removeAt(1);
        return writeImage(args, err);
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated cameras and recorders. Sends SIGUSR1 to write the state file; the state is also written "
        "when it ends on SIGTERM or SIGINT."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("fleet"), QStringLiteral("Fleet file (JSON)."), QStringLiteral("file")},
        {QStringLiteral("interface"), QStringLiteral("Interface the devices sit on."),
         QStringLiteral("name")},
        {QStringLiteral("state"), QStringLiteral("Where the devices' state is written."),
         QStringLiteral("file")},
        {QStringLiteral("ready-file"), QStringLiteral("Created once the devices answer."),
         QStringLiteral("file")},
        {QStringLiteral("aes-iv"), QStringLiteral("Initialisation vector of protected passwords."),
         QStringLiteral("text"), QStringLiteral("K4F9Q2W7M1Z8R3T6")},
        {QStringLiteral("generate-fleet"), QStringLiteral("Print a generated fleet file and exit.")},
        {QStringLiteral("route-moved-addresses"),
         QStringLiteral(
             "Make a camera's new address local to this network namespace (simulated LANs only).")},
        {QStringLiteral("list-addresses"),
         QStringLiteral("Print the address of every device of the fleet and exit.")},
        {QStringLiteral("cameras"), QStringLiteral("Cameras of a generated fleet."), QStringLiteral("n"),
         QStringLiteral("40")},
        {QStringLiteral("nvrs"), QStringLiteral("Recorders of a generated fleet."), QStringLiteral("n"),
         QStringLiteral("4")},
        {QStringLiteral("seed"), QStringLiteral("Seed of a generated fleet."), QStringLiteral("n"),
         QStringLiteral("1")},
        {QStringLiteral("flood-rate"),
         QStringLiteral(
             "Also send this many raw search answers per second, each from a fresh MAC (0: none)."),
         QStringLiteral("frames"), QStringLiteral("0")},
    });
    // process() itself prints and exits on --help or on an unknown option.
    parser.process(app);

    if (parser.isSet(QStringLiteral("generate-fleet")))
        return generate(parser, out, err);
    // --list-addresses only reads the fleet file, so it is the one mode that needs no --interface.
    if (!parser.isSet(QStringLiteral("fleet")) ||
        (!parser.isSet(QStringLiteral("interface")) && !parser.isSet(QStringLiteral("list-addresses")))) {
        err << "kestrix-devsim: --fleet and --interface are required (or --generate-fleet)\n";
        return 2;
    }
    bool floodOk = false;
    // The flood rate must be a whole number from 0 to one million. A rate of 0 starts no
    // FloodSender.
    const int floodRate = parser.value(QStringLiteral("flood-rate")).toInt(&floodOk);
    if (!floodOk || floodRate < 0 || floodRate > 1'000'000) {
        err << "kestrix-devsim: --flood-rate wants 0 to 1000000 frames per second\n";
        return 2;
    }
    // Converted as Latin-1, one byte per character, so 16 characters give a 16-byte vector, the
    // AES block size.
    const QByteArray iv = parser.value(QStringLiteral("aes-iv")).toLatin1();
    if (iv.size() != 16) {
        err << "kestrix-devsim: --aes-iv wants 16 characters\n";
        return 2;
    }

    QFile fleetFile(parser.value(QStringLiteral("fleet")));
    if (!fleetFile.open(QIODevice::ReadOnly)) {
        err << "kestrix-devsim: cannot read " << fleetFile.fileName() << ": " << fleetFile.errorString()
            << '\n';
        return 1;
    }
    SimFleet fleet;
    QString error;
    if (!SimFleetFile::parse(fleetFile.readAll(), fleet, error)) {
        err << "kestrix-devsim: " << fleetFile.fileName() << ": " << error << '\n';
        return 1;
    }

    // Prints each device's address and returns before any socket is opened.
    if (parser.isSet(QStringLiteral("list-addresses"))) {
        for (const SimDevice& device : fleet.devices)
            out << device.ip << '\n';
        return 0;
    }

    // The fleet moves into the discovery server, and the web, recovery and RTSP servers below are
    // all built from server.fleet(). Any failure to open exits with 1 before the signal handlers
    // exist.
    DevsimServer server(std::move(fleet), iv);
    if (!server.open(parser.value(QStringLiteral("interface")), error)) {
        err << "kestrix-devsim: " << error << '\n';
        return 1;
    }
    HttpDeviceServer http(server.fleet());
    if (!http.open(error)) {
        err << "kestrix-devsim: " << error << '\n';
        return 1;
    }
    // A camera that takes a firmware image over HTTP restarts on the discovery side with the new
    // version after rebootMs. server is declared before http, so it outlives the handler that
    // holds it by reference.
    http.setImageTakenHandler([&server](int device, const QString& version, int rebootMs) {
        server.restartDevice(device, version, rebootMs);
    });
    // Address following is switched on only with --route-moved-addresses.
    if (parser.isSet(QStringLiteral("route-moved-addresses")))
        http.followAddressChanges();
    NvrRecoveryListener recovery(server.fleet());
    if (!recovery.open(error)) {
        err << "kestrix-devsim: " << error << '\n';
        return 1;
    }
    RtspDeviceServer rtsp(server.fleet());
    if (!rtsp.open(error)) {
        err << "kestrix-devsim: " << error << '\n';
        return 1;
    }

    FloodSender flood;
    if (floodRate > 0 && !flood.start(parser.value(QStringLiteral("interface")), floodRate, error)) {
        err << "kestrix-devsim: " << error << '\n';
        return 1;
    }

    const QString statePath = parser.value(QStringLiteral("state"));
    // The pipe is made after every server is open and before any handler is installed, so every
    // handled signal finds a valid write end.
    if (::pipe(g_signalPipe) != 0) {
        err << "kestrix-devsim: cannot create the signal pipe\n";
        return 1;
    }
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char code = 0;
        if (::read(g_signalPipe[0], &code, 1) != 1)
            return;
        // Every handled signal writes the state. After SIGUSR1 the program keeps running, while
        // SIGTERM and SIGINT leave the event loop. A failed write is reported but does not stop
        // the quit.
        if (!writeState(statePath, stateJson(server, http, recovery)))
            err << "kestrix-devsim: cannot write " << statePath << '\n' << Qt::flush;
        if (code != SIGUSR1)
            app.quit();
    });
    // Installs onSignal for exactly the three signals the notifier above expects.
    for (int signal : {SIGUSR1, SIGTERM, SIGINT})
        std::signal(signal, onSignal);

    // The ready file is created empty, and only once every server is open and the handlers are in
    // place, so a script waiting for it can start at once. QFile closes it when ready goes out of
    // scope.
    if (parser.isSet(QStringLiteral("ready-file"))) {
        QFile ready(parser.value(QStringLiteral("ready-file")));
        if (!ready.open(QIODevice::WriteOnly)) {
            err << "kestrix-devsim: cannot create " << ready.fileName() << '\n';
            return 1;
        }
    }
    err << "kestrix-devsim: " << server.deviceCount() << " devices on "
        << parser.value(QStringLiteral("interface")) << '\n'
        << Qt::flush;
    const int status = app.exec();
    // stop() runs even when no flood was started, and the sent count is reported only when one
    // was.
    flood.stop();
    if (floodRate > 0)
        err << "kestrix-devsim: " << flood.sent() << " flood frames sent\n";
    return status;
}

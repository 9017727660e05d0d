// kestrix-stubserver: the online services of the maker, played on 127.0.0.1 for the demo and for
// trying the command line. It makes a throw-away CA and certificate in the folder given.
#include "StubServer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTextStream>

// Runs the setup in order: certificates, listening server, content, optional config rewrite,
// announcing the address, then the event loop that serves requests.
int main(int argc, char** argv)
{
    // The news pictures are drawn without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stub of the maker's update server and web site."));
    parser.addHelpOption();
    const QCommandLineOption certDir(QStringLiteral("cert-dir"),
                                     QStringLiteral("Folder for the test CA and server certificate."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption writeConfig(
        QStringLiteral("write-config"),
        QStringLiteral("Point the online settings of this config.cfg at the stub."), QStringLiteral("FILE"));
    const QCommandLineOption offered(QStringLiteral("offer-version"),
                                     QStringLiteral("Version the update answer offers."),
                                     QStringLiteral("VERSION"), QStringLiteral("9.0.0.1"));
    const QCommandLineOption readyFile(QStringLiteral("ready-file"),
                                       QStringLiteral("Written with the base address once the stub listens."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption interrupt(QStringLiteral("interrupt-once"),
                                       QStringLiteral("Break the first download of each firmware file."));
    parser.addOptions({certDir, writeConfig, offered, readyFile, interrupt});
    parser.process(app);
    QTextStream err(stderr);
    // The certificate folder has no default, so a missing option exits with 2, apart from the 1
    // used when making certificates or listening fails.
    if (!parser.isSet(certDir)) {
        err << "kestrix-stubserver: --cert-dir DIR is needed\n";
        return 2;
    }
    const QString dir = parser.value(certDir);
    QString error;
    QDir().mkpath(dir);
    // Certificates are made only when server.crt is absent, so a folder from an earlier run keeps
    // its CA across runs.
    if (!QFile::exists(dir + QStringLiteral("/server.crt")) && !StubCertificates::make(dir, &error)) {
        err << "kestrix-stubserver: " << error << '\n';
        return 1;
    }
    StubServer server;
    if (!server.start(dir, &error)) {
        err << "kestrix-stubserver: " << error << '\n';
        return 1;
    }
    server.loadDemoContent(parser.value(offered));
    // Acts on the demo firmware files that loadDemoContent has just set up.
    if (parser.isSet(interrupt))
        server.interruptDemoDownloadsOnce();
    // Only the HTTPS address is announced and written to the config; the plain HTTP listener is
    // not mentioned here.
    const QString base = server.baseUrl().toString();
    if (parser.isSet(writeConfig)) {
        // Keys outside these four stay as they were in the INI file; QSettings writes the file
        // back when config goes out of scope at the closing brace.
        QSettings config(parser.value(writeConfig), QSettings::IniFormat);
        config.setValue(QStringLiteral("Online/UPDATESERVER"), base);
        config.setValue(QStringLiteral("Online/WEBSITE"), base);
        config.setValue(QStringLiteral("Online/REACHHOST"), QStringLiteral("127.0.0.1"));
        // An absolute path lets the program find the CA whatever its working directory.
        config.setValue(QStringLiteral("Online/CAFILE"),
                        QDir(dir).absoluteFilePath(QStringLiteral("ca.crt")));
    }
    QTextStream(stdout) << base << Qt::endl;
    // Written only after the server listens, so a script waiting for this file can connect at
    // once; a file that cannot be opened is skipped without a message.
    if (parser.isSet(readyFile)) {
        QFile ready(parser.value(readyFile));
        if (ready.open(QIODevice::WriteOnly))
            ready.write(base.toUtf8() + '\n');
    }
    return app.exec();
}

#include <QCoreApplication>
#include <QTextStream>

// Device simulator: virtual cameras and recorders that answer the device-side protocols.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help")) {
        err << "Usage: kestrix-devsim --fleet FILE\n";
        return args.isEmpty() ? 2 : 0;
    }
    err << "kestrix-devsim: no device protocols are built into this version yet\n";
    return 1;
}

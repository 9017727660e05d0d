/*
 * Runs the process start-up. The crash handler is installed first, and reopen mode goes straight
 * to a one-off question dialog. Otherwise a loop repeats until restartFlag() is true after the
 * event loop ends. Each pass measures the screen with a short-lived QApplication, builds the real
 * application at the chosen scale factor, loads the resource bundle and config, enforces the
 * single-instance guard, and then shows the main window. The restart flag is set to true at the
 * start of each pass, so only a clear during that pass asks for another one.
 */
#include "app/ui/Startup.h"

#include "app/StartupRules.h"
#include "app/ui/KestrixTools.h"
#include "base/AppConfig.h"
#include "base/AppPaths.h"
#include "base/CrashHandler.h"
#include "base/InstanceGuard.h"
#include "base/Language.h"
#include "discovery/CaptureRoute.h"
#include "widgets/ui/MessageTipBox.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QScreen>
#include <QTimer>
#include <memory>

namespace {

// The single-instance guard lives for the whole process; a later pass of the loop finds it held.
InstanceGuard& instanceGuard()
{
    // Function-local static, so it is constructed on first use and kept across passes of the
    // start-up loop.
    static InstanceGuard guard(QStringLiteral("SingleOemToolsp"));
    return guard;
}

QByteArray probeScaleFactor(int argc, char** argv)
{
    // The scale factor and DPI attributes take effect only when set before a QApplication is
    // built, so they are set first to measure the screen without scaling.
    qputenv("QT_SCALE_FACTOR", "1.0");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, false);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, false);
    // The probe is destroyed when this function returns, before the real QApplication is created,
    // so only one exists at a time.
    QApplication probe(argc, argv);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the scale stays at "1.0".
    if (!screen)
        return QByteArrayLiteral("1.0");
    return chooseScaleFactor(screen->logicalDotsPerInch(), screen->geometry().width(),
                             screen->geometry().height());
}

void applyFontAndStyle(QApplication& app)
{
    const int fontId = QFontDatabase::addApplicationFont(QStringLiteral(":/font/msyh.ttf"));
    QString family = QStringLiteral("Arial");
    // If the bundled font fails to load or has no families, Arial is used; the size is 9 points in
    // either case.
    if (fontId >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
        if (!families.isEmpty())
            family = families.first();
    }
    QFont font(family, 9);
    font.setStyleStrategy(QFont::PreferAntialias);
    QApplication::setFont(font);

    QFile qss(QStringLiteral(":/qss/zv_qss"));
    // A missing stylesheet gives an empty sheet, and the bytes are decoded as Latin-1.
    const QByteArray style = qss.open(QIODevice::ReadOnly) ? qss.readAll() : QByteArray();
    app.setStyleSheet(QString::fromLatin1(style));
}

// For headless checks and GUI smoke tests: KESTRIX_EXIT_AFTER_MS closes the window after that time.
void scheduleTestExit(KestrixTools& window)
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KESTRIX_EXIT_AFTER_MS", &ok);
    // ok is false when the variable is unset or not an integer; zero and negative values also
    // leave the window open.
    if (ok && ms > 0)
        QTimer::singleShot(ms, &window, &KestrixTools::closeMainWidget);
}

} // namespace

int runReopenPrompt(int argc, char** argv)
{
    // Here the scale factor is fixed rather than measured, and DPI scaling is turned off before
    // the application is created.
    qputenv("QT_SCALE_FACTOR", "1.5");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, false);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, false);
    QApplication app(argc, argv);
    registerResourceBundle();

    QScreen* chosen = QGuiApplication::primaryScreen();
    const QPoint cursor = QCursor::pos();
    // The last screen whose geometry contains the cursor wins; if none does, the primary screen is
    // kept.
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(cursor))
            chosen = screen;
    }
    // The language must be set up before langText is called for the dialog texts.
    initLanguage();
    MessageTipBox box(MessageTipBox::Kind::Question, langText(31003, QStringLiteral("Information")),
                      langText(90200, QStringLiteral("Screen display is changed, do you want to restart the "
                                                     "software to get a better interface display?")),
                      true);
    box.adjustSize();
    if (chosen) {
        const QRect geometry = chosen->geometry();
        // The vertical position ignores the screen's own offset, as the prompt always has.
        box.move(geometry.x() + (geometry.width() - box.width()) / 2, (geometry.height() - box.height()) / 2);
    }
    // The result becomes the process exit code, as declared: 1 for accepted, 0 otherwise.
    return box.exec() == QDialog::Accepted ? 1 : 0;
}

int runKestrixTools(int argc, char** argv)
{
    installCrashHandler();
    if (isReopenMode(argc, argv))
        return runReopenPrompt(argc, argv);

    bool capabilityReported = false;
    do {
        setRestartFlag(true);
        const QByteArray scale = probeScaleFactor(argc, argv);
        qputenv("QT_SCALE_FACTOR", scale);
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
        // Held in a unique_ptr and declared before window, so each pass destroys the window before
        // its application.
        auto app = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Kestrix Tools"));

        registerResourceBundle();
        AppConfig::setCurrent(AppConfig::load());
        const AppConfig& config = AppConfig::current();

        // The guard applies only when featureLevel is above 0; when it is already held, a warning
        // is shown and the process returns -1.
        if (config.featureLevel > 0 && !instanceGuard().tryAcquire()) {
            initLanguage();
            MessageTipBox::information(nullptr, langText(100013, QStringLiteral("Warning")),
                                       langText(90062, QStringLiteral("Tools is running.")));
            return -1;
        }

        QStringList arguments = QCoreApplication::arguments();
        // The program path is dropped, so featureFlags sees only the real arguments.
        arguments.removeFirst();
        const FeatureFlags flags = featureFlags(arguments, config.compileMode, config.featureLevel);
        applyFontAndStyle(*app);

        KestrixTools window(flags);
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.setWindowFlags(Qt::CustomizeWindowHint | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        if (CaptureRoute::current() == CaptureRoute::Kind::UdpOnly) {
            const QString message = CaptureRoute::udpOnlyNotice();
            window.setNotice(message);
            // The notice is set on the window in every pass, but the warning is logged only in the
            // first pass that finds the route UDP-only.
            if (!capabilityReported)
                qWarning().noquote() << message;
            capabilityReported = true;
        }
        scheduleTestExit(window);
        window.show();
        QApplication::exec();
    } while (!restartFlag());
    return 0;
}

/*
 * Holds the process-wide config and restart flag as file-scope globals behind small accessors, and
 * registers the external resource bundle at most once successfully.
 */
#include "base/AppConfig.h"

#include "base/AppPaths.h"

#include <QDebug>
#include <QResource>
#include <QSettings>
#include <atomic>

namespace {
AppConfig g_current;
// Starts true, so a start-up loop that never clears it runs a single pass.
std::atomic<bool> g_restartFlag{true};
} // namespace

AppConfig AppConfig::load(const QString& path)
{
    AppConfig config;
    QSettings settings(path, QSettings::IniFormat);
    // Each default is the field's current value, so a missing key or a missing file leaves that
    // field unchanged.
    config.compileMode = settings.value(QStringLiteral("Config/CompileMode"), config.compileMode).toInt();
    config.version = settings.value(QStringLiteral("Config/Version"), config.version).toString();
    config.featureLevel = settings.value(QStringLiteral("Config/ZvFun"), config.featureLevel).toInt();
    return config;
}

const AppConfig& AppConfig::current()
{
    return g_current;
}

void AppConfig::setCurrent(const AppConfig& config)
{
    g_current = config;
}

bool registerResourceBundle()
{
    // Only a successful registration is remembered; after a failure the next call tries again.
    static bool registered = false;
    if (registered)
        return true;
    registered = QResource::registerResource(AppPaths::dataDir() + QStringLiteral("/rcc/kestrixtools.rcc"));
    if (!registered)
        qDebug() << "Failed to load qss and image.";
    return registered;
}

void setRestartFlag(bool value)
{
    g_restartFlag = value;
}

bool restartFlag()
{
    return g_restartFlag;
}

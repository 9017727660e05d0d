#pragma once

#include <QString>

// Process-wide values read once from the built-in configuration ":/AppConfig/config.ini".
struct AppConfig
{
    int compileMode = 0;                          // 1, 3: no reachability probe; 2: file logger and zvcfg
    QString version = QStringLiteral("V2.3.0.3"); // shown in the window and sent to the version check
    int featureLevel = 0;                         // > 0: single-instance guard; feature flags 2 and 3

    // Reads the given INI file (normally the resource); missing keys keep the defaults above.
    static AppConfig load(const QString& path = QStringLiteral(":/AppConfig/config.ini"));

    // The values of this process, set by the start-up sequence (or the CLI) after loading the bundle.
    static const AppConfig& current();
    static void setCurrent(const AppConfig& config);
};

// Registers "<program dir>/rcc/kestrixtools.rcc". Returns false (and writes the debug line) when missing.
bool registerResourceBundle();

// Cleared by the main window to ask the start-up loop for another pass (screen change).
void setRestartFlag(bool value);
bool restartFlag();

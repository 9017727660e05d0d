// Test entry with a QApplication and the program's resource bundle, for widget tests.
#include "base/AppConfig.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Widget tests never need a display; a developer may still ask for one with QT_QPA_PLATFORM.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window must never go online from a test; online tests bring their own stub server.
    qputenv("KESTRIX_OFFLINE", "1");
    QApplication app(argc, argv);
    registerResourceBundle();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#pragma once

#include "StubServer.h"
#include "online/OnlineSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// A stub server on 127.0.0.1 with a CA made for this test program, and settings that trust it.
class StubFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_certs = new QTemporaryDir;
        s_otherCa = new QTemporaryDir;
        QString error;
        ASSERT_TRUE(StubCertificates::make(s_certs->path(), &error)) << error.toStdString();
        ASSERT_TRUE(StubCertificates::make(s_otherCa->path(), &error)) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_certs;
        delete s_otherCa;
        s_certs = s_otherCa = nullptr;
    }

    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(s_certs->path(), &error)) << error.toStdString();
        settings.useServer(server.baseUrl());
        settings.extraCaFile = s_certs->filePath(QStringLiteral("ca.crt"));
        settings.maxDownloadBytes = OnlineSettings::kDefaultMaxDownloadBytes;
        settings.stallTimeoutMs = OnlineSettings::kDefaultStallTimeoutMs;
        settings.platform = QStringLiteral("linux");
    }

    // A CA that did not sign the stub's certificate.
    static QString untrustedCa() { return s_otherCa->filePath(QStringLiteral("ca.crt")); }

    // Runs the event loop until done() holds (false after 20 s).
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    StubServer server;
    OnlineSettings settings;
    QTemporaryDir work;

private:
    static inline QTemporaryDir* s_certs = nullptr;
    static inline QTemporaryDir* s_otherCa = nullptr;
};

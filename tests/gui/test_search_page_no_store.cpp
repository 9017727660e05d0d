/*
 * Runs the credential pages on a desktop whose session bus address points at a socket file that
 * does not exist, so SecretStore can never reach a secret store. The search page must then hold
 * passwords for the session only and show a notice saying so, once per store. The activation
 * dialog must leave a preset password in config.cfg instead of moving it.
 */
#include "app/ui/SesrchPage.h"
#include "base/SecretStore.h"
#include "ipc/ui/ActivationDlg.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// A desktop without a secret store: the session bus leads nowhere.
TEST(SearchPageWithoutSecretStore, PasswordsLiveForTheSessionAndThePageSaysSoOnce)
{
    QTemporaryDir home;
    qputenv("KESTRIX_HOME", home.path().toUtf8());
    // The path lies inside the empty temporary home, so nothing listens there.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath(QStringLiteral("no-bus")).toUtf8());
    SecretStore store(QStringLiteral("Kestrix Tools test"));

    auto page = std::make_unique<SesrchPage>(nullptr, &store);
    QElapsedTimer waited;
    waited.start();
    while (page->isLoadingPassword() && waited.elapsed() < 10000)
        QTest::qWait(10);
    ASSERT_FALSE(store.isAvailable());
    auto* notice = page->findChild<QLabel*>(QStringLiteral("storeNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isHidden());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("session only")));
    // The long notice wraps into the room the row has: its text does not add to the window's width.
    const int widthWithNotice = page->minimumSizeHint().width();
    notice->hide();
    const int widthWithout = page->minimumSizeHint().width();
    notice->show();
    // Wrapping keeps the notice from widening the page by more than a quarter of its text's width
    // on one line.
    EXPECT_LT(widthWithNotice - widthWithout, notice->fontMetrics().horizontalAdvance(notice->text()) / 4);

    QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("passwordLineEdit")), QStringLiteral("pw1"));
    // A second page on the same store gets the password typed into the first, and the notice stays
    // hidden after its first showing.
    page = std::make_unique<SesrchPage>(nullptr, &store);
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("passwordLineEdit"))->text(), QStringLiteral("pw1"));
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("storeNotice"))->isHidden());
}

// Without a secret store a preset activation password must stay where it was put.
TEST(ActivationPresetWithoutSecretStore, StaysInTheConfigurationFile)
{
    QTemporaryDir home;
    qputenv("KESTRIX_HOME", home.path().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath(QStringLiteral("no-bus")).toUtf8());
    const QString config = home.filePath(QStringLiteral("config.cfg"));
    QSettings(config, QSettings::IniFormat)
        .setValue(QStringLiteral("ActivatePassword/PASSWORD"), "Preset-pw-1");
    SecretStore store(QStringLiteral("Kestrix Tools test"));
    {
        ActivationDlg dialog(PasswordPolicy::Low, nullptr, &store);
        QElapsedTimer waited;
        waited.start();
        // Waits up to 10 s for the store to find out that no secret store is available.
        while (store.isAvailable() && waited.elapsed() < 10000)
            QTest::qWait(10);
        store.waitUntilIdle(10000);
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("password_lineEdit"))->text(),
                  QStringLiteral("Preset-pw-1"));
    }
    EXPECT_FALSE(store.isAvailable());
    EXPECT_EQ(
        QSettings(config, QSettings::IniFormat).value(QStringLiteral("ActivatePassword/PASSWORD")).toString(),
        QStringLiteral("Preset-pw-1"));
}

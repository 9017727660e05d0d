/*
 * Tests how SesrchPage keeps the user name and password of its camera and NVR pages. Passwords go
 * to a SecretStore backed by a private Secret Service that is started once for the whole suite,
 * while other settings go to setting.cfg in a temporary home. Each test uses its own service name
 * so that keyring entries never mix. startProgram and quitProgram act out a restart: quitting
 * drops the page, waits for the store's pending work and then drops the store; starting builds a
 * new store and page and waits for the password, which loads asynchronously.
 */
#include "PrivateSecretService.h"
#include "app/ui/SesrchPage.h"
#include "base/SecretStore.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class SearchPage : public ::testing::Test
{
protected:
    // A single Secret Service serves every test in the suite and is stopped after the last one.
    static void SetUpTestSuite() { s_service = std::make_unique<PrivateSecretService>(); }
    static void TearDownTestSuite() { s_service.reset(); }

    void SetUp() override
    {
        // The test stops with the service's error if the service could not be started.
        ASSERT_TRUE(s_service->ok()) << s_service->error().toStdString();
        qputenv("KESTRIX_HOME", m_home.path().toUtf8());
        // Each test its own entries in the shared keyring.
        m_service = QStringLiteral("Kestrix Tools test %1").arg(++s_serial);
        startProgram();
    }

    // A run of the program: a fresh session memory and a fresh page.
    void startProgram()
    {
        m_store = std::make_unique<SecretStore>(m_service);
        m_page = std::make_unique<SesrchPage>(nullptr, m_store.get());
        waitForPassword();
    }

    void quitProgram()
    {
        // The page goes before its store, and the store gets up to 10 s to finish its pending work
        // before it is destroyed.
        m_page.reset();
        m_store->waitUntilIdle(10000);
        m_store.reset();
    }

    void waitForPassword()
    {
        // The stored password arrives from the Secret Service a moment after the page asks.
        QElapsedTimer waited;
        waited.start();
        // Polls every 10 ms for up to 10 s; the assertion fails the test if the password is still
        // loading after that.
        while (m_page->isLoadingPassword() && waited.elapsed() < 10000)
            QTest::qWait(10);
        ASSERT_FALSE(m_page->isLoadingPassword());
    }

    QLineEdit* field(const char* name) { return m_page->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QCheckBox* saveBox() { return m_page->findChild<QCheckBox*>(QStringLiteral("checkBox_showPasswd")); }
    QVariant setting(const char* key)
    {
        // A new QSettings is opened for each read, so values the page has just written are seen.
        return QSettings(m_home.filePath(QStringLiteral("setting.cfg")), QSettings::IniFormat)
            .value(QString::fromLatin1(key));
    }
    void type(const char* name, const QString& text)
    {
        // Typing key by key fires the field's edit signals the way a user would.
        field(name)->clear();
        QTest::keyClicks(field(name), text);
    }

    static std::unique_ptr<PrivateSecretService> s_service;
    static int s_serial;
    QTemporaryDir m_home;
    QString m_service;
    std::unique_ptr<SecretStore> m_store;
    std::unique_ptr<SesrchPage> m_page;
};

std::unique_ptr<PrivateSecretService> SearchPage::s_service;
int SearchPage::s_serial = 0;

} // namespace

TEST_F(SearchPage, FirstStartDefaults)
{
    EXPECT_EQ(field("userLineEdit")->text(), QStringLiteral("admin"));
    EXPECT_EQ(field("passwordLineEdit")->text(), QString());
    EXPECT_EQ(field("passwordLineEdit")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(saveBox()->isChecked());
    EXPECT_EQ(field("searchLineEdit")->placeholderText(), QStringLiteral("Search here..."));
    EXPECT_TRUE(m_store->isAvailable()) << m_store->unavailableReason().toStdString();
}

TEST_F(SearchPage, SavedPasswordComesBackFromTheSecretStoreNotFromTheFile)
{
    type("userLineEdit", QStringLiteral("installer"));
    type("passwordLineEdit", QStringLiteral("Cam-s3cret!"));
    quitProgram();
    QFile file(m_home.filePath(QStringLiteral("setting.cfg")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The password must not appear in the settings file, even in part.
    EXPECT_FALSE(file.readAll().contains("s3cret"));

    startProgram();
    EXPECT_EQ(field("passwordLineEdit")->text(), QStringLiteral("Cam-s3cret!"));
    EXPECT_EQ(field("userLineEdit")->text(), QStringLiteral("installer"));
    EXPECT_TRUE(m_store->isAvailable());
}

TEST_F(SearchPage, WithoutSavingThePasswordsAreGoneAfterARestartAndTheUserNamesStay)
{
    type("userLineEdit", QStringLiteral("camuser"));
    type("passwordLineEdit", QStringLiteral("campw"));
    // Switching to the NVR page stores the camera credentials typed so far and shows the NVR ones.
    m_page->readUserAndPassword(SesrchPage::NvrPage);
    type("userLineEdit", QStringLiteral("nvruser"));
    type("passwordLineEdit", QStringLiteral("nvrpw"));
    saveBox()->setChecked(false);
    // Unchecking the save box writes 0 to the settings at once.
    EXPECT_EQ(setting("SEARCH/SAVEPASSWORD").toInt(), 0);
    quitProgram();

    startProgram();
    EXPECT_FALSE(saveBox()->isChecked());
    EXPECT_EQ(field("userLineEdit")->text(), QStringLiteral("camuser"));
    // Without saving, the password is empty after a restart, while the user name from the settings
    // remains.
    EXPECT_EQ(field("passwordLineEdit")->text(), QString());
    m_page->readUserAndPassword(SesrchPage::NvrPage);
    waitForPassword();
    EXPECT_EQ(field("userLineEdit")->text(), QStringLiteral("nvruser"));
    EXPECT_EQ(field("passwordLineEdit")->text(), QString());
}

TEST_F(SearchPage, NvrPageEditsNeverTouchTheCameraCredentials)
{
    type("userLineEdit", QStringLiteral("camuser"));
    type("passwordLineEdit", QStringLiteral("campw"));
    m_store->waitUntilIdle(10000);

    QSignalSpy ipcUser(m_page.get(), &SesrchPage::ipcUsernameChanged);
    QSignalSpy ipcPassword(m_page.get(), &SesrchPage::ipcPasswordChanged);
    QSignalSpy nvrUser(m_page.get(), &SesrchPage::nvrUsernameChanged);
    m_page->readUserAndPassword(SesrchPage::NvrPage);
    waitForPassword();
    EXPECT_FALSE(nvrUser.isEmpty());
    // The NVR page starts with the default user and an empty password, independent of what the
    // camera page holds.
    EXPECT_EQ(field("userLineEdit")->text(), QStringLiteral("admin"));
    EXPECT_EQ(field("passwordLineEdit")->text(), QString());
    type("userLineEdit", QStringLiteral("nvruser"));
    type("passwordLineEdit", QStringLiteral("nvrpw"));
    m_store->waitUntilIdle(10000);

    // NVR edits emit no camera-credential signals, and each page's user name is kept under its own
    // settings key.
    EXPECT_TRUE(ipcUser.isEmpty());
    EXPECT_TRUE(ipcPassword.isEmpty());
    EXPECT_EQ(setting("IPC/USERNAME").toString(), QStringLiteral("camuser"));
    EXPECT_EQ(setting("NVR/USERNAME").toString(), QStringLiteral("nvruser"));

    // Back on the camera page the camera credentials are unchanged, also after a restart.
    quitProgram();
    startProgram();
    EXPECT_EQ(field("passwordLineEdit")->text(), QStringLiteral("campw"));
    EXPECT_EQ(field("userLineEdit")->text(), QStringLiteral("camuser"));
}

TEST_F(SearchPage, SearchTextIsDebouncedIntoOneChange)
{
    QSignalSpy changed(m_page.get(), &SesrchPage::searchChanged);
    QTest::keyClicks(field("searchLineEdit"), QStringLiteral("abc"));
    // Nothing is emitted while typing; the change arrives once the debounce window has passed.
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toString(), QStringLiteral("abc"));
    // Nothing more arrives for the same burst.
    EXPECT_FALSE(changed.wait(700));

    // Typing after the window closed opens a new one.
    QTest::keyClicks(field("searchLineEdit"), QStringLiteral("d"));
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().first().toString(), QStringLiteral("abcd"));
    EXPECT_EQ(m_page->searchText(), QStringLiteral("abcd"));
}

TEST_F(SearchPage, EyeTogglesAndRemembersTheEchoMode)
{
    auto* eye = m_page->findChild<QWidget*>(QStringLiteral("eyeLabel"));
    ASSERT_NE(eye, nullptr);
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(field("passwordLineEdit")->echoMode(), QLineEdit::Normal);
    // The echo mode is saved as 1 for visible and 0 for hidden, so it survives a restart.
    EXPECT_EQ(setting("SEARCH/PASSWORDMODE").toInt(), 1);
    EXPECT_TRUE(eye->styleSheet().contains(QStringLiteral(":/Main/eye_password_hover")));
    quitProgram();
    startProgram();
    EXPECT_EQ(field("passwordLineEdit")->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(m_page->findChild<QWidget*>(QStringLiteral("eyeLabel")), Qt::LeftButton);
    EXPECT_EQ(field("passwordLineEdit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(setting("SEARCH/PASSWORDMODE").toInt(), 0);
}

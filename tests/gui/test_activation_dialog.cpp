/*
 * Drives the activation dialog through its named child widgets and public slots, and checks what
 * it reports in lastError(), shows in its strength meter and emits through sig_avtivationSave. One
 * private Secret Service is started for the whole suite. Each test gets its own temporary
 * KESTRIX_HOME and a SecretStore handed to the dialog. The saving tests read the spied signal by
 * argument position and then look in the store and in config.cfg for the remembered password.
 */
#include "PrivateSecretService.h"
#include "base/SecretStore.h"
#include "ipc/ActivationSettings.h"
#include "ipc/ui/ActivationDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ActivationDialog : public ::testing::Test
{
protected:
    // Started once, before any fixture and so before any m_store exists, so every store in the
    // suite talks to this private bus and unlocked keyring.
    static void SetUpTestSuite() { s_service = std::make_unique<PrivateSecretService>(); }
    static void TearDownTestSuite() { s_service.reset(); }
    void SetUp() override
    {
        // If the daemons failed to start, each test stops here with their error text.
        ASSERT_TRUE(s_service->ok()) << s_service->error().toStdString();
        // The dialog finds config.cfg under this variable, so each test reads and writes only its
        // own temporary directory.
        qputenv("KESTRIX_HOME", m_home.path().toUtf8());
    }
    void TearDown() override { qunsetenv("KESTRIX_HOME"); }

    // EXPECT rather than ASSERT, so a missing widget is reported by its object name while the
    // helper still returns null.
    template <typename T> static T* child(const ActivationDlg& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    static void enterPassword(const ActivationDlg& dialog, const QString& password, const QString& confirm)
    {
        child<QLineEdit>(dialog, "password_lineEdit")->setText(password);
        child<QLineEdit>(dialog, "confirm_lineEdit")->setText(confirm);
    }

    static std::unique_ptr<PrivateSecretService> s_service;
    QTemporaryDir m_home;
    SecretStore m_store{QStringLiteral("Kestrix Tools activation test")};
};

std::unique_ptr<PrivateSecretService> ActivationDialog::s_service;

} // namespace

// Each step meets one rule and breaks the next, so the errors show the order of the checks:
// character rule, then confirmation, then empty answers, then answer length.
TEST_F(ActivationDialog, RefusesInRuleOrderAndSavesAGoodPassword)
{
    ActivationDlg dialog(PasswordPolicy::Extreme, nullptr, &m_store);
    QSignalSpy saved(&dialog, &ActivationDlg::sig_avtivationSave);

    // "1234" is four characters in a row, and Extreme refuses it even though both fields match.
    enterPassword(dialog, QStringLiteral("Xy!1234zq"), QStringLiteral("Xy!1234zq"));
    dialog.onSaveBtnClick();
    EXPECT_TRUE(dialog.lastError().startsWith(QStringLiteral("Password cannot contain 4 characters")));

    // The run is broken up ("1z2q34"), but the confirmation lacks the last character, so the
    // mismatch is reported and nothing is emitted.
    enterPassword(dialog, QStringLiteral("Xy!1z2q34"), QStringLiteral("Xy!1z2q3"));
    dialog.onSaveBtnClick();
    EXPECT_EQ(dialog.lastError(), QStringLiteral("The two passwords do not match!"));
    EXPECT_EQ(saved.count(), 0);

    // With the questions shown, the still-empty answers are refused next.
    child<QCheckBox>(dialog, "showquestion_checkBox")->setChecked(true);
    child<QCheckBox>(dialog, "checkBox_rememberPassword")->setChecked(true);
    enterPassword(dialog, QStringLiteral("Xy!1z2q34"), QStringLiteral("Xy!1z2q34"));
    dialog.onSaveBtnClick();
    EXPECT_EQ(dialog.lastError(), QStringLiteral("Security Answers cannot be empty."));

    // Choosing the custom entry has to make the combo editable so that a question can be typed
    // into it.
    auto* combo = child<QComboBox>(dialog, "question2_comboBox");
    combo->setCurrentIndex(PasswordPolicy::kCustomQuestion);
    dialog.onQuestion2ComboBoxClicked(PasswordPolicy::kCustomQuestion);
    EXPECT_TRUE(combo->isEditable());
    combo->setEditText(QStringLiteral("Street of my school?"));
    // 60 of these characters in answer1 pass and 61 in answer3 are refused, so the limit lies
    // between the two lengths; answer3 is shortened below and the save goes through.
    child<QLineEdit>(dialog, "answer1_lineEdit")->setText(QString(60, QChar(0x4E2D)));
    child<QLineEdit>(dialog, "answer2_lineEdit")->setText(QStringLiteral("Elm"));
    child<QLineEdit>(dialog, "answer3_lineEdit")->setText(QString(61, QChar(0x4E2D)));
    dialog.onSaveBtnClick();
    EXPECT_EQ(dialog.lastError(), QStringLiteral("Security Question&Answers can't be more than 120 bytes."));

    child<QLineEdit>(dialog, "answer3_lineEdit")->setText(QStringLiteral("7"));
    dialog.onSaveBtnClick();
    EXPECT_TRUE(dialog.lastError().isEmpty());
    ASSERT_EQ(saved.count(), 1);
    // Argument positions as these tests read them: 0 is the password, 4 the first answer, 5 and 6
    // the second question's index and text.
    const QList<QVariant> args = saved.first();
    EXPECT_EQ(args[0].toString(), QStringLiteral("Xy!1z2q34"));
    EXPECT_TRUE(args[1].toBool());
    EXPECT_EQ(args[4].toString(), QString(60, QChar(0x4E2D)));
    EXPECT_EQ(args[5].toInt(), PasswordPolicy::kCustomQuestion);
    EXPECT_EQ(args[6].toString(), QStringLiteral("Street of my school?"));
    EXPECT_FALSE(args[11].toBool()) << "the first attempt goes over UDP";

    // Remembering stores the option and also puts the password into the secret store under
    // rememberedKey(); the value comes back through the callback.
    EXPECT_TRUE(ActivationOptions::load().savePassword);
    QString remembered;
    m_store.load(ActivationSecrets::rememberedKey(), &dialog,
                 [&](const QString& value) { remembered = value; });
    EXPECT_EQ(remembered, QStringLiteral("Xy!1z2q34"));
}

// "Password1!" is on the weak list and so shows Weak, whatever its mix of characters; "short"
// shows nothing at all.
TEST_F(ActivationDialog, MeterFollowsTheTypedPassword)
{
    ActivationDlg dialog(PasswordPolicy::Low, nullptr, &m_store);
    dialog.setWeakPasswords({QStringLiteral("Password1!")});
    auto* password = child<QLineEdit>(dialog, "password_lineEdit");
    password->setText(QStringLiteral("short"));
    EXPECT_EQ(dialog.shownStrength(), PasswordPolicy::Strength::None);
    password->setText(QStringLiteral("Password1!"));
    EXPECT_EQ(dialog.shownStrength(), PasswordPolicy::Strength::Weak);
    password->setText(QStringLiteral("Abcdefg1"));
    EXPECT_EQ(dialog.shownStrength(), PasswordPolicy::Strength::Medium);
    password->setText(QStringLiteral("abcdefg1#"));
    EXPECT_EQ(dialog.shownStrength(), PasswordPolicy::Strength::High);
    EXPECT_EQ(password->maxLength(), 65);
}

// Return in the editable combo must keep the typed text as the question and must not add it to the
// list as a new entry.
TEST_F(ActivationDialog, EnterInACustomQuestionKeepsTheTypedQuestion)
{
    ActivationDlg dialog(PasswordPolicy::Low, nullptr, &m_store);
    QSignalSpy saved(&dialog, &ActivationDlg::sig_avtivationSave);
    enterPassword(dialog, QStringLiteral("Abcdef12"), QStringLiteral("Abcdef12"));
    child<QCheckBox>(dialog, "showquestion_checkBox")->setChecked(true);
    auto* combo = child<QComboBox>(dialog, "question1_comboBox");
    combo->setCurrentIndex(PasswordPolicy::kCustomQuestion);
    dialog.onQuestion1ComboBoxClicked(PasswordPolicy::kCustomQuestion);
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("Name of my first school?"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    for (const char* answer : {"answer1_lineEdit", "answer2_lineEdit", "answer3_lineEdit"})
        child<QLineEdit>(dialog, answer)->setText(QStringLiteral("x"));
    dialog.onSaveBtnClick();
    ASSERT_EQ(saved.count(), 1) << dialog.lastError().toStdString();
    EXPECT_EQ(saved.first()[2].toInt(), PasswordPolicy::kCustomQuestion);
    EXPECT_EQ(saved.first()[3].toString(), QStringLiteral("Name of my first school?"));
    // The custom entry stays the last item, at index kCustomQuestion.
    EXPECT_EQ(combo->count(), PasswordPolicy::kCustomQuestion + 1) << "nothing was added to the list";
}

// A password preset in config.cfg is moved into the store, and the file entry is blanked only
// after the store has finished writing it.
TEST_F(ActivationDialog, APresetPasswordLeavesTheFileOnlyOnceTheStoreHasIt)
{
    const QString config = m_home.filePath(QStringLiteral("config.cfg"));
    QSettings(config, QSettings::IniFormat)
        .setValue(QStringLiteral("ActivatePassword/PASSWORD"), "Preset-pw-1");
    ActivationDlg dialog(PasswordPolicy::Low, nullptr, &m_store);
    EXPECT_EQ(
        QSettings(config, QSettings::IniFormat).value(QStringLiteral("ActivatePassword/PASSWORD")).toString(),
        QStringLiteral("Preset-pw-1"))
        << "blanked before the store confirmed";
    // The store works asynchronously; once it is idle, the entry must be empty and the password
    // must still fill the field.
    ASSERT_TRUE(m_store.waitUntilIdle(10000));
    EXPECT_TRUE(QSettings(config, QSettings::IniFormat)
                    .value(QStringLiteral("ActivatePassword/PASSWORD"))
                    .toString()
                    .isEmpty());
    EXPECT_EQ(child<QLineEdit>(dialog, "password_lineEdit")->text(), QStringLiteral("Preset-pw-1"));
}

// Showing the dialog and processing events lays it out; no strength label may move the save button
// or resize the dialog.
TEST_F(ActivationDialog, TheButtonsStayPutWhenAStrengthAppears)
{
    ActivationDlg dialog(PasswordPolicy::Low, nullptr, &m_store);
    dialog.setWeakPasswords({QStringLiteral("Password1!")});
    dialog.show();
    QApplication::processEvents();
    auto* save = child<QPushButton>(dialog, "saveButton");
    const QPoint before = save->mapTo(&dialog, QPoint());
    const QSize sizeBefore = dialog.size();
    for (const char* password : {"Password1!", "Abcdefg1", "abcdefg1#"}) {
        child<QLineEdit>(dialog, "password_lineEdit")->setText(QString::fromLatin1(password));
        QApplication::processEvents();
        EXPECT_EQ(save->mapTo(&dialog, QPoint()), before) << password;
        EXPECT_EQ(dialog.size(), sizeBefore) << password;
    }
}

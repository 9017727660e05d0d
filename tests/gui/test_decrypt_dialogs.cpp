/*
 * Runs the file-decryption dialogs on files made by the test fixtures and checks the message box
 * each run ends with and the files it writes. Every test gets a fresh settings folder with a low
 * key-derivation count; an environment variable set in SetUp and removed in TearDown points to it.
 * A polling ModalAnswerer records and accepts message boxes and hands any other modal dialog once
 * to a callback. Some results arrive only after the triggering call returns, so tests wait for
 * them with waitUntil.
 */
#include "configfile/ui/ConfigPasswordDlg.h"
#include "configfile/ui/FileDecPasswordDlg.h"
#include "configfile/ui/FileDecryptionDlg.h"
#include "support/DecryptFixtures.h"
#include "support/TestSupport.h"
#include "widgets/ui/MessageTipBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace DecryptFixtures;

namespace {

using Message = QPair<QString, QString>; // title, text

// Answers the modal dialogs that open while a test runs: message boxes are confirmed and recorded,
// any other modal dialog goes to otherModal.
class ModalAnswerer
{
public:
    // Polls every 20 ms. otherModal is called straight from the timer slot rather than through a
    // queued call.
    explicit ModalAnswerer(std::function<void(QWidget*)> otherModal = {})
        : m_otherModal(std::move(otherModal))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    // Title and text of each message box, in order of appearance.
    QList<Message> messages;

private:
    // Every message box is recorded and accepted each time it is seen. Another dialog goes to
    // otherModal only once, because m_handled skips it while it stays the active modal.
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<MessageTipBox*>(modal)) {
            messages << Message(box->windowTitle(), box->text());
            box->accept();
        } else if (modal && m_otherModal && modal != m_handled) {
            m_handled = modal;
            m_otherModal(modal);
        }
    }

    QTimer m_timer;
    std::function<void(QWidget*)> m_otherModal;
    QWidget* m_handled = nullptr;
};

// Spins the event loop until done holds or 60 s pass and returns the last check, so results
// delivered through events can reach the dialog. The short sleep keeps the loop from
// busy-spinning.
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// Settings folder with a quick key derivation, so that the fixtures need not pay 600000 rounds.
class DecryptDialogs : public ::testing::Test
{
protected:
    // config.cfg sets the iteration count to kQuickRounds, and the variable points code under test
    // at this folder.
    void SetUp() override
    {
        ASSERT_TRUE(
            TestSupport::writeFile(m_home.filePath(QStringLiteral("config.cfg")),
                                   "[Decryption]\nKeyIterations=" + QByteArray::number(kQuickRounds) + "\n"));
        qputenv("KESTRIX_HOME", QFile::encodeName(m_home.path()));
    }
    // Cleared so that the variable does not outlive this fixture's folder.
    void TearDown() override { qunsetenv("KESTRIX_HOME"); }

    // Encrypts m_plain with a key derived from password, writes it as base64 wrapped at 76 with
    // CRLF line ends, and returns the path.
    QString writeExport(const QString& name, const QByteArray& password)
    {
        const QString path = m_files.filePath(name);
        TestSupport::writeFile(path, base64Text(currentScheme(m_plain, pbkdf2Key(password)), 76, "\r\n"));
        return path;
    }

    QTemporaryDir m_home;
    QTemporaryDir m_files;
    // Every successful decryption here must give back exactly these bytes.
    const QByteArray m_plain = QByteArrayLiteral("<config><ip>198.18.0.40</ip></config>\n");
};

const Message kWarningSuccess{QStringLiteral("Warning"), QStringLiteral("Decrypt successfully.")};
const Message kWarningFailed{QStringLiteral("Warning"), QStringLiteral("Decrypt failed, please try again.")};

} // namespace

// The order of the items matches the type numbers the later tests pass to setFileType: 0 camera
// config, 1 camera diagnose, 2 NVR config, 3 NVR diagnose.
TEST_F(DecryptDialogs, FileDecryptionDialogOffersTheFourTypes)
{
    FileDecryptionDlg dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("File Decryption"));
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    const QStringList expected{QStringLiteral("IP Camera Config File"),
                               QStringLiteral("IP Camera Diagnose Information"),
                               QStringLiteral("NVR Config File"), QStringLiteral("NVR Diagnose Information")};
    QStringList shown;
    for (int i = 0; i < types->count(); ++i)
        shown << types->itemText(i);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("decryptionButton"))->text(),
              QStringLiteral("Decryption"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("browseButton"))->text(),
              QStringLiteral("Browse"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->text(),
              QStringLiteral("Cancel"));
}

TEST_F(DecryptDialogs, FileDecryptionDialogReportsEachType)
{
    const QString diagnose = writeExport(QStringLiteral("diag.dat"), "qv5218");
    const QString damaged = m_files.filePath(QStringLiteral("damaged.dat"));
    TestSupport::writeFile(damaged, "no export\n");
    QTemporaryDir nvrFolder;
    const QString nvrArchive = makeNvrArchive(nvrFolder.path());
    ASSERT_FALSE(nvrArchive.isEmpty());

    struct Case
    {
        const char* what;
        QString path;
        int type;
        Message message;
        QString written;
    };
    // Empty and missing paths are refused. A camera diagnose export decrypts without a password
    // dialog into Decryption_<base name>.txt beside it. A damaged file fails both as NVR diagnose
    // and as NVR archive. An archive unpacks into mnt beside it, and an Information box names that
    // folder.
    const Case cases[] = {
        {"no path",
         QString(),
         1,
         {QStringLiteral("Warning"), QStringLiteral("File path can not be empty.")},
         {}},
        {"missing file",
         m_files.filePath(QStringLiteral("none")),
         1,
         {QStringLiteral("Warning"), QStringLiteral("Invalid file path.")},
         {}},
        {"camera diagnose", diagnose, 1, kWarningSuccess,
         m_files.filePath(QStringLiteral("Decryption_diag.txt"))},
        {"NVR diagnose, damaged", damaged, 3, kWarningFailed, {}},
        {"NVR archive",
         nvrArchive,
         2,
         {QStringLiteral("Information"), QStringLiteral("Decrypt successfully.\nOutput folder: ") +
                                             nvrFolder.filePath(QStringLiteral("mnt"))},
         nvrFolder.filePath(QStringLiteral("mnt/etc/network.conf"))},
        {"NVR archive, damaged", damaged, 2, kWarningFailed, {}},
    };
    // A fresh dialog and answerer per case keep the messages apart, and waitUntil covers cases
    // that report after onDecryptionBtnClick returns.
    for (const Case& c : cases) {
        FileDecryptionDlg dialog(nullptr);
        dialog.setFilePath(c.path);
        dialog.setFileType(c.type);
        ModalAnswerer answerer;
        dialog.onDecryptionBtnClick();
        ASSERT_TRUE(waitUntil([&] { return !answerer.messages.isEmpty(); })) << c.what;
        EXPECT_EQ(answerer.messages, QList<Message>{c.message}) << c.what;
        if (!c.written.isEmpty())
            EXPECT_TRUE(QFileInfo::exists(c.written)) << c.what;
    }
}

namespace {

// An NVR archive packed by "tar" from links that point out of any folder (and refused for that), next
// to the given harmless files; written as folder/nvr_config.bin.
QString archiveWithUnsafeLinks(const QString& folder, const QStringList& files)
{
    QTemporaryDir tree;
    // Both links come first in the archive, followed by the given files; the tests below count the
    // two links as skipped entries.
    QStringList names{QStringLiteral("to-etc"), QStringLiteral("to-root")};
    QFile::link(QStringLiteral("/etc"), tree.filePath(names[0]));
    QFile::link(QStringLiteral("/"), tree.filePath(names[1]));
    for (const QString& file : files)
        writeBytes(tree.filePath(file), "kept\n");
    names += files;
    QTemporaryDir work;
    const QString tarball = work.filePath(QStringLiteral("config.tgz"));
    const QString encrypted = folder + QStringLiteral("/nvr_config.bin");
    // tar runs inside tree so that entries are stored by relative name, and opensslDes3 then
    // encrypts the tarball with the NVR pass phrase. An empty result means either step failed.
    if (!runProgram(QStringLiteral("tar"), QStringList{QStringLiteral("czf"), tarball} + names,
                    tree.path()) ||
        !opensslDes3(tarball, encrypted, kNvrPassPhrase))
        return {};
    return encrypted;
}

} // namespace

// Where the output went and how much of the archive was left out, or that nothing came out at all.
TEST_F(DecryptDialogs, NvrArchiveResultNamesTheFolderAndTheSkippedEntries)
{
    QTemporaryDir partly;
    ASSERT_TRUE(TestSupport::writeFile(partly.filePath(QStringLiteral("mnt/mine.txt")), "user data\n"));
    const QString partlyArchive = archiveWithUnsafeLinks(partly.path(), {QStringLiteral("network.conf")});
    QTemporaryDir wholly;
    const QString whollyArchive = archiveWithUnsafeLinks(wholly.path(), {});
    ASSERT_FALSE(partlyArchive.isEmpty());
    ASSERT_FALSE(whollyArchive.isEmpty());

    // mnt already holds user data, so the partial archive unpacks into mnt_1 and both links are
    // skipped. An archive with only links produces nothing and is reported as a failure with the
    // same skip count.
    const QList<QPair<QString, Message>> cases{
        {partlyArchive,
         {QStringLiteral("Information"), QStringLiteral("Decrypt successfully.\nOutput folder: %1\n"
                                                        "Unsafe archive entries skipped: 2")
                                             .arg(partly.filePath(QStringLiteral("mnt_1")))}},
        {whollyArchive,
         {QStringLiteral("Warning"),
          QStringLiteral("Decrypt failed, please try again.\nUnsafe archive entries skipped: 2")}},
    };
    for (const auto& c : cases) {
        FileDecryptionDlg dialog(nullptr);
        dialog.setFilePath(c.first);
        dialog.setFileType(2);
        ModalAnswerer answerer;
        dialog.onDecryptionBtnClick();
        ASSERT_TRUE(waitUntil([&] { return !answerer.messages.isEmpty(); })) << c.first.toStdString();
        EXPECT_EQ(answerer.messages, QList<Message>{c.second});
    }
    EXPECT_TRUE(QFile::exists(partly.filePath(QStringLiteral("mnt_1/network.conf"))));
    // After the failed run the folder holds only the archive, so nothing was left behind.
    EXPECT_EQ(QDir(wholly.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("nvr_config.bin")});
}

// Type 0 opens the password dialog. The callback enters the right password and confirms; the
// success box that follows is recorded, and the plaintext lands in Decryption_camera.txt.
TEST_F(DecryptDialogs, CameraConfigurationGoesThroughThePasswordDialog)
{
    const QString config = writeExport(QStringLiteral("camera.cfg"), "secret");
    FileDecryptionDlg dialog(nullptr);
    dialog.setFilePath(config);
    dialog.setFileType(0);
    ModalAnswerer answerer([](QWidget* modal) {
        auto* passwordDlg = qobject_cast<FileDecPasswordDlg*>(modal);
        ASSERT_NE(passwordDlg, nullptr);
        passwordDlg->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("secret"));
        passwordDlg->onDecryptionBtnClick();
    });
    dialog.onDecryptionBtnClick();
    EXPECT_EQ(answerer.messages, QList<Message>{kWarningSuccess});
    EXPECT_EQ(readAll(m_files.filePath(QStringLiteral("Decryption_camera.txt"))), m_plain);
}

TEST_F(DecryptDialogs, PasswordDialogStaysOpenUntilThePasswordIsRight)
{
    const QString config = writeExport(QStringLiteral("camera.cfg"), "secret");
    FileDecPasswordDlg dialog(config, nullptr);
    dialog.show();
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    ModalAnswerer answerer;

    // The empty-password check answers before the call returns, so no wait is needed; the password
    // checks below are waited for.
    dialog.onDecryptionBtnClick();
    ASSERT_EQ(answerer.messages.size(), 1);
    EXPECT_EQ(answerer.messages.last(),
              Message(QStringLiteral("Warning"), QStringLiteral("Password can not be empty.")));

    password->setText(QStringLiteral("wrong"));
    dialog.onDecryptionBtnClick();
    ASSERT_TRUE(waitUntil([&] { return answerer.messages.size() == 2; }));
    EXPECT_EQ(answerer.messages.last(),
              Message(QStringLiteral("Warning"), QStringLiteral("Incorrect password.")));
    // After a wrong password the dialog stays open and keeps the typed text for another try.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(password->text(), QStringLiteral("wrong"));

    password->setText(QStringLiteral("secret"));
    dialog.onDecryptionBtnClick();
    ASSERT_TRUE(waitUntil([&] { return answerer.messages.size() == 3; }));
    EXPECT_EQ(answerer.messages.last(), kWarningSuccess);
    // The right password closes the dialog and clears the field.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_EQ(readAll(m_files.filePath(QStringLiteral("Decryption_camera.txt"))), m_plain);
}

TEST_F(DecryptDialogs, ConfigPasswordDialogHandsThePasswordOver)
{
    // The password is handed out through sig_ok and the dialog is accepted. Cancel emits
    // sig_closeDlg once, and an empty password emits nothing.
    ConfigPasswordDlg dialog(nullptr);
    QStringList received;
    QObject::connect(&dialog, &ConfigPasswordDlg::sig_ok,
                     [&](const QString& password) { received << password; });
    ModalAnswerer answerer;
    dialog.onDecryptionBtnClick();
    EXPECT_EQ(answerer.messages, QList<Message>{Message(QStringLiteral("Warning"),
                                                        QStringLiteral("Password can not be empty."))});
    EXPECT_TRUE(received.isEmpty());

    dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("p>w"));
    dialog.onDecryptionBtnClick();
    EXPECT_EQ(received, QStringList{QStringLiteral("p>w")});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    int closed = 0;
    QObject::connect(&dialog, &ConfigPasswordDlg::sig_closeDlg, [&] { ++closed; });
    dialog.onCancelBtnClick();
    EXPECT_EQ(closed, 1);
}

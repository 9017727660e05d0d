// The firmware catalogue and the update dialog against the stub server.
#include "ModalAnswer.h"
#include "online/ui/IpcFirmwareDlg.h"
#include "online/ui/VersionCheck.h"
#include "support/StubFixture.h"

#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTableWidget>

namespace {

const QString kFirmware = QStringLiteral("/DownloadFile/Firmware/IPC_K5.zip");

class OnlineDialogs : public StubFixture
{
protected:
    void SetUp() override
    {
        StubFixture::SetUp();
        // Points the tool's home at the fixture's temporary directory, so the downloaded file
        // lands there.
        qputenv("KESTRIX_HOME", work.path().toUtf8());
        // 1.5 MiB body. Each 4096-byte block starts with its own index, so a chunk written out of
        // order or lost makes the file differ.
        body = QByteArray(1536 * 1024, 'k');
        for (int i = 0; i < body.size(); i += 4096)
            body[i] = static_cast<char>(i / 4096);
        server.setRoute(kFirmware, body);
        // The listing has one link on the stub's own path and one to another host. Only the first
        // becomes a row.
        server.setRoute(QStringLiteral("/DownloadFile/Firmware/"),
                        "<pre><A HREF=\"/DownloadFile/Firmware/IPC_K5.zip\">IPC_K5.zip</A><br>"
                        "<A HREF=\"https://other.example/IPC_K9.zip\">IPC_K9.zip</A><br></pre>",
                        "text/html");
    }

    QPushButton* button(IpcFirmwareDlg& dialog, int row)
    {
        // The download button sits in the operation column of each row.
        return qobject_cast<QPushButton*>(dialog.table()->cellWidget(row, IpcFirmwareDlg::OperationColumn));
    }

    QNetworkAccessManager network;
    QByteArray body;
};

TEST_F(OnlineDialogs, CatalogueListsTheSiteFilesAndDownloadsARow)
{
    IpcFirmwareDlg dialog(&network, settings, QStringLiteral("IPC"));
    dialog.open();
    dialog.refresh();
    ASSERT_TRUE(waitUntil([&] { return dialog.table()->rowCount() > 0; }));
    ASSERT_EQ(dialog.table()->rowCount(), 1);
    EXPECT_EQ(dialog.table()->item(0, IpcFirmwareDlg::NameColumn)->text(), QStringLiteral("IPC_K5.zip"));
    EXPECT_EQ(dialog.table()->item(0, IpcFirmwareDlg::StateColumn)->text(), QStringLiteral("New Version"));
    EXPECT_TRUE(dialog.folder().endsWith(QStringLiteral("Kestrix Tools Files/IPC Firmwares")));

    // Slowly, so that closing meanwhile can be tried.
    StubFaults slow;
    // At 4 MiB/s the 1.5 MiB file takes about 0.375 s, which leaves time to try closing while it
    // downloads.
    slow.throttleBytesPerSec = 4 * 1024 * 1024;
    server.setFaults(kFirmware, slow);
    button(dialog, 0)->click();
    EXPECT_FALSE(button(dialog, 0)->isEnabled());
    EXPECT_TRUE(button(dialog, 0)->text().endsWith(QLatin1Char('%')));
    // Answers the next modal box before reject() opens it. Closing during a download shows the
    // warning and leaves the dialog open.
    const auto warning = answerNextBox(true);
    dialog.reject();
    EXPECT_TRUE(waitUntil([&] { return warning->seen; }));
    EXPECT_EQ(warning->text, QStringLiteral("Download is not finished!"));
    EXPECT_TRUE(dialog.isVisible());

    const auto success = answerNextBox(true);
    ASSERT_TRUE(waitUntil([&] { return success->seen; }));
    EXPECT_EQ(success->text, QStringLiteral("Download Success"));
    EXPECT_EQ(dialog.table()->item(0, IpcFirmwareDlg::StateColumn)->text(), QStringLiteral("Downloaded"));
    QFile file(dialog.folder() + QStringLiteral("/IPC_K5.zip"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file must match the served body byte for byte.
    EXPECT_TRUE(file.readAll() == body);
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(OnlineDialogs, UpdateDialogShowsOnlyForTheUsersQuestionAndKeepsTextsPlain)
{
    server.setRoute(
        QStringLiteral("/version"),
        R"({"updateState":1,"softversion":"9.1.0.2-r4","url":"https://www.kestrix.com/t.zip","description":"<img src=x>2026-12-01"})",
        "application/json");
    VersionCheck dialog(&network, settings);
    int offers = 0;
    QObject::connect(&dialog, &VersionCheck::sig_hasNewVersion, &dialog, [&] { ++offers; });

    // A timer check emits the signal but keeps the dialog hidden. Only the manual check shows it.
    dialog.onTimerCheck();
    ASSERT_TRUE(waitUntil([&] { return offers == 1; }));
    EXPECT_FALSE(dialog.isVisible());

    dialog.manualCheckVersion();
    ASSERT_TRUE(waitUntil([&] { return offers == 2; }));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("label_newVersion"))->text(),
              QStringLiteral("Kestrix Tools 9.1.0.2-r4"));
    const QLabel* time = dialog.findChild<QLabel*>(QStringLiteral("label_time"));
    // The description is shown as plain text, so the markup in the JSON appears literally instead
    // of being rendered.
    EXPECT_EQ(time->textFormat(), Qt::PlainText);
    EXPECT_EQ(time->text(), QStringLiteral("<img src=x>2026-12-01"));
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("label_download"))
                    ->text()
                    .contains(QStringLiteral("href=\"https://www.kestrix.com/t.zip\"")));
    dialog.on_pushButton_close_clicked();
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
